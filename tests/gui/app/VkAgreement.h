#pragma once
// Waiting until the real "vk.exe" agrees with the engine once an operation has ended: the engine
// idle, vk's status bar with the engine's state and last run, and vk's rows with the engine's
// records of the folder it shows. vk reloads its rows and its pads with the poll that brings the
// new status, so a window that agrees on these shows the engine's last records everywhere; a
// picture taken before that shows whatever vk had polled last.

#include "VkeOperations.h"
#include "gui/app/BackupSetItems.h"
#include "gui/app/DisplayFormat.h"
#include "gui/app/OperationStatusPoller.h"

#include "support/WindowDriver.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace VkAgreement
{
typedef std::vector<std::pair<std::string, std::string>> NamedStates;

inline NamedStates Sorted(NamedStates rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The rows vk shows: name and state text.
inline NamedStates ShownRows(HWND hList)
{
    const std::vector<std::string> names = CWindowDriver::ReadListItems(hList, 0);
    const std::vector<std::string> states = CWindowDriver::ReadListItems(hList, 1);
    NamedStates rows;
    for (size_t n = 0; n < names.size(); ++n)
        rows.emplace_back(names[n], n < states.size() ? states[n] : std::string());
    return Sorted(rows);
}

// What vk should show, read from the engine while vk is connected too (the channel may be taken
// for a moment): false until the engine answered, idle.
inline bool ReadEngine(VkeTest::CClient& client, const std::string& strFolder, COperationStatus& status,
                       NamedStates& rows)
{
    std::vector<CFileInfo> items;
    status = client.Status();
    if (!VkeTest::IsEndState(status.nState) && status.nState != 0)
        return false;
    if (client.Request(KernelCommand::GetFolderList, strFolder, items) != ERR_OK)
        return false;
    rows.clear();
    for (const CFileInfo& item : items)
        rows.emplace_back(GetFileInfoColumnText(item, SET_COLUMN_NAME).GetString(),
                          GetFileInfoColumnText(item, SET_COLUMN_STATE).GetString());
    rows = Sorted(rows);
    return true;
}

// Waits until vk's frame agrees with the idle engine about the folder vk shows ("" for the set's
// top level), read through the client; on a timeout pWhy says what differed.
inline bool WaitForVkToAgree(VkeTest::CClient& client, HWND hFrame, const std::string& strFolder,
                             std::string* pWhy = nullptr)
{
    const HWND hStatusBar = CWindowDriver::FindChild(hFrame, STATUSCLASSNAMEA, nullptr);
    const HWND hList = CWindowDriver::FindChild(hFrame, WC_LISTVIEWA, nullptr);
    std::string strWhy = "the engine did not answer idle";
    const bool bAgreed = VkeTest::WaitFor(
        [&] {
        COperationStatus status;
        NamedStates expected;
        if (!ReadEngine(client, strFolder, status, expected))
            return false;
        const std::string strState = std::string("State: ") + GetOperationStateText(status.nState);
        const std::string strLastRun = "Last Run: " + FormatSystemTime(status.stFinish);
        const NamedStates shown = ShownRows(hList);
        strWhy = CWindowDriver::ReadStatusPane(hStatusBar, 1) + " / " + CWindowDriver::ReadStatusPane(hStatusBar, 2) +
                 " instead of " + strState + " / " + strLastRun + "; rows " + ::testing::PrintToString(shown) +
                 " instead of " + ::testing::PrintToString(expected);
        return CWindowDriver::ReadStatusPane(hStatusBar, 1) == strState &&
               CWindowDriver::ReadStatusPane(hStatusBar, 2) == strLastRun && shown == expected;
        },
        VkeTest::OPERATION_TIMEOUT_MS);
    if (pWhy != nullptr)
        *pWhy = strWhy;
    return bAgreed;
}
}   // namespace VkAgreement
