/*
 * Keeps the latest progress, total and text it is given and counts the SetProgress, Begin and End
 * calls. The numbers are atomics and the text goes through a lock, so a test can read them while
 * another thread still reports.
 */
#pragma once
// An IProgressHandler that remembers what it was told, for tests of what an operation reports.

#include "foundation/CritSec.h"
#include "foundation/ProgressHandler.h"

#include <atomic>
#include <string>

class CRecordingProgress : public IProgressHandler
{
public:
    void SetProgress(uint64_t nDone) override
    {
        // Stored before the count goes up, so a reader that sees the new count also sees this
        // value or a later one.
        m_nDone = nDone;
        ++m_nCalls;
    }
    void SetTotal(uint64_t nTotal) override { m_nTotal = nTotal; }
    uint64_t GetProgress() override { return m_nDone; }
    uint64_t GetTotal() override { return m_nTotal; }
    void Begin() override { ++m_nBegins; }
    void End() override { ++m_nEnds; }
    void SetText(const std::string& strText) override
    {
        CCritSecLock lock(m_lock);
        m_strText = strText;
    }
    std::string Text()
    {
        CCritSecLock lock(m_lock);
        return m_strText;
    }

    std::atomic<uint64_t> m_nDone{0};
    std::atomic<uint64_t> m_nTotal{0};
    std::atomic<int> m_nCalls{0};
    std::atomic<int> m_nBegins{0};
    std::atomic<int> m_nEnds{0};

private:
    CCritSec m_lock;
    std::string m_strText;
};
