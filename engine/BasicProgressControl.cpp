/*
 * Turns the counts that progress items report into a fraction, elapsed and remaining seconds and a
 * status text. Begin resets the clocks, AddItem hands out items whose counts the readers sum, and
 * End frees them and settles the outcome. The public readers take the lock and leave the
 * arithmetic to the methods ending in Locked, so that GetStatus gathers all its figures under one
 * hold of it. Item pointers die at End, or when RetireItemsSince folds them away, so a caller must
 * be finished with them by then.
 */
#include "engine/BasicProgressControl.h"

#include "foundation/FileInfo.h"
#include "foundation/Tracer.h"

#include <climits>
#include <cstring>
#include <iterator>

namespace {

const int64_t CLOCK_NOT_SET = CProgressItem::CLOCK_NOT_SET;

// An estimate made from less work than this swings wildly from one reading to the next (the
// first files of a run are small, or wait for a connection): none is shown until then.
const int64_t MIN_ESTIMATE_MILLISECONDS = 2000;
const double MIN_ESTIMATE_FRACTION = 0.02;

// Figures handed out keep their 32-bit width: a value beyond it is shown as the largest one.
int ClampToInt(double dValue)
{
    // Written as a negated test so that a NaN, which fails every comparison, also ends as 0 along
    // with zero and negative values.
    if (!(dValue > 0))
        return 0;
    // Tested before the cast, because converting a double that does not fit an int is undefined
    // behaviour.
    if (dValue >= (double)INT_MAX)
        return INT_MAX;
    // The cast drops the fraction; a caller that wants rounding adds 0.5 first.
    return (int)dValue;
}

} // namespace

// The clock is kept by reference, so it must outlive this object.
CBasicProgressControl::CBasicProgressControl(const IEngineClock& clock)
    : m_nBeginClock(CLOCK_NOT_SET), m_nEndClock(CLOCK_NOT_SET), m_nWorkBeginClock(CLOCK_NOT_SET),
      m_pCurrentItem(nullptr), m_nState(OPERATION_READY), m_clock(clock)
{
    std::memset(&m_stStart, 0, sizeof(m_stStart));
    std::memset(&m_stFinish, 0, sizeof(m_stFinish));
}

CBasicProgressControl::~CBasicProgressControl()
{
}

IProgressHandler* CBasicProgressControl::AddItem(int nKey, uint64_t nTotal, double /*dBytesPerSecond*/)
{
    TRACED_OPERATION("IProgressHandler* CBasicProgressControl::AddItem(int nKey, uint64_t nTotal, double dBytesPerSecond)");
    CCritSecLock lock(m_lock);
    // Each item has its own allocation, so the pointer returned stays valid while other items are
    // added or retired.
    m_items.push_back(std::unique_ptr<CProgressItem>(new CProgressItem(*this, nKey, nTotal)));
    return m_items.back().get();
}

size_t CBasicProgressControl::GetItemMark()
{
    CCritSecLock lock(m_lock);
    return m_items.size();
}

void CBasicProgressControl::RetireItemsSince(size_t nMark)
{
    CCritSecLock lock(m_lock);
    // Also covers a mark taken before an End that emptied the list.
    if (nMark >= m_items.size())
        return;
    // The mark is a count used as a position: with a mark of 5 and 8 items, the sixth to the
    // eighth are folded and the first five stay.
    auto it = std::next(m_items.begin(), (std::ptrdiff_t)nMark);
    while (it != m_items.end())
    {
        CProgressItem& item = **it;
        // For a key not met before, the lookup itself inserts a null entry, which the test below
        // fills with an item of zero total.
        std::unique_ptr<CProgressItem>& pRetired = m_retired[item.m_nKey];
        if (!pRetired)
        {
            pRetired.reset(new CProgressItem(*this, item.m_nKey, 0));
            pRetired->m_nEndClock = m_clock.GetMilliseconds();
        }
        // Done and total move together, so the fraction does not jump: 30 of 100 and 50 of 100
        // under one key become 80 of 200. Work an item left undone stays in the sums as a gap.
        pRetired->m_nTotal += item.m_nTotal;
        pRetired->m_nDone += item.m_nDone;
        // The erase below destroys the item, and GetItemProgressLocked would otherwise read
        // through a dangling pointer.
        if (m_pCurrentItem == &item)
            m_pCurrentItem = nullptr;
        it = m_items.erase(it);
    }
}

