/*
 * Holds the steps that a concrete cipher action builds its run from. Create stores the paths and
 * password and registers the progress item; the action then adopts a temporary source, ciphers
 * into a target it opened, and Rollback removes that target.
 */
#include "engine/CipherAction.h"

#include "foundation/FileUtils.h"
#include "foundation/Tracer.h"

namespace
{
// The entry and exit check points of an operation whose signature is known only at run time.
class CNamedOperationScope
{
public:
    // The exit text is built up front as an own copy, since the signature passed in may be a
    // temporary.
    explicit CNamedOperationScope(const std::string& strSignature) : m_strExit("< " + strSignature)
    {
        CheckPoint(("> " + strSignature).c_str());
    }
    ~CNamedOperationScope() { CheckPoint(m_strExit.c_str()); }

    CNamedOperationScope(const CNamedOperationScope&) = delete;
    CNamedOperationScope& operator=(const CNamedOperationScope&) = delete;

private:
    std::string m_strExit;
};
} // namespace

// Only the pointer is kept, so the name must outlive the action, as a string literal does.
CCipherAction::CCipherAction(int nLevel, const char* pszName)
    : CScriptAction(nLevel), m_bDeleteSrc(false), m_pszName(pszName)
{
}

std::string CCipherAction::Signature(const char* pszOperation) const
{
    return std::string("void ") + m_pszName + "::" + pszOperation;
}

void CCipherAction::Create(CScriptContext* pContext, const std::string& strSrc, const std::string& strDst,
                           const std::string& strPass, bool bDeleteSrc, uint64_t nExpectedSize)
{
    CNamedOperationScope scope(Signature("Create(CScriptContext* pContext, const std::string& strSrc, const std::string& strDst, const std::string& strPass, bool bDeleteSrc)"));
    m_strSrc = strSrc;
    m_strDst = strDst;
    m_strPass = strPass;
    m_bDeleteSrc = bDeleteSrc;
    RegisterProgress(pContext, m_pszName, nExpectedSize, 102400);
}

void CCipherAction::Rollback()
{
    CNamedOperationScope scope(Signature("Rollback()"));
    DeleteFileForce(m_strDst);
}

void CCipherAction::AdoptTemporarySource(CTempFile& source) const
{
    // Without the flag the source is not adopted and stays where it is.
    if (m_bDeleteSrc)
        source.Adopt(m_strSrc);
}

ErrorID CCipherAction::CipherInto(FileCipherDirection direction, CFileStream& target, const char* pszFailure,
                                  std::string& strMessage)
{
    FileCipherStage stage;
    const ErrorID nResult = CipherFile(direction, m_strPass, m_strSrc, target, &stage);
    // Closed before the result is looked at, so a failure does not leave it open.
    target.Close();
    if (nResult != ERR_OK)
        strMessage = (stage == FILE_CIPHER_OPEN_SOURCE ? "Failed to open file: " : pszFailure) + SubjectOr(m_strSrc);
    return nResult;
}
