#pragma once
// A window whose timer polls something that mostly stays as it was tells the application's loop
// whether a tick changed anything. A quiet tick calls for no idle work (CWinApp::IsIdleMessage),
// so a program that polls while it idles does not update every command item on every tick.

#include <windows.h>

class IQuietTimer
{
public:
    virtual ~IQuietTimer() = default;
    // Whether the last tick of the timer changed nothing that a command item could show.
    virtual bool IsQuietTick(UINT_PTR nIDEvent) const = 0;
};
