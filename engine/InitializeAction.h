#pragma once
// CInitializeAction: opens the connection to the destination at the start of every script.

#include "engine/ScriptAction.h"
#include "foundation/HostInfo.h"

#include <string>
#include <vector>

class CInitializeAction : public CScriptAction
{
public:
    explicit CInitializeAction(int nLevel) : CScriptAction(nLevel) {}

    void Create(CScriptContext* pContext, const HostInfo& info);
    // Settings files that, when present at the destination, belong to another set: a set that has
    // stored nothing yet would replace them and its archives would replace that set's, so the
    // operation stops before anything is written. A copy that carries the set's own identity is
    // its own, left by a run that was cut before the set's records were kept.
    void RefuseWhenPresent(std::vector<std::string> foreignSettingsFiles, const std::string& strOwnIdentity);
    // A connection that fails stops the whole operation.
    void ActionImpl(IProgressHandler* pProgress) override;

private:
    void CheckForeignSettings();

    HostInfo m_info;
    std::vector<std::string> m_foreignSettingsFiles;
    std::string m_strOwnIdentity;
};
