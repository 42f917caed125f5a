#pragma once
// CUnzipAction: extracts chosen entries of a downloaded archive into their target folders.

#include "engine/ScriptAction.h"

#include <list>
#include <string>
#include <utility>

class CUnzipAction : public CScriptAction
{
public:
    explicit CUnzipAction(int nLevel);

    void Create(CScriptContext* pContext, const std::string& strSource);
    // One entry (a bare file name is also found inside folders) and the folder it goes to.
    void AddFile(const std::string& strEntry, const std::string& strTargetFolder);
    void ActionImpl(IProgressHandler* pProgress) override;

private:
    std::string m_strSource;
    std::list<std::pair<std::string, std::string>> m_lstEntries;
};
