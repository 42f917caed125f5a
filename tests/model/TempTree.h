#pragma once
// Kept for tests written before the shared helpers moved: include tests/support/TempFolder.h.
#include "tests/support/TempFolder.h"

typedef CTestTempFolder CTempTree;
