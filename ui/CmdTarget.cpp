/*
 * Finds the handler for a message or command in the chain of message maps and calls command
 * handlers through their thunks. OnCmdMsg tells notifications from commands by the code, and
 * DispatchCommand looks up and runs the entry. The chain ends at the empty table here, whose base
 * is null.
 */
#include "ui/CmdTarget.h"

namespace
{
const MessageMapEntry g_noEntries[] = { { 0, 0, 0, 0, nullptr, nullptr } };
const MessageMap* NoBaseMap() { return nullptr; }
const MessageMap g_cmdTargetMap = { &NoBaseMap, g_noEntries };

bool EntryMatches(const MessageMapEntry& entry, UINT nMessage, int nCode, UINT nID)
{
    if (entry.nMessage != nMessage)
        return false;
    // Reflected kinds are matched like plain ones: 0xBC00 + WM_NOTIFY compares code and id too.
    // Other messages match by number alone.
    UINT nKind = nMessage >= WM_REFLECT_BASE ? nMessage - WM_REFLECT_BASE : nMessage;
    if (nKind != WM_COMMAND && nKind != WM_NOTIFY)
        return true;
    return entry.nCode == nCode && nID >= entry.nFirstID && nID <= entry.nLastID;
}
}

const MessageMap* CCmdTarget::GetThisMessageMap()
{
    return &g_cmdTargetMap;
}

const MessageMapEntry* CCmdTarget::FindEntry(const MessageMap* pMap, UINT nMessage, int nCode, UINT nID)
{
    for (; pMap; pMap = pMap->pfnGetBaseMap())
        for (const MessageMapEntry* pEntry = pMap->pEntries; pEntry->pfnMessage || pEntry->pfnCommand; ++pEntry)
            if (EntryMatches(*pEntry, nMessage, nCode, nID))
                return pEntry;
    return nullptr;
}

BOOL CCmdTarget::DispatchCommand(UINT nMessage, UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo)
{
    const MessageMapEntry* pEntry = FindEntry(GetMessageMap(), nMessage, nCode, nID);
    if (!pEntry || !pEntry->pfnCommand)
        return FALSE;
    if (pHandlerInfo)
    {
        pHandlerInfo->pTarget = this;
        return TRUE;
    }
    return pEntry->pfnCommand(this, nID, nCode, pExtra);
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo)
{
    // The low word is read as signed because notification codes are negative: LVN_ITEMCHANGED,
    // -101, travels as 0xFF9B.
    if (IsNotifyCode(nCode))
        return DispatchCommand(WM_NOTIFY, nID, (short)LOWORD(nCode), pExtra, pHandlerInfo);
    return DispatchCommand(WM_COMMAND, nID, nCode, pExtra, pHandlerInfo);
}
