#pragma once
// The common-control window classes (lists, trees, bars, pickers, ...) are registered once per
// process before the first window of the library is made.

void EnsureCommonControls();
