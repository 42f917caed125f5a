#pragma once
// Where "now" comes from. The schedule asks a clock instead of the system directly, so that a
// test can hand it any moment, including the far side of 2038.

#include <windows.h>

class ISystemClock
{
public:
    virtual ~ISystemClock() {}
    // The current time in UTC, as GetSystemTime gives it.
    virtual void Now(SYSTEMTIME& st) const = 0;
};

class CSystemClock : public ISystemClock
{
public:
    void Now(SYSTEMTIME& st) const override;
};

// The real clock, shared by everybody who does not bring one.
const ISystemClock& GetSystemClock();
