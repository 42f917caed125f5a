#pragma once
// CZipAction: writes one backup target's files into a zip archive in the temporary folder.

#include "engine/FileStateMap.h"
#include "engine/ScriptAction.h"
#include "model/MaskFilter.h"

#include <string>

// The name of a file inside an archive: relative to the first root folder that holds it, with
// that root's own name in front (nested roots build on each other); the bare file name when
// no root holds it.
std::string GetZipEntryName(const std::string& strPath, const StringList& lstRootFolders);

class CZipAction : public CScriptAction
{
public:
    CZipAction(int nLevel, FileStateMap* pStates);

    void Create(CScriptContext* pContext, const std::string& strTarget, const StringList& lstRootFolders);
    // One file to pack; its size is added to the total.
    void AddFile(const std::string& strSource);
    void ActionImpl(IProgressHandler* pProgress) override;
    // Deletes the archive when a later step of the same target failed.
    void Rollback() override;

private:
    void AddSource(class CZipWriter& writer, const std::string& strSource);

    std::string m_strTarget;
    StringList m_lstSources;
    StringList m_lstRootFolders;   // sorted by their bytes
    FileStateMap* m_pStates;
};
