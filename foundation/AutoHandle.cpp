/*
 * Keeps one handle and closes it once. Attach stores null for both failure values, so IsValid
 * needs to test only for null.
 */
#include "foundation/AutoHandle.h"

// Some creators report failure as INVALID_HANDLE_VALUE; such a value is never ours to close.
static bool IsRealHandle(HANDLE hHandle)
{
    return hHandle != nullptr && hHandle != INVALID_HANDLE_VALUE;
}

void CAutoHandle::Attach(HANDLE hHandle)
{
    // Without this check Close would close the very handle that is to be kept.
    if (hHandle == m_hHandle)
        return;
    Close();
    m_hHandle = IsRealHandle(hHandle) ? hHandle : nullptr;
}

HANDLE CAutoHandle::Detach()
{
    HANDLE hHandle = m_hHandle;
    m_hHandle = nullptr;
    return hHandle;
}

void CAutoHandle::Close()
{
    if (IsRealHandle(m_hHandle))
        ::CloseHandle(m_hHandle);
    m_hHandle = nullptr;
}

bool CAutoHandle::CreateEvent(LPSECURITY_ATTRIBUTES pAttributes, BOOL bManualReset, BOOL bInitialState,
                              LPCSTR pszName)
{
    // A named event that already exists is opened and counts as success. The handle held before is
    // closed only after this call, even when it fails.
    Attach(::CreateEventA(pAttributes, bManualReset, bInitialState, pszName));
    return IsValid();
}
