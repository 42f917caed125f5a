/*
 * Encrypts one source file into a newly created target and records the outcome in an optional map
 * of file states. ActionImpl checks the password, creates the target, guards it as a temporary
 * file and hands the work to CipherInto; each failure leaves through Fail.
 */
#include "engine/EncryptAction.h"

#include "foundation/NameLength.h"
#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"

CEncryptAction::CEncryptAction(int nLevel, FileStateMap* pStates)
    : CCipherAction(nLevel, "CEncryptAction"), m_pStates(pStates)
{
}

void CEncryptAction::Fail(ErrorID nCode, const std::string& strMessage)
{
    // The state is noted before Raise, which does not come back.
    if (m_pStates != nullptr)
        (*m_pStates)[m_strSrc] = ACTION_FAILED;
    Raise(m_nLevel, nCode, strMessage);
}

void CEncryptAction::ActionImpl(IProgressHandler* /*pProgress*/)
{
    TRACED_OPERATION("void CEncryptAction::ActionImpl(IProgressHandler *pProgress)");
    ReportStatus("Encrypting file: " + GetFileNamePart(m_strSrc));
    CTempFile temporarySource;
    AdoptTemporarySource(temporarySource);

    // A refused password fails before any file is made.
    const ErrorID nKey = CheckCipherPassword(m_strPass);
    if (nKey != ERR_OK)
        Fail(nKey, "Failed to encrypt file: " + m_strSrc);

    CFileStream target;
    ErrorID nResult = target.Create(m_strDst.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    // The length is looked at only after the creation failed, to give a clearer error than the
    // system's.
    if (nResult != ERR_OK && IsNameTooLong(m_strDst))
        Fail(ErrorFromWin32(ERROR_FILENAME_EXCED_RANGE), "The name is too long for the temporary folder: " + m_strDst);
    if (nResult != ERR_OK)
        Fail(nResult, "Failed to open file: " + m_strDst);
    // The ".enc" file stays only while the script needs it, and a partial one not at all.
    if (m_pContext != nullptr)
        m_pContext->AddTemporaryFile(m_strDst);
    CTempFile partial;
    partial.Adopt(m_strDst);

    std::string strMessage;
    nResult = CipherInto(FILE_CIPHER_ENCRYPT, target, "Failed to encrypt file: ", strMessage);
    if (nResult != ERR_OK)
        Fail(nResult, strMessage);
    // From here on the finished file must outlive this scope, so the guard lets go of it.
    partial.Detach();

    if (m_pStates != nullptr)
        (*m_pStates)[m_strSrc] = ACTION_FINISHED;
}
