/*
 * Takes a colour apart into hue, lightness and saturation, and builds it up again from them.
 * AdjustColorHLS makes the whole trip: RGBtoHLS, then MoveByPercent on lightness and saturation,
 * then HLStoRGB, which asks HueToChannel for one channel at a time. No state is kept between
 * calls.
 */
#include "gui/controls/ColorHLS.h"

namespace
{
float Largest(float a, float b, float c)
{
    return a > b ? (a > c ? a : c) : (b > c ? b : c);
}

float Smallest(float a, float b, float c)
{
    return a < b ? (a < c ? a : c) : (b < c ? b : c);
}
}

DWORD RGBtoHLS(COLORREF crColor)
{
    const float fRed = GetRValue(crColor);
    const float fGreen = GetGValue(crColor);
    const float fBlue = GetBValue(crColor);
    const float fMax = Largest(fRed, fGreen, fBlue);
    const float fMin = Smallest(fRed, fGreen, fBlue);
    const float fLight = (fMax + fMin) * (1.0f / 510.0f);
    float fHue = 0.0f;
    float fSat = 0.0f;
    if (fMax != fMin)
    {
        const float fDelta = fMax - fMin;
        // Each divisor is the widest spread possible at this lightness, and unequal channels keep
        // it above zero. RGB(200, 100, 50) has a lightness of 250/510 and a saturation of 150/250
        // = 0.6.
        fSat = fLight <= 0.5f ? fDelta / (fMax + fMin) : fDelta / (510.0f - fMax - fMin);
        const float fDeltaRed = (fMax - fRed) / fDelta;
        const float fDeltaGreen = (fMax - fGreen) / fDelta;
        const float fDeltaBlue = (fMax - fBlue) / fDelta;
        // On ties the later test wins: blue over green over red.
        if (fRed == fMax)
            fHue = (fDeltaBlue - fDeltaGreen + 6.0f) * 60.0f;
        if (fGreen == fMax)
            fHue = (fDeltaRed - fDeltaBlue + 2.0f) * 60.0f;
        if (fBlue == fMax)
            fHue = (fDeltaGreen - fDeltaRed + 4.0f) * 60.0f;
        // Only the red case can pass 360, since its added 6 keeps the angle positive. RGB(200,
        // 100, 50) comes to 380, so its hue is 20 degrees, stored as 14.
        if (fHue > 360.0f)
            fHue -= 360.0f;
    }
    const BYTE nHue = (BYTE)(int)(fHue * 255.0f * (1.0f / 360.0f));
    const BYTE nLight = (BYTE)(int)(fLight * 255.0f);
    const BYTE nSat = (BYTE)(int)(fSat * 255.0f);
    return (DWORD)nHue | ((DWORD)nLight << 8) | ((DWORD)nSat << 16);
}

int HueToChannel(float m1, float m2, float fHue)
{
    // One turn is enough, because HLStoRGB passes at most 120 degrees beyond either end.
    if (fHue > 360.0f)
        fHue -= 360.0f;
    if (fHue < 0.0f)
        fHue += 360.0f;
    // The level climbs from m1 to m2 over the first 60 degrees, holds until 180, falls back by 240
    // and then rests at m1. With 0.2 and 0.8, a hue of 30 gives 0.5, returned as 127.
    float fValue = m1;
    if (fHue < 60.0f)
        fValue = m1 + (m2 - m1) * fHue * (1.0f / 60.0f);
    else if (fHue < 180.0f)
        fValue = m2;
    else if (fHue < 240.0f)
        fValue = m1 + (m2 - m1) * (240.0f - fHue) * (1.0f / 60.0f);
    return (int)(fValue * 255.0f);
}

COLORREF HLStoRGB(DWORD dwHLS)
{
    const BYTE nHue = LOBYTE(dwHLS);
    const BYTE nLight = LOBYTE(dwHLS >> 8);
    const BYTE nSat = LOBYTE(dwHLS >> 16);
    if (nSat == 0)
        return RGB(nLight, nLight, nLight);
    const float fHue = nHue * 360.0f * (1.0f / 255.0f);
    const float fLight = nLight * (1.0f / 255.0f);
    const float fSat = nSat * (1.0f / 255.0f);
    // m2 is the highest channel level and m1 the lowest, with the lightness midway. Lightness 0.25
    // and saturation 0.6 give 0.4 and 0.1.
    const float m2 = fLight <= 0.5f ? fLight * (1.0f + fSat) : fLight + fSat - fLight * fSat;
    const float m1 = 2.0f * fLight - m2;
    return RGB(HueToChannel(m1, m2, fHue + 120.0f), HueToChannel(m1, m2, fHue), HueToChannel(m1, m2, fHue - 120.0f));
}

namespace
{
// The percentage applies to the distance left, rounded down: 100 moved by 50 becomes 177, and by
// -50 becomes 50.
BYTE MoveByPercent(BYTE nValue, int nPercent)
{
    if (nPercent > 0)
        return (BYTE)(nValue + (255 - nValue) * nPercent / 100);
    if (nPercent < 0)
        return (BYTE)(nValue * (100 + nPercent) / 100);
    return nValue;
}
}

COLORREF AdjustColorHLS(COLORREF crColor, int nLightPercent, int nSatPercent)
{
    const DWORD dwHLS = RGBtoHLS(crColor);
    const BYTE nLight = MoveByPercent(LOBYTE(dwHLS >> 8), nLightPercent);
    const BYTE nSat = MoveByPercent(LOBYTE(dwHLS >> 16), nSatPercent);
    return HLStoRGB(LOBYTE(dwHLS) | ((DWORD)nLight << 8) | ((DWORD)nSat << 16));
}
