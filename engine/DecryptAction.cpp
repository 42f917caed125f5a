/*
 * Decrypts into a temporary file in the folder of m_strDst and puts it in place as the last step.
 * The folder, the password, the temporary file and the decryption come before that, in this order,
 * and each failure goes to Raise. No step tests an earlier result again, so the sequence counts on
 * Raise not returning.
 */
#include "engine/DecryptAction.h"

#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"

CDecryptAction::CDecryptAction(int nLevel) : CCipherAction(nLevel, "CDecryptAction") {}

void CDecryptAction::ActionImpl(IProgressHandler* /*pProgress*/)
{
    TRACED_OPERATION("void CDecryptAction::ActionImpl(IProgressHandler *pProgress)");
    ReportStatus("Decrypting file: " + GetFileNamePart(SubjectOr(m_strSrc)));
    // Declared before plain and target, so it is destroyed after them.
    CTempFile temporarySource;
    AdoptTemporarySource(temporarySource);

    const std::string strFolder = GetFolderPart(m_strDst);
    if (strFolder.empty())
        Raise(m_nLevel, ERR_INVALID_ARG, "Failed to create file in folder: " + m_strDst);
    ErrorID nResult = CreateFolderPath(strFolder);
    if (nResult != ERR_OK)
        Raise(m_nLevel, nResult, "Failed to create folder: " + strFolder);
    // Tested before the temporary file is made, so a refused password creates none.
    nResult = CheckCipherPassword(m_strPass);
    if (nResult != ERR_OK)
        Raise(m_nLevel, nResult, "Failed to decrypt file: " + SubjectOr(m_strSrc));

    CTempFile plain;
    nResult = plain.CreateIn(strFolder, "vkd");
    CFileStream target;
    // The stream is opened only once the temporary name exists; the check below covers both steps.
    if (nResult == ERR_OK)
        nResult = target.Create(plain.GetPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nResult != ERR_OK)
        Raise(m_nLevel, nResult, "Failed to open file: " + SubjectOr(m_strDst));

    std::string strMessage;
    nResult = CipherInto(FILE_CIPHER_DECRYPT, target, "Failed to decrypt file: ", strMessage);
    if (nResult != ERR_OK)
        Raise(m_nLevel, nResult, strMessage);
    nResult = plain.PutInPlace(m_strDst);
    if (nResult != ERR_OK)
        Raise(m_nLevel, nResult, "Failed to open file: " + SubjectOr(m_strDst));
}
