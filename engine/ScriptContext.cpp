// First: the transfer engine brings Winsock, which must come before any windows.h.
#include "transfer/TransferEngine.h"

#include "engine/ScriptContext.h"

#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"

#include <memory>

CTransferEngine* CScriptContext::TakeEngine()
{
    // Reading and clearing the pointer under one lock means that only one of two concurrent
    // callers gets the engine; the other gets null.
    CCritSecLock lock(engineLock);
    CTransferEngine* pTaken = pEngine;
    pEngine = nullptr;
    return pTaken;
}

void CScriptContext::CloseEngine()
{
    // The lock is already released here, so a slow Close holds up nobody waiting for it. The
    // engine is destroyed on leaving the function.
    std::unique_ptr<CTransferEngine> pTaken(TakeEngine());
    if (pTaken)
        pTaken->Close();
}

void CScriptContext::DeleteTemporaryFiles()
{
    for (const std::string& strPath : lstTemporaryFiles)
        DeleteFileForce(strPath);
    lstTemporaryFiles.clear();
}

void CScriptContext::ConfineTo(const std::string& strFolder)
{
    strDestinationFolder = strFolder;
    bConfined = true;
}

bool CScriptContext::IsInDestination(const std::string& strRemotePath) const
{
    // The flag decides, not the folder text: an empty folder given to ConfineTo is still checked.
    return !bConfined || IsPathConfined(strDestinationFolder, strRemotePath);
}
