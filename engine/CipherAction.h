#pragma once
// CCipherAction: what the encrypt and decrypt actions share - one source file, one target file,
// the password, whether the source is a temporary file of ours, and the deletion of the target
// when a later step of the same target failed. The two differ only in their ActionImpl.

// First: the script headers bring Winsock, which must come before any windows.h.
#include "engine/ScriptAction.h"

#include "engine/FileCipher.h"
#include "foundation/TempFile.h"

class CCipherAction : public CScriptAction
{
public:
    // nExpectedSize, when known, is the work the step counts in the operation's progress (the
    // size of the source); 0 counts it as nothing.
    void Create(CScriptContext* pContext, const std::string& strSrc, const std::string& strDst,
                const std::string& strPass, bool bDeleteSrc, uint64_t nExpectedSize = 0);
    void Rollback() override;

protected:
    // pszName names the action in its progress item and in its traced operations.
    CCipherAction(int nLevel, const char* pszName);

    // A source that is a temporary file of ours goes when the action ends, whatever the outcome.
    void AdoptTemporarySource(CTempFile& source) const;
    // Ciphers the whole source into the opened target and closes the target. On failure
    // strMessage is the line to raise: pszFailure names what went wrong, unless the source
    // could not be opened at all.
    ErrorID CipherInto(FileCipherDirection direction, CFileStream& target, const char* pszFailure, std::string& strMessage);

    std::string m_strSrc;
    std::string m_strDst;
    bool m_bDeleteSrc;
    std::string m_strPass;

private:
    // Traced with the signature of the concrete action's operation.
    std::string Signature(const char* pszOperation) const;

    const char* m_pszName;
};
