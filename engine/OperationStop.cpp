#include "engine/OperationStop.h"

COperationStop::COperationStop()
{
    m_event.Create(true, false);
}

void COperationStop::Reset()
{
    CCritSecLock lock(m_lock);
    m_bStopped = false;
    m_event.Reset();
}

void COperationStop::Stop()
{
    // Under the lock: a step's owner takes the lock to let go of it, so none is gone meanwhile.
    CCritSecLock lock(m_lock);
    m_bStopped = true;
    m_event.Set();
    for (const std::function<void()>& end : m_ends)
        end();
}

COperationStop::CHold::CHold(COperationStop& stop, std::function<void()> end) : m_stop(stop)
{
    CCritSecLock lock(m_stop.m_lock);
    m_entry = m_stop.m_ends.insert(m_stop.m_ends.end(), std::move(end));
    if (m_stop.m_bStopped)
        (*m_entry)();
}

COperationStop::CHold::~CHold()
{
    CCritSecLock lock(m_stop.m_lock);
    m_stop.m_ends.erase(m_entry);
}
