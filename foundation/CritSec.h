#pragma once
// Owner of one heap-allocated critical section, and its scope lock. This is the one kind of lock
// in our code: re-entrant (a thread may lock one it already holds), cheap when uncontended, and
// the same in every layer.

#include <windows.h>

class CCritSec
{
public:
    // Initialises at once, so a holder is usable without a separate Init call. A section that
    // cannot be allocated throws std::bad_alloc: a lock that does not lock is worse than a failure.
    CCritSec();
    ~CCritSec();

    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;

    // True when the section exists (allocated now or before).
    bool Init();
    void Enter();
    void Leave();

private:
    CRITICAL_SECTION* m_pSection;
};

class CCritSecLock
{
public:
    explicit CCritSecLock(CCritSec& section) : m_section(section) { m_section.Enter(); }
    ~CCritSecLock() { m_section.Leave(); }

    CCritSecLock(const CCritSecLock&) = delete;
    CCritSecLock& operator=(const CCritSecLock&) = delete;

private:
    CCritSec& m_section;
};