void CBasicProgressControl::Begin(OperationState state, const std::string& strName)
{
    TRACED_OPERATION("void CBasicProgressControl::Begin(OperationState state, const std::string& strName)");
    CCritSecLock lock(m_lock);
    m_nState = state;
    m_strName = strName.empty() ? GetOperationName(state) : strName;
    m_nBeginClock = m_clock.GetMilliseconds();
    // Clearing the end time is what makes the fraction and the times run again after an earlier
    // operation ended.
    m_nEndClock = CLOCK_NOT_SET;
    // Forgets the previous operation's first step. An item begun before this call would lose its
    // start here, so Begin comes first.
    m_nWorkBeginClock = CLOCK_NOT_SET;
    if (state == OPERATION_BACKUP)
        m_clock.GetLocalNow(m_stStart);
    m_strStatus = m_strName + " started.";
}

void CBasicProgressControl::End(ErrorID nResult)
{
    TRACED_OPERATION("void CBasicProgressControl::End(ErrorID nResult)");
    CCritSecLock lock(m_lock);
    // From here on the elapsed time is frozen, the fraction reads 1 and the remaining time 0.
    m_nEndClock = m_clock.GetMilliseconds();
    m_items.clear();
    m_retired.clear();
    m_pCurrentItem = nullptr;
    // Has to be asked before the state is overwritten with the outcome below.
    if (m_nState == OPERATION_BACKUP)
        m_clock.GetLocalNow(m_stFinish);
    std::string strText = m_strName.empty() ? GetOperationName(m_nState) : m_strName;
    if (nResult == ERR_OK)
    {
        m_nState = OPERATION_FINISHED;
        strText += " finished with no errors.";
    }
    else if (nResult == ERR_CANCELLED)
    {
        m_nState = OPERATION_CANCELED;
        strText += " canceled by user.";
    }
    else
    {
        m_nState = OPERATION_ERROR;
        strText += " finished with errors.";
    }
    m_strStatus = strText;
    // Applied last, so the held state and text win over whatever this operation ended with, even
    // an error. The flag is cleared, so the next End shows its own outcome again.
    if (m_bOutcomeHeld)
    {
        m_bOutcomeHeld = false;
        m_nState = m_nHeldState;
        m_strStatus = m_strHeldStatus;
    }
}

void CBasicProgressControl::GetStatus(COperationStatus& status)
{
    TRACED_OPERATION("void CBasicProgressControl::GetStatus(COperationStatus& status)");
    CCritSecLock lock(m_lock);
    status.nState = m_nState;
    status.stStart = m_stStart;
    status.stFinish = m_stFinish;
    status.strStatus = m_strStatus;
    status.dProgress = GetFractionLocked();
    status.nElapsedSeconds = GetElapsedSecondsLocked();
    status.nRemainingSeconds = GetRemainingSecondsLocked();
    status.dItemProgress = GetItemProgressLocked();
    status.dIdenticalRatio = GetIdenticalRatioLocked();
}

void CBasicProgressControl::OnItemBegin(CProgressItem& item)
{
    m_pCurrentItem = &item;
    // Copies the item's own start time, so the item must have set it before calling. Later items
    // leave the value alone.
    if (m_nWorkBeginClock == CLOCK_NOT_SET)
        m_nWorkBeginClock = item.m_nBeginClock;
}

double CBasicProgressControl::GetFraction()
{
    TRACED_OPERATION("double CBasicProgressControl::GetFraction()");
    CCritSecLock lock(m_lock);
    return GetFractionLocked();
}

int CBasicProgressControl::GetElapsedSeconds()
{
    TRACED_OPERATION("int CBasicProgressControl::GetElapsedSeconds()");
    CCritSecLock lock(m_lock);
    return GetElapsedSecondsLocked();
}

int CBasicProgressControl::GetRemainingSeconds()
{
    TRACED_OPERATION("int CBasicProgressControl::GetRemainingSeconds()");
    CCritSecLock lock(m_lock);
    return GetRemainingSecondsLocked();
}

void CBasicProgressControl::SetStatistics(const FileStatistics& stats)
{
    TRACED_OPERATION("void CBasicProgressControl::SetStatistics(const FileStatistics& stats)");
    CCritSecLock lock(m_lock);
    m_statistics = stats;
}

FileStatistics CBasicProgressControl::GetStatistics()
{
    TRACED_OPERATION("FileStatistics CBasicProgressControl::GetStatistics()");
    CCritSecLock lock(m_lock);
    return m_statistics;
}

OperationState CBasicProgressControl::GetState()
{
    TRACED_OPERATION("OperationState CBasicProgressControl::GetState()");
    CCritSecLock lock(m_lock);
    return m_nState;
}

std::string CBasicProgressControl::GetStatusText()
{
    TRACED_OPERATION("std::string CBasicProgressControl::GetStatusText()");
    CCritSecLock lock(m_lock);
    return m_strStatus;
}

