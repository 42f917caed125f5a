#include "foundation/CritSec.h"

#include <new>

CCritSec::~CCritSec()
{
    if (m_pSection == nullptr)
        return;
    ::DeleteCriticalSection(m_pSection);
    delete m_pSection;
}

bool CCritSec::Init()
{
    if (m_pSection != nullptr)
        return true;
    CRITICAL_SECTION* pSection = new (std::nothrow) CRITICAL_SECTION;
    if (pSection == nullptr)
        return false;
    ::InitializeCriticalSection(pSection);
    m_pSection = pSection;
    return true;
}

// Without a section (allocation failed) there is nothing to guard with; going on unguarded
// beats crashing in the middle of a failure report.
void CCritSec::Enter()
{
    if (m_pSection != nullptr)
        ::EnterCriticalSection(m_pSection);
}

void CCritSec::Leave()
{
    if (m_pSection != nullptr)
        ::LeaveCriticalSection(m_pSection);
}
