#pragma once
// The road's time limit for one step of a test.

#include <windows.h>

// The longest the tests wait for one step of a program that goes right (a start, an end, an
// operation of a few small files): it only bounds a test that went wrong, and a loaded machine
// stays far below it.
const DWORD OPERATION_LIMIT_MS = 120000;
