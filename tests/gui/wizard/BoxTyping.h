#pragma once
// A one-line box filled as a user fills it: clicked into, typed in and left with Tab. Typed into
// without the focus (the driver's typing alone), a box keeps its caret after the last character
// and shows a long path's end with its start cut off, a state that no user's typing leaves: the
// box a user leaves shows its start.

#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace BoxTyping
{
// The index of the first character the box shows at its left edge.
inline int FirstShownCharacter(HWND hBox)
{
    RECT rc = {};
    ::GetClientRect(hBox, &rc);
    return LOWORD(::SendMessageA(hBox, EM_CHARFROMPOS, 0, MAKELPARAM(2, rc.bottom / 2)));
}

// A left click in the middle of the box, as the mouse gives it (the box may be another process's).
inline void PostClickInto(HWND hBox)
{
    RECT rc = {};
    ::GetClientRect(hBox, &rc);
    const LPARAM lPos = MAKELPARAM(rc.right / 2, rc.bottom / 2);
    ::PostMessageA(hBox, WM_MOUSEMOVE, 0, lPos);
    ::PostMessageA(hBox, WM_LBUTTONDOWN, MK_LBUTTON, lPos);
    ::PostMessageA(hBox, WM_LBUTTONUP, 0, lPos);
}

inline ::testing::AssertionResult TypeAndLeave(HWND hBox, const std::string& strText)
{
    PostClickInto(hBox);
    if (!CWindowDriver::WaitFor([&] { return CWindowDriver::ReadFocus(hBox) == hBox; }))
        return ::testing::AssertionFailure() << "the box took no focus";
    CWindowDriver::Type(hBox, strText);
    CWindowDriver::PressKey(hBox, VK_TAB);
    if (!CWindowDriver::WaitFor([&] { return CWindowDriver::ReadFocus(hBox) != hBox; }))
        return ::testing::AssertionFailure() << "Tab did not leave the box";
    if (!CWindowDriver::WaitFor([&] { return FirstShownCharacter(hBox) == 0; }))
        return ::testing::AssertionFailure() << "the box left shows \"" << CWindowDriver::ReadText(hBox)
                                             << "\" from its character " << FirstShownCharacter(hBox);
    return ::testing::AssertionSuccess();
}
}   // namespace BoxTyping
