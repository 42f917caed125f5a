#pragma once
// The engine's account of the operation that runs: its state, when it started and ended, one
// progress item per script action, the remaining time estimated from the bytes done and the
// time they took, the status text and the counts of the set's records by state.
//
// The worker drives it (Begin, the items, End); the request thread reads it every 500 ms through
// GetStatus and the tray asks for its state, so one lock guards everything, the items included.
// Durations are taken from a 64-bit monotonic clock: the figures handed out stay right however
// long the engine has been running, and keep their 32-bit widths (clamped, never wrapped).

#include "engine/EngineClock.h"
#include "engine/FileStatistics.h"
#include "engine/ProgressItem.h"
#include "foundation/CritSec.h"
#include "foundation/ErrorID.h"
#include "foundation/OperationStatus.h"

#include <list>
#include <map>
#include <memory>
#include <string>

class CBasicProgressControl
{
public:
    explicit CBasicProgressControl(const IEngineClock& clock = GetEngineClock());
    virtual ~CBasicProgressControl();

    CBasicProgressControl(const CBasicProgressControl&) = delete;
    CBasicProgressControl& operator=(const CBasicProgressControl&) = delete;

    // A new item, owned by the control until End. The speed a caller expects of its kind of
    // step is no longer used: the estimate comes from the operation's own pace.
    IProgressHandler* AddItem(int nKey, uint64_t nTotal, double dBytesPerSecond);
    // Items added so far. RetireItemsSince(mark) folds the items added after the mark into one
    // finished item per key, which keeps the sums the fraction is made of: for a run that drops
    // each target's steps once they ran, so that a hundred thousand of them do not pile up here.
    size_t GetItemMark();
    void RetireItemsSince(size_t nMark);
    // An operation starts. Only a backup sets the start time; the others keep the last backup's.
    // The status texts name the operation by its state ("Restore started."), or by the name given
    // for a step that shows a state of another operation (the download that a remote restore
    // needs first is shown busy as a restore, but it restores nothing).
    void Begin(OperationState state, const std::string& strName = std::string());
    // The operation ended: 0 Finished, ERR_CANCELLED Canceled, anything else Error. Frees the items.
    void End(ErrorID nResult);
    void GetStatus(COperationStatus& status);

    // Called by an item's Begin, under the lock: it becomes the current item, and the first one
    // begun starts the time that the estimate divides by.
    void OnItemBegin(CProgressItem& item);

    // 1 once the operation ended; else the items' done over their totals (0 while no total).
    double GetFraction();
    int GetElapsedSeconds();
    // REMAINING_SECONDS_UNKNOWN until enough of the work is done to tell; 0 once it ended.
    int GetRemainingSeconds();

    // Counted by the file-info manager under its own lock, stored here under this one.
    void SetStatistics(const FileStatistics& stats);
    FileStatistics GetStatistics();

    OperationState GetState();
    std::string GetStatusText();
    // Puts back an outcome kept before a follow-up operation, so that the GUI sees the outcome
    // of the operation the user asked for and not the one that ran after it. Ends a hold.
    void SetOutcome(OperationState state, const std::string& strText);
    // The next operation follows up the one the user asked for (the refresh after a backup): its
    // End shows this outcome in place of its own, in the same step, so that no reader ever takes
    // the follow-up's end for the outcome. Held until that End or SetOutcome.
    void HoldOutcome(OperationState state, const std::string& strText);
    // When the last backup ended (all zero: never); set from the settings file at start.
    SYSTEMTIME GetFinishTime();
    void SetFinishTime(const SYSTEMTIME& st);

private:
    friend class CProgressItem;

    double GetFractionLocked() const;
    int GetElapsedSecondsLocked() const;
    int GetRemainingSecondsLocked() const;
    double GetItemProgressLocked() const;
    double GetIdenticalRatioLocked() const;

    std::list<std::unique_ptr<CProgressItem>> m_items;   // in the order they were added
    std::map<int, std::unique_ptr<CProgressItem>> m_retired;   // by key: the items folded away
    int64_t m_nBeginClock;                               // CLOCK_NOT_SET: no operation has begun
    int64_t m_nEndClock;                                 // CLOCK_NOT_SET while an operation runs
    int64_t m_nWorkBeginClock;                           // the first item's Begin, or CLOCK_NOT_SET
    SYSTEMTIME m_stStart;
    SYSTEMTIME m_stFinish;
    CProgressItem* m_pCurrentItem;                       // the item that began last, or null
    OperationState m_nState;
    std::string m_strName;   // of the operation that runs or ran last
    std::string m_strStatus;
    bool m_bOutcomeHeld = false;
    OperationState m_nHeldState = OPERATION_READY;
    std::string m_strHeldStatus;
    FileStatistics m_statistics;
    CCritSec m_lock;
    const IEngineClock& m_clock;
};
