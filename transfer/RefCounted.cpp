/*
 * Counts references with interlocked operations, so AddRef and Release may run on different
 * threads.
 */
#include "transfer/RefCounted.h"

ErrorID CRefCounted::QueryInterface(REFIID /*riid*/, void** ppv)
{
    if (ppv != nullptr)
        *ppv = nullptr;
    return ERR_NOT_IMPLEMENTED;
}

long CRefCounted::AddRef()
{
    return ::InterlockedIncrement(&m_nRefs);
}

long CRefCounted::Release()
{
    // Kept in a local, because m_nRefs is gone after delete this.
    long nRefs = ::InterlockedDecrement(&m_nRefs);
    if (nRefs == 0)
        delete this;
    return nRefs;
}
