#pragma once
// CBackupAction: the upload of one backup target, a group of local files that go to one remote
// folder. It prepares its own steps from the set's options: pack the files into a temporary
// archive, encrypt the archive or the single file, upload the result, delete the temporary file.
// Temporary files wait in the process's own folder under the names they are stored under.
// When it ends it tells its observer, for every local file, whether that file is now stored and
// under which remote name.

#include "engine/FileStateMap.h"
#include "engine/MainScript.h"
#include "engine/OperationObserver.h"
#include "foundation/BackupConfig.h"
#include "model/MaskFilter.h"

#include <memory>
#include <string>

class CProcessTempFolder;

class CBackupAction : public CMainScript, public IActionObserver
{
public:
    CBackupAction(CScriptContext* pContext, IOperationObserver* pObserver);

    // Checks and keeps the target and builds the steps. ERR_ACTION_ARGUMENTS for no file, and
    // for several files unless the options put them into one archive; the caller then releases
    // the action. nListedSize: the files' size as their folder listing gave it (UINT64_MAX: ask).
    ErrorID Create(CScriptContext* pContext, const CBackupConfig& config, const std::string& strRemoteFolder,
                   const StringList& lstLocalFiles, const StringList& lstRootFolders,
                   uint64_t nListedSize = UINT64_MAX);
    ErrorID PrepareZipAction();
    ErrorID PrepareEncryptAction();
    ErrorID PrepareUploadAction();
    ErrorID PrepareDeleteAction();

    // The end of the upload step, and the end of this action itself.
    void OnActionCompleted(IScriptAction* pAction) override;

    // What the upload sends (the local file, the temporary archive or the encrypted file) and
    // the remote path it gets.
    const std::string& GetArtefactPath() const { return m_strArtefactPath; }
    std::string GetRemotePath() const;

protected:
    ~CBackupAction() override;

private:
    void ReportFiles();
    // The folder of the temporary files, held from the first one until this action goes.
    const std::string& HoldTempFolder();

    int32_t m_nOptions;
    std::string m_strPassword;
    CTimeStampConfig m_timeStamp;
    CScriptContext* m_pScriptContext;
    std::string m_strRemoteFolder;   // "/" between components and at the end
    StringList m_lstLocalFiles;      // "\" between components, none at the end
    StringList m_lstRootFolders;
    std::string m_strArtefactPath;
    uint64_t m_nArtefactSize;
    IOperationObserver* m_pFileObserver;
    FileStateMap m_states;
    std::unique_ptr<CProcessTempFolder> m_pTempFolder;
};
