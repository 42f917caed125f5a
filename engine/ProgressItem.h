#pragma once
// One action's share of the running operation: its total and what is done, when it began and
// ended, and its status text. The worker moves it while the request thread reads it for the
// GUI, so every operation takes the lock of the control that owns the item.

#include "foundation/ProgressHandler.h"

#include <cstdint>
#include <string>

class CBasicProgressControl;

class CProgressItem : public IProgressHandler
{
public:
    // A clock field that has not been set yet.
    static const int64_t CLOCK_NOT_SET = -1;

    CProgressItem(CBasicProgressControl& owner, int nKey, uint64_t nTotal);

    CProgressItem(const CProgressItem&) = delete;
    CProgressItem& operator=(const CProgressItem&) = delete;

    void SetProgress(uint64_t nDone) override;
    void SetTotal(uint64_t nTotal) override;
    uint64_t GetProgress() override;
    uint64_t GetTotal() override;
    void Begin() override;
    void End() override;
    void SetText(const std::string& strText) override;

private:
    // The control reads the fields directly while it holds its lock.
    friend class CBasicProgressControl;

    int m_nKey;                // the kind of action; items of one key share one speed
    uint64_t m_nTotal;
    uint64_t m_nDone;
    int64_t m_nBeginClock;     // engine clock milliseconds, CLOCK_NOT_SET until Begin
    int64_t m_nEndClock;       // CLOCK_NOT_SET until End
    CBasicProgressControl& m_owner;
    std::string m_strText;
};
