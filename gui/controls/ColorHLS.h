#pragma once
// Colour arithmetic behind every derived colour of the visual style: conversions between RGB and a
// packed HLS value, and the tint function that moves a colour's lightness and saturation.
//
// Packed HLS: byte 0 hue (0..255 for 0..360 degrees), byte 1 lightness, byte 2 saturation, byte 3
// zero. The conversions work in single-precision floats and truncate every byte, so a colour can
// come back one step off (pure red turns into 0x0000FE); the tints of the visual style are
// defined with this rounding.

#include <windows.h>

DWORD RGBtoHLS(COLORREF crColor);
COLORREF HLStoRGB(DWORD dwHLS);
// One channel (0..255) of the colour between the levels m1 and m2 at fHue degrees.
int HueToChannel(float m1, float m2, float fHue);
// nLightPercent and nSatPercent move the lightness and saturation towards 255 (positive) or 0
// (negative) by that share of the way; the hue stays. Meant for -100..100.
COLORREF AdjustColorHLS(COLORREF crColor, int nLightPercent, int nSatPercent);
