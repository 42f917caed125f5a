#pragma once
// The probe, 16 x 8: in the top four rows white at alpha 128, black at alpha 128, red at alpha 0
// and blue at alpha 255 (4 x 4 each); the bottom four rows opaque green (0, 160, 0).
#define IDB_ALPHA_PROBE 300
