#pragma once
// CDecryptAction: turns a downloaded ".enc" file back into the plain file or archive. The plain
// file is written beside its place under a temporary name and replaces an existing file only
// when the whole file decrypted; a wrong password or a damaged file leaves the old one as it was.

#include "engine/ScriptAction.h"

class CDecryptAction : public CScriptAction
{
public:
    explicit CDecryptAction(int nLevel);

    void Create(CScriptContext* pContext, const std::string& strSrc, const std::string& strDst,
                const std::string& strPass, bool bDeleteSrc);
    void ActionImpl(IProgressHandler* pProgress) override;
    // Deletes the decrypted file when a later step of the same target failed.
    void Rollback() override;

private:
    std::string m_strSrc;
    std::string m_strDst;
    bool m_bDeleteSrc;
    std::string m_strPass;
};
