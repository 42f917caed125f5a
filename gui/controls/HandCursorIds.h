#pragma once
// Resource ids of the hand cursor over links (HandCursor.rc).

// The program's own hand, for systems without one.
#define IDC_LINK_HAND 141
