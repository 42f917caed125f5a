#pragma once
// CPlaceCheckAction: looks at the settings copies at the set's place before the set's first
// backup there (since the engine took the set in, or since the set moved), on a connection the
// script's initialise action opened. A copy of another set stops the operation before anything is
// written: the set would replace that copy, and its files that set's. The set's own copy proves
// that the records the set came with name what it stored there.

#include "engine/ListedCopies.h"
#include "engine/ScriptAction.h"
#include "foundation/ErrorID.h"
#include "foundation/HostInfo.h"
#include "foundation/TimeStamp.h"

#include <string>
#include <vector>

// The refusal of a place that holds another set's copy: its code, and the sentences that say it.
ErrorID GetAnotherSetsCopyError();
extern const char kAnotherSetsCopyText[];

class CPlaceCheckAction : public CScriptAction
{
public:
    // copies: where the set's copy may lie (the destination folder, its last and its present
    // version folder); pVersions: the set's template when it keeps versions, else null, so that a
    // folder holding another set's versions is found too. bOwnCopy, which outlives the action,
    // becomes true when the set's own copy is found.
    CPlaceCheckAction(CScriptContext* pContext, std::vector<std::string> copies, const std::string& strIdentity,
                      const HostInfo& host, const CTimeStampConfig* pVersions, bool& bOwnCopy);

    // For an operation that deletes: the place must hold the set's own copy, or the operation
    // stops before it deletes anything there; another set's copy is no reason to stop then.
    void RequireOwnCopy() { m_bRequireOwn = true; }
    // The copies that the set's own copy at the path lists go to listed, which outlives the
    // action; they stay empty when the copy there is not the set's.
    void ListCopiesOf(const std::string& strCopy, CListedCopies& listed)
    {
        m_strListedCopy = strCopy;
        m_pListed = &listed;
    }
    void ActionImpl(IProgressHandler* pProgress) override;

private:
    // Stops the operation when the copy at the path is another set's; notes the set's own.
    void Examine(const std::string& strCopy);
    void ExamineVersions();

    std::vector<std::string> m_copies;
    std::string m_strIdentity;
    HostInfo m_host;
    bool m_bVersions;
    CTimeStampConfig m_versions;
    bool& m_bOwnCopy;
    bool m_bRequireOwn = false;
    std::string m_strListedCopy;
    CListedCopies* m_pListed = nullptr;
};
