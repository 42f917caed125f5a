#pragma once
// CEncryptAction: turns one local file (a single file or a temporary archive) into an ".enc" file
// of encrypted records under the user's password.

#include "engine/FileStateMap.h"
#include "engine/ScriptAction.h"

class CEncryptAction : public CScriptAction
{
public:
    CEncryptAction(int nLevel, FileStateMap* pStates);

    void Create(CScriptContext* pContext, const std::string& strSrc, const std::string& strDst,
                const std::string& strPass, bool bDeleteSrc);
    void ActionImpl(IProgressHandler* pProgress) override;
    // Deletes the ".enc" file when a later step of the same target failed.
    void Rollback() override;

private:
    [[noreturn]] void Fail(ErrorID nCode, const std::string& strMessage);

    std::string m_strSrc;
    std::string m_strDst;
    bool m_bDeleteSrc;
    std::string m_strPass;
    FileStateMap* m_pStates;
};
