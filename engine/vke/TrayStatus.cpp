/*
 * Picks the tray's picture and tip from one tick's facts, remembering between ticks only whether a
 * failure may still be unseen.
 */
#include "TrayStatus.h"

#include "EngineResource.h"

#include "foundation/AppPaths.h"
#include "foundation/Mutex.h"

#include <windows.h>

int CTrayStatus::Compute(const TrayFacts& facts, std::string& strTip)
{
    // With neither condition the flag keeps its value: a backup seen running without the user's
    // program leaves it true, so an error at the next tick shows until a tick finds that program
    // running.
    if (facts.bGuiRunning)
        m_bErrorUnseen = false;
    else if (facts.bBusy)
        m_bErrorUnseen = true;

    const char* pszState = nullptr;
    int nIcon = facts.bXPLook ? IDI_TRAY_IDLE_XP : IDI_TRAY_IDLE_CLASSIC;
    if (facts.bBusy)
    {
        pszState = "Running...";
        nIcon = facts.bXPLook ? IDI_TRAY_BUSY_XP : IDI_TRAY_BUSY_CLASSIC;
    }
    else if (facts.bError && m_bErrorUnseen)
    {
        pszState = "Error";
        nIcon = facts.bXPLook ? IDI_TRAY_ERROR_XP : IDI_TRAY_ERROR_CLASSIC;
    }

    strTip = GetProductName();
    if (pszState != nullptr)
        strTip += std::string(" - ") + pszState;
    if (strTip.size() > MAX_TIP_LENGTH)
        strTip.resize(MAX_TIP_LENGTH);
    return nIcon;
}

bool IsGuiRunning()
{
    CMutex gui;
    const ErrorID nResult = gui.Open(GetGuiFileName());
    return nResult == ERR_OK || nResult == ErrorFromWin32(ERROR_ACCESS_DENIED);
}
