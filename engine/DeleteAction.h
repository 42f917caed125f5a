#pragma once
// CDeleteAction: removes one temporary file after its upload.

#include "engine/ScriptAction.h"

#include <string>

class CDeleteAction : public CScriptAction
{
public:
    CDeleteAction() : CScriptAction(ACTION_LEVEL_LOW) {}

    void Create(CScriptContext* pContext, const std::string& strTarget);
    // Never fails: a file that is not there counts as deleted.
    void ActionImpl(IProgressHandler* pProgress) override;

private:
    std::string m_strTarget;
};
