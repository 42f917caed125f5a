#pragma once
// CDeleteRemoteAction: deletes one remote file or (empty) folder.

#include "engine/ScriptAction.h"

#include <string>

class CDeleteRemoteAction : public CScriptAction
{
public:
    explicit CDeleteRemoteAction(int nLevel) : CScriptAction(nLevel), m_bFile(false) {}

    void Create(CScriptContext* pContext, const std::string& strTarget, bool bFile);
    // Always finishes: a folder that still holds files stays.
    void ActionImpl(IProgressHandler* pProgress) override;

private:
    std::string m_strTarget;
    bool m_bFile;
};
