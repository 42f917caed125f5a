#pragma once
// Where the engine's bookkeeping reads the time. Durations come from a 64-bit millisecond
// counter that neither wraps nor goes back, so an engine that runs for months still measures
// true elapsed and remaining times; the wall clock is read only for the times shown to the user.
// Tests hand in a clock of their own to reach any moment, the far side of 2^31 ms included.

#include <windows.h>

#include <cstdint>

class IEngineClock
{
public:
    virtual ~IEngineClock() {}
    // Monotonic milliseconds from an arbitrary origin (never negative).
    virtual int64_t GetMilliseconds() const = 0;
    // The present moment in local time, as GetLocalTime gives it.
    virtual void GetLocalNow(SYSTEMTIME& st) const = 0;
};

class CSystemEngineClock : public IEngineClock
{
public:
    int64_t GetMilliseconds() const override;
    void GetLocalNow(SYSTEMTIME& st) const override;
};

// The real clock, shared by everybody who does not bring one.
const IEngineClock& GetEngineClock();
