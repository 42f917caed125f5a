/*
 * Creates or opens a Win32 event for its owner, dropping the one held before first, so a failed
 * call leaves none.
 */
#include "foundation/Event.h"

ErrorID CEvent::Create(bool bManualReset, bool bInitiallySet, LPCSTR pszName, LPSECURITY_ATTRIBUTES pAttributes)
{
    Close();
    m_handle.Attach(::CreateEventA(pAttributes, bManualReset, bInitiallySet, pszName));
    if (!m_handle.IsValid())
        return LastErrorID();
    // CreateEventA also succeeds for an existing name; only the last-error value tells the cases
    // apart.
    m_bExisted = ::GetLastError() == ERROR_ALREADY_EXISTS;
    return ERR_OK;
}

ErrorID CEvent::Open(LPCSTR pszName, DWORD dwAccess, bool bInherit)
{
    Close();
    m_handle.Attach(::OpenEventA(dwAccess, bInherit, pszName));
    if (!m_handle.IsValid())
        return LastErrorID();
    m_bExisted = true;
    return ERR_OK;
}

void CEvent::Close()
{
    m_handle.Close();
    m_bExisted = false;
}
