#pragma once
// The published initial state of Blowfish: P-array and four S-boxes.

#include <cstdint>

extern const uint32_t g_blowfishInitP[18];
extern const uint32_t g_blowfishInitS[4][256];
