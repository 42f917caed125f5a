#pragma once
// CInitializeAction: opens the connection to the destination at the start of every script.

#include "engine/ScriptAction.h"
#include "foundation/HostInfo.h"

class CInitializeAction : public CScriptAction
{
public:
    explicit CInitializeAction(int nLevel) : CScriptAction(nLevel) {}

    void Create(CScriptContext* pContext, const HostInfo& info);
    // A connection that fails stops the whole operation.
    void ActionImpl(IProgressHandler* pProgress) override;

private:
    HostInfo m_info;
};
