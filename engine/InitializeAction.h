#pragma once
// CInitializeAction: opens the connection to the destination at the start of every script.

#include "engine/ScriptAction.h"
#include "foundation/HostInfo.h"

class CInitializeAction : public CScriptAction
{
public:
    explicit CInitializeAction(int nLevel) : CScriptAction(nLevel) {}

    void Create(CScriptContext* pContext, const HostInfo& info);
    // Confines the operation to a folder below the destination's instead of the destination's.
    void ConfineTo(const std::string& strFolder) { m_strConfinedFolder = strFolder; }
    // A connection that fails stops the whole operation.
    void ActionImpl(IProgressHandler* pProgress) override;

private:
    HostInfo m_info;
    std::string m_strConfinedFolder;
};
