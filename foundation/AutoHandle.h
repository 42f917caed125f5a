#pragma once
// Owner of one Windows handle (events, threads, mappings, mutexes...). The null handle means none.

#include <windows.h>

class CAutoHandle
{
public:
    CAutoHandle() : m_hHandle(nullptr) {}
    explicit CAutoHandle(HANDLE hHandle) : m_hHandle(nullptr) { Attach(hHandle); }
    virtual ~CAutoHandle() { Close(); }

    CAutoHandle(const CAutoHandle&) = delete;
    CAutoHandle& operator=(const CAutoHandle&) = delete;

    // Takes ownership; the handle held before is closed unless it is the same one.
    void Attach(HANDLE hHandle);
    // Gives up ownership without closing.
    HANDLE Detach();
    void Close();

    // Creates or opens an event and holds it; true when a handle is held afterwards.
    bool CreateEvent(LPSECURITY_ATTRIBUTES pAttributes, BOOL bManualReset, BOOL bInitialState,
                     LPCSTR pszName);

    HANDLE Get() const { return m_hHandle; }
    operator HANDLE() const { return m_hHandle; }
    bool IsValid() const { return m_hHandle != nullptr; }

private:
    HANDLE m_hHandle;
};
