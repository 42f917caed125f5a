#pragma once
// The build makes some of vk's imports delayed: their libraries load at the first call into them,
// not before the first window. Like every library loaded by name, they come from the system
// folder only, never from a file of that name beside the program or in the current folder.

// Sets the loader's hook for delayed imports; returns true, for a namespace-scope initialiser.
bool LoadDelayedImportsFromSystemFolder();
