#pragma once
// CRefCounted: the reference-counted root of the socket classes and of the script actions.
// Shaped like a COM object so counted pointers work the same way on every class of ours.

#include "foundation/ErrorID.h"

// Winsock 2 must come before windows.h, and the socket classes build on this header.
#include <winsock2.h>
#include <windows.h>

class CRefCounted
{
public:
    CRefCounted() : m_nRefs(0) {}

    // No class of ours offers other interfaces: always 0x80004001, *ppv cleared.
    virtual ErrorID QueryInterface(REFIID riid, void** ppv);
    virtual long AddRef();
    // The last reference deletes the object.
    virtual long Release();
    virtual ~CRefCounted() {}

    CRefCounted(const CRefCounted&) = delete;
    CRefCounted& operator=(const CRefCounted&) = delete;

    long GetRefCount() const { return m_nRefs; }

private:
    volatile long m_nRefs;
};
