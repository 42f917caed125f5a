/*
 * Passes one action's figures from the worker to the owning control, under that control's lock.
 * Begin and End stamp the control's clock, while the setters overwrite the figures without
 * comparing them, so what is done may exceed the total.
 */
#include "engine/ProgressItem.h"

#include "engine/BasicProgressControl.h"
#include "foundation/Tracer.h"

CProgressItem::CProgressItem(CBasicProgressControl& owner, int nKey, uint64_t nTotal)
    : m_nKey(nKey), m_nTotal(nTotal), m_nDone(0), m_nBeginClock(CLOCK_NOT_SET), m_nEndClock(CLOCK_NOT_SET),
      m_owner(owner)
{
}

void CProgressItem::SetProgress(uint64_t nDone)
{
    TRACED_OPERATION("void CProgressItem::SetProgress(uint64_t nDone)");
    CCritSecLock lock(m_owner.m_lock);
    m_nDone = nDone;
}

void CProgressItem::SetTotal(uint64_t nTotal)
{
    TRACED_OPERATION("void CProgressItem::SetTotal(uint64_t nTotal)");
    CCritSecLock lock(m_owner.m_lock);
    m_nTotal = nTotal;
}

uint64_t CProgressItem::GetProgress()
{
    TRACED_OPERATION("uint64_t CProgressItem::GetProgress()");
    CCritSecLock lock(m_owner.m_lock);
    return m_nDone;
}

uint64_t CProgressItem::GetTotal()
{
    TRACED_OPERATION("uint64_t CProgressItem::GetTotal()");
    CCritSecLock lock(m_owner.m_lock);
    return m_nTotal;
}

void CProgressItem::Begin()
{
    TRACED_OPERATION("void CProgressItem::Begin()");
    CCritSecLock lock(m_owner.m_lock);
    m_nBeginClock = m_owner.m_clock.GetMilliseconds();
    // The start is stamped first and the lock is still held, so the control gets an item that has
    // begun.
    m_owner.OnItemBegin(*this);
}

void CProgressItem::End()
{
    TRACED_OPERATION("void CProgressItem::End()");
    CCritSecLock lock(m_owner.m_lock);
    // What is done stays as last set; an action that ends early is not moved up to its total.
    m_nEndClock = m_owner.m_clock.GetMilliseconds();
}

void CProgressItem::SetText(const std::string& strText)
{
    TRACED_OPERATION("void CProgressItem::SetText(const std::string& strText)");
    CCritSecLock lock(m_owner.m_lock);
    m_strText = strText;
    // The control shows the text of whichever item set one last.
    m_owner.m_strStatus = strText;
}
