#include "engine/DecryptAction.h"

#include "engine/FileCipher.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/TempFile.h"
#include "foundation/Tracer.h"

CDecryptAction::CDecryptAction(int nLevel)
    : CScriptAction(nLevel), m_bDeleteSrc(false)
{
}

void CDecryptAction::Create(CScriptContext* pContext, const std::string& strSrc, const std::string& strDst,
                            const std::string& strPass, bool bDeleteSrc)
{
    TRACED_OPERATION("void CDecryptAction::Create(CScriptContext* pContext, const std::string& strSrc, const std::string& strDst, const std::string& strPass, bool bDeleteSrc)");
    m_strSrc = strSrc;
    m_strDst = strDst;
    m_strPass = strPass;
    m_bDeleteSrc = bDeleteSrc;
    RegisterProgress(pContext, "CDecryptAction", 0, 102400);
}

void CDecryptAction::ActionImpl(IProgressHandler* /*pProgress*/)
{
    TRACED_OPERATION("void CDecryptAction::ActionImpl(IProgressHandler *pProgress)");
    ReportStatus("Decrypting file: " + GetFileNamePart(m_strSrc));
    // A source that is a temporary file of ours goes when the action ends, whatever the outcome.
    CTempFile temporarySource;
    if (m_bDeleteSrc)
        temporarySource.Adopt(m_strSrc);

    const std::string strFolder = GetFolderPart(m_strDst);
    if (strFolder.empty())
        Raise(m_nLevel, ERR_INVALID_ARG, "Failed to create file in folder: " + m_strDst);
    ErrorID nResult = CreateFolderPath(strFolder);
    if (nResult != ERR_OK)
        Raise(m_nLevel, nResult, "Failed to create folder: " + strFolder);
    nResult = CheckCipherPassword(m_strPass);
    if (nResult != ERR_OK)
        Raise(m_nLevel, nResult, "Failed to decrypt file: " + m_strSrc);

    CTempFile plain;
    nResult = plain.CreateIn(strFolder, "vkd");
    CFileStream target;
    if (nResult == ERR_OK)
        nResult = target.Create(plain.GetPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nResult != ERR_OK)
        Raise(m_nLevel, nResult, "Failed to open file: " + m_strDst);

    FileCipherStage stage;
    nResult = CipherFile(FILE_CIPHER_DECRYPT, m_strPass, m_strSrc, target, &stage);
    target.Close();
    if (nResult != ERR_OK)
        Raise(m_nLevel, nResult, (stage == FILE_CIPHER_OPEN_SOURCE ? "Failed to open file: " : "Failed to decrypt file: ") + m_strSrc);
    nResult = plain.PutInPlace(m_strDst);
    if (nResult != ERR_OK)
        Raise(m_nLevel, nResult, "Failed to open file: " + m_strDst);

}

void CDecryptAction::Rollback()
{
    TRACED_OPERATION("void CDecryptAction::Rollback()");
    DeleteFileForce(m_strDst);
}
