#pragma once
// The script actions: IScriptAction, the interface of every step of a script, and CScriptAction,
// the implementation they share (status, level, progress item, failure by ScriptException).
// Actions are reference counted and released by their owners, never deleted by them.

// The reference count's header brings Winsock, which must come before any windows.h.
#include "transfer/RefCounted.h"

#include "engine/ActionStatus.h"
#include "engine/ScriptContext.h"
#include "engine/ScriptException.h"
#include "foundation/ProgressHandler.h"

#include <cstdint>
#include <string>

class IScriptAction
{
public:
    // Runs the action once; a failure leaves it as a ScriptException.
    virtual void Run() = 0;
    // Undoes what the finished action left behind.
    virtual void Rollback() = 0;
    // Drops one reference; the last one deletes the action.
    virtual long Release() = 0;
    virtual uint64_t GetTotalSize() = 0;
    virtual CActionStatus* GetStatus() = 0;
    // The body of the action, called by Run with the action's own progress item.
    virtual void ActionImpl(IProgressHandler* pProgress) = 0;

protected:
    virtual ~IScriptAction() {}
};

class IActionObserver
{
public:
    // Called when an observed action ends, finished or failed.
    virtual void OnActionCompleted(IScriptAction* pAction) = 0;

protected:
    virtual ~IActionObserver() {}
};

// The levels of failure: a composite stops (and rolls back) for a failure of its own level or
// above; only level 3 ends the whole operation.
const int ACTION_LEVEL_LOW = 1;
const int ACTION_LEVEL_COMPOSITE = 2;
const int ACTION_LEVEL_OPERATION = 3;

class CScriptAction : public IScriptAction, public CRefCounted
{
public:
    // Level 1. The new action holds its first reference.
    CScriptAction();
    explicit CScriptAction(int nLevel);

    void Run() override;
    void Rollback() override {}
    // One count for both bases.
    long Release() override;
    uint64_t GetTotalSize() override;
    CActionStatus* GetStatus() override;

    void SetObserver(IActionObserver* pObserver) { m_pObserver = pObserver; }
    // What the action's lines call its file when that is a temporary copy the user never sees
    // (a restore names the file it brings back).
    void SetSubject(const std::string& strSubject) { m_strSubject = strSubject; }
    int GetLevel() const { return m_nLevel; }

protected:
    ~CScriptAction() override {}

    // Keeps the context and registers the action's progress item under the key made of the
    // first four characters of pszKeyText.
    void RegisterProgress(CScriptContext* pContext, const char* pszKeyText, uint64_t nTotal, double dBytesPerSecond);
    // Both ignore the value with all bits set (the size of a file that was not found).
    void SetTotal(uint64_t nTotal);
    void SetProgress(uint64_t nDone);
    // One action line in the log (an error line with the code's text when it is not 0), the
    // status text and the progress item's text.
    void ReportStatus(const std::string& strText, ErrorID nCode = ERR_OK);
    // Marks the action failed, reports the message and throws.
    [[noreturn]] void Raise(int nLevel, ErrorID nCode, const std::string& strMessage);
    // False when the remote path lies outside the context's destination folder: the log then
    // says what was not done (strWhat, e.g. "deleted") to which path, and the refusal is
    // counted for the operation's result.
    bool CheckInDestination(const std::string& strRemotePath, const char* pszWhat);
    // Counts a call that the transfer engine refused because its path passes through a link
    // below the destination folder (the engine's log line names the link); other results are
    // the caller's. Returns nResult.
    ErrorID CountLinkRefusal(ErrorID nResult);
    bool IsStopRequested() const { return m_pContext != nullptr && m_pContext->bStop; }
    // The subject when one was set, else the action's own file.
    const std::string& SubjectOr(const std::string& strOwn) const { return m_strSubject.empty() ? strOwn : m_strSubject; }

    CActionStatus m_status;
    int m_nLevel;
    IProgressHandler* m_pProgress;
    CScriptContext* m_pContext;
    IActionObserver* m_pObserver;
    std::string m_strSubject;

private:
    void Complete();
};

// The key of a progress item: the text's first four characters as a little-endian number.
int ProgressKeyOf(const char* pszKeyText);
