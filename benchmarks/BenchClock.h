#pragma once
// The benchmarks' clock: milliseconds from the performance counter, for the time between two
// readings.

#include <windows.h>

inline double NowMs()
{
    LARGE_INTEGER frequency, counter;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return counter.QuadPart * 1000.0 / frequency.QuadPart;
}
