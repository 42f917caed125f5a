/*
 * Creates a critical section on the heap during construction and deletes it at destruction;
 * entering and leaving go straight to it.
 */
#include "foundation/CritSec.h"

#include <new>

CCritSec::CCritSec() : m_pSection(nullptr)
{
    if (!Init())
        throw std::bad_alloc();
}

CCritSec::~CCritSec()
{
    if (m_pSection == nullptr)
        return;
    ::DeleteCriticalSection(m_pSection);
    delete m_pSection;
}

bool CCritSec::Init()
{
    // Keeps the existing section: a new one would leak it and no longer exclude threads already
    // inside.
    if (m_pSection != nullptr)
        return true;
    CRITICAL_SECTION* pSection = new (std::nothrow) CRITICAL_SECTION;
    if (pSection == nullptr)
        return false;
    ::InitializeCriticalSection(pSection);
    m_pSection = pSection;
    return true;
}

// The constructor guarantees a section; these never run without one.
void CCritSec::Enter()
{
    ::EnterCriticalSection(m_pSection);
}

void CCritSec::Leave()
{
    ::LeaveCriticalSection(m_pSection);
}
