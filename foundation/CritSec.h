#pragma once
// Owner of one heap-allocated critical section, and its scope lock.
// Critical sections are re-entrant: a thread may lock one it already holds.

#include <windows.h>

class CCritSec
{
public:
    // Initialises at once, so a holder is usable without a separate Init call.
    CCritSec() : m_pSection(nullptr) { Init(); }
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