void CBasicProgressControl::SetOutcome(OperationState state, const std::string& strText)
{
    TRACED_OPERATION("void CBasicProgressControl::SetOutcome(OperationState state, const std::string& strText)");
    CCritSecLock lock(m_lock);
    m_bOutcomeHeld = false;
    m_nState = state;
    m_strStatus = strText;
}

void CBasicProgressControl::HoldOutcome(OperationState state, const std::string& strText)
{
    TRACED_OPERATION("void CBasicProgressControl::HoldOutcome(OperationState state, const std::string& strText)");
    CCritSecLock lock(m_lock);
    m_bOutcomeHeld = true;
    m_nHeldState = state;
    m_strHeldStatus = strText;
}

SYSTEMTIME CBasicProgressControl::GetFinishTime()
{
    TRACED_OPERATION("SYSTEMTIME CBasicProgressControl::GetFinishTime()");
    CCritSecLock lock(m_lock);
    return m_stFinish;
}

void CBasicProgressControl::SetFinishTime(const SYSTEMTIME& st)
{
    TRACED_OPERATION("void CBasicProgressControl::SetFinishTime(const SYSTEMTIME& st)");
    CCritSecLock lock(m_lock);
    m_stFinish = st;
}

double CBasicProgressControl::GetFractionLocked() const
{
    // Must precede the sums: End has freed the items, and empty sums would give 0. A cancelled or
    // failed operation reads 1 as well.
    if (m_nEndClock != CLOCK_NOT_SET)
        return 1.0;
    // Summed as doubles, so that many large totals cannot wrap around as 64-bit integers would.
    double dDone = 0;
    double dTotal = 0;
    for (const auto& pItem : m_items)
    {
        dDone += (double)pItem->m_nDone;
        dTotal += (double)pItem->m_nTotal;
    }
    for (const auto& retired : m_retired)
    {
        dDone += (double)retired.second->m_nDone;
        dTotal += (double)retired.second->m_nTotal;
    }
    return dTotal > 0 ? dDone / dTotal : 0.0;
}

int CBasicProgressControl::GetElapsedSecondsLocked() const
{
    if (m_nBeginClock == CLOCK_NOT_SET)
        return 0;
    const int64_t nUntil = m_nEndClock != CLOCK_NOT_SET ? m_nEndClock : m_clock.GetMilliseconds();
    const int64_t nSeconds = (nUntil - m_nBeginClock) / 1000;
    // Whole seconds, rounded down: 1999 ms shows as 1.
    return nSeconds <= 0 ? 0 : nSeconds >= INT_MAX ? INT_MAX : (int)nSeconds;
}

int CBasicProgressControl::GetRemainingSecondsLocked() const
{
    if (m_nBeginClock == CLOCK_NOT_SET || m_nEndClock != CLOCK_NOT_SET)
        return 0;
    // The whole operation's pace so far, not a speed per kind of step: guessed speeds of steps
    // that have not run yet, or one measured on a few small files, made a run of seconds show
    // hours. The time is counted from the first step, not from the comparison before it.
    const double dFraction = GetFractionLocked();
    // While no item has begun the time taken counts as 0, which falls under the minimum below and
    // gives the unknown value.
    const int64_t nTaken = m_nWorkBeginClock == CLOCK_NOT_SET ? 0 : m_clock.GetMilliseconds() - m_nWorkBeginClock;
    // The lower bound on the fraction also keeps the division below away from zero.
    if (nTaken < MIN_ESTIMATE_MILLISECONDS || dFraction < MIN_ESTIMATE_FRACTION)
        return REMAINING_SECONDS_UNKNOWN;
    // Time taken times work left over work done, in seconds and rounded: 30000 ms at a fraction of
    // 0.25 gives 90 s. Should done exceed the total, the result falls below 0.5 and is shown as 0.
    return ClampToInt((double)nTaken * (1.0 - dFraction) / dFraction * 0.001 + 0.5);
}

double CBasicProgressControl::GetItemProgressLocked() const
{
    if (m_pCurrentItem == nullptr || m_pCurrentItem->m_nTotal == 0)
        return 0.0;
    // Whole percents, so the GUI's bar moves in steps of one percent.
    const uint64_t nPercent = (uint64_t)((unsigned __int128)m_pCurrentItem->m_nDone * 100 / m_pCurrentItem->m_nTotal);
    // The division dropped the remainder, so 2 done of 3 gives 66 and then 0.66. The product with
    // 100 was taken in 128 bits because a very large byte count would overflow 64.
    return (double)nPercent * 0.01;
}

double CBasicProgressControl::GetIdenticalRatioLocked() const
{
    const int32_t nAll = m_statistics[FileStatistics::ALL_FILES];
    // Without records there is nothing to compare, and the division would be by zero.
    if (nAll == 0)
        return 0.0;
    return (double)m_statistics[FILE_STATE_BACKED_UP] / (double)nAll;
}
