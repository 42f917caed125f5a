#pragma once
// CTransAction: moves one file up to the destination or down from it.

#include "engine/ScriptAction.h"
#include "engine/FileStateMap.h"
#include "engine/OperationType.h"

#include <string>

class CTransAction : public CScriptAction
{
public:
    explicit CTransAction(FileStateMap* pStates);

    // Upload: strLocal is the local file, strRemote the remote path. Download: strLocal is the
    // remote file and strRemote the local file to write. A size of 0 is looked up.
    void Create(CScriptContext* pContext, OperationType operation, const std::string& strLocal,
                const std::string& strRemote, uint64_t nSize);
    void ActionImpl(IProgressHandler* pProgress) override;

private:
    std::string m_strLocal;
    std::string m_strRemote;
    OperationType m_operation;
    FileStateMap* m_pStates;
};
