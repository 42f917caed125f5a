#pragma once
// What the tray icon shows: the picture and the tip for the engine's state, and whether a failed
// operation is one that no user has seen.

#include <string>

// The facts one timer tick looks at.
struct TrayFacts
{
    bool bGuiRunning = false;   // the user's program runs (it would have shown the failure)
    bool bBusy = false;         // an operation runs
    bool bError = false;        // the last operation failed
    bool bXPLook = true;        // which set of icons
};

class CTrayStatus
{
public:
    // The tip holds at most this many characters in the notification area.
    static const size_t MAX_TIP_LENGTH = 63;

    // The icon id for the facts, and the tip through strTip. A failure shows only when the
    // operation was seen running while the user's program was not; the user's program running
    // counts as having seen it.
    int Compute(const TrayFacts& facts, std::string& strTip);

    bool IsErrorUnseen() const { return m_bErrorUnseen; }

private:
    bool m_bErrorUnseen = true;
};

// Whether the user's program runs: its single-instance mutex exists (also when it belongs to
// someone this user may not open). Never creates the mutex.
bool IsGuiRunning();
