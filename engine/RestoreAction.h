#pragma once
// CRestoreAction: brings back the chosen files of one remote file: a plain copy of one file, an
// encrypted copy of one file, or an archive (encrypted or not) that holds one or more of them.
// Its children download, decrypt and unpack, then give every restored file its recorded time;
// each file's outcome goes to the file observer when its file-time step ends.
//
// Every restored file is written where the restore planning put it: the target folder of its
// pair followed by the record's name, which must be a plain file name. Data is written under
// temporary names and replaces an existing file only when complete (the download, decrypt and
// unzip steps see to that), so a wrong password or a damaged copy never spoils a good file.

#include "engine/FileStateMap.h"
#include "engine/MainScript.h"
#include "engine/OperationObserver.h"
#include "engine/RestoreTargetList.h"
#include "foundation/BackupConfig.h"
#include "foundation/FileInfo.h"
#include "model/MaskFilter.h"

#include <list>
#include <string>
#include <utility>

// A file to restore: a copy of its record, and the folder (ending with "\") it is restored into.
typedef FileInfoPairList::value_type FileInfoPair;

// True for a name that can only stand for a file inside the folder it is joined to: not empty,
// not "." or "..", without a separator or a drive/stream colon, and no device name.
bool IsPlainFileName(const std::string& strName);

// The plain archive that a downloaded ".enc" archive decrypts into: the path in lower case
// without its trailing ".enc"; without one the path itself (which then cannot be decrypted).
std::string GetDecryptedArchivePath(const std::string& strDownloaded);

class CFileTimeAction;

class CRestoreAction : public CMainScript, public IActionObserver
{
public:
    CRestoreAction(CScriptContext* pContext, IOperationObserver* pObserver);

    // ERR_INVALID_ARG for an empty list, for several files without a folder or set archive, and
    // for a record name that is not a plain file name. strTimeStamp has no effect.
    ErrorID Create(CScriptContext* pContext, const CBackupConfig& config, const std::string& strRemoteFile,
                   uint64_t nRemoteFileSize, const FileInfoPairList& lstLocalFiles, const StringList& lstRootFolders,
                   const std::string& strTimeStamp);

    // A file-time child ended: its file is reported restored or failed.
    void OnActionCompleted(IScriptAction* pAction) override;

    const std::string& GetRemoteFile() const { return m_strRemoteFile; }

protected:
    ~CRestoreAction() override {}

private:
    CScriptAction* AddDownload(const std::string& strTarget);
    CFileTimeAction* AddFileTime(const FileInfoPair& pair, const std::string& strTarget);

    IOperationObserver* m_pFileObserver;
    std::string m_strRemoteFile;
    uint64_t m_nRemoteFileSize;
    StringList m_lstRootFolders;
    FileStateMap m_states;   // written by the download and unzip children
};
