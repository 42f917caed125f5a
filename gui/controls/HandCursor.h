#pragma once
// The hand cursor over the links of owner-drawn controls. Windows 98 and 2000 brought the
// system's own hand cursor; earlier systems, and any system that cannot load it, get the
// program's cursor (resource IDC_LINK_HAND).

#include <windows.h>

// Sets the hand cursor as the current cursor. Callers call it from their WM_SETCURSOR handling
// while the mouse is over a link and then report the message as handled.
void SetHandCursor();

// Whether a system of this version has the system's hand cursor.
bool HasSystemHandCursor(const OSVERSIONINFOA& version);

// The cursor SetHandCursor sets: the system's when the version has it and it loads, else ours.
HCURSOR ChooseHandCursor(bool bSystemHasHand, HCURSOR hSystemHand, HCURSOR hOwnHand);
