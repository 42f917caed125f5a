/*
 * Creates or opens a mutex, closing the one held before.
 */
#include "foundation/Mutex.h"

ErrorID CMutex::Create(LPCSTR pszName, bool bInitialOwner, LPSECURITY_ATTRIBUTES pAttributes)
{
    Close();
    m_handle.Attach(::CreateMutexA(pAttributes, bInitialOwner, pszName));
    if (!m_handle.IsValid())
        return LastErrorID();
    // CreateMutexA succeeds in both cases and only the last error tells them apart, so nothing
    // that changes it may come before this.
    m_bExisted = ::GetLastError() == ERROR_ALREADY_EXISTS;
    return ERR_OK;
}

ErrorID CMutex::Open(LPCSTR pszName, DWORD dwAccess, bool bInherit)
{
    Close();
    m_handle.Attach(::OpenMutexA(dwAccess, bInherit, pszName));
    if (!m_handle.IsValid())
        return LastErrorID();
    m_bExisted = true;
    return ERR_OK;
}

void CMutex::Close()
{
    m_handle.Close();
    m_bExisted = false;
}
