#include "engine/EncryptAction.h"

#include "engine/FileCipher.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/TempFile.h"
#include "foundation/Tracer.h"

CEncryptAction::CEncryptAction(int nLevel, FileStateMap* pStates)
    : CScriptAction(nLevel), m_bDeleteSrc(false), m_pStates(pStates)
{
}

void CEncryptAction::Create(CScriptContext* pContext, const std::string& strSrc, const std::string& strDst,
                            const std::string& strPass, bool bDeleteSrc)
{
    TRACED_OPERATION("void CEncryptAction::Create(CScriptContext* pContext, const std::string& strSrc, const std::string& strDst, const std::string& strPass, bool bDeleteSrc)");
    m_strSrc = strSrc;
    m_strDst = strDst;
    m_strPass = strPass;
    m_bDeleteSrc = bDeleteSrc;
    RegisterProgress(pContext, "CEncryptAction", 0, 102400);
}

void CEncryptAction::Fail(ErrorID nCode, const std::string& strMessage)
{
    if (m_pStates != nullptr)
        (*m_pStates)[m_strSrc] = ACTION_FAILED;
    Raise(m_nLevel, nCode, strMessage);
}

void CEncryptAction::ActionImpl(IProgressHandler* /*pProgress*/)
{
    TRACED_OPERATION("void CEncryptAction::ActionImpl(IProgressHandler *pProgress)");
    ReportStatus("Encrypting file: " + GetFileNamePart(m_strSrc));
    // A source that is a temporary file of ours goes when the action ends, whatever the outcome.
    CTempFile temporarySource;
    if (m_bDeleteSrc)
        temporarySource.Adopt(m_strSrc);

    // A refused password fails before any file is made.
    const ErrorID nKey = CheckCipherPassword(m_strPass);
    if (nKey != ERR_OK)
        Fail(nKey, "Failed to encrypt file: " + m_strSrc);

    CFileStream target;
    ErrorID nResult = target.Create(m_strDst.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nResult != ERR_OK)
        Fail(nResult, "Failed to open file: " + m_strDst);
    // The ".enc" file stays only while the script needs it, and a partial one not at all.
    if (m_pContext != nullptr)
        m_pContext->AddTemporaryFile(m_strDst);
    CTempFile partial;
    partial.Adopt(m_strDst);

    FileCipherStage stage;
    nResult = CipherFile(FILE_CIPHER_ENCRYPT, m_strPass, m_strSrc, target, &stage);
    target.Close();
    if (nResult != ERR_OK)
        Fail(nResult, (stage == FILE_CIPHER_OPEN_SOURCE ? "Failed to open file: " : "Failed to encrypt file: ") + m_strSrc);
    partial.Detach();

    if (m_pStates != nullptr)
        (*m_pStates)[m_strSrc] = ACTION_FINISHED;
}

void CEncryptAction::Rollback()
{
    TRACED_OPERATION("void CEncryptAction::Rollback()");
    DeleteFileForce(m_strDst);
}
