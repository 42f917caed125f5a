#pragma once
// CUnzipAction: extracts chosen entries of a downloaded archive into their target folders. An
// entry that cannot be extracted whole does not stop the others; its file is recorded failed in
// the owner's file states, so that nothing later counts the old file in its place as restored.

#include "engine/FileStateMap.h"
#include "engine/ScriptAction.h"

#include <list>
#include <string>
#include <utility>

class CUnzipAction : public CScriptAction
{
public:
    // pStates, when given, receives each restored file's outcome.
    explicit CUnzipAction(int nLevel, FileStateMap* pStates = nullptr);

    void Create(CScriptContext* pContext, const std::string& strSource);
    // One entry (a bare file name is also found inside folders) and the folder it goes to;
    // strRestoredFile, when given, is the file it becomes: the key of its outcome and its name in
    // the log.
    // nSize, the entry's size once extracted, is what the step counts in the operation's
    // progress (the reader counts the bytes it writes).
    void AddFile(const std::string& strEntry, const std::string& strTargetFolder,
                 const std::string& strRestoredFile = std::string(), uint64_t nSize = 0);
    void ActionImpl(IProgressHandler* pProgress) override;

private:
    struct Entry
    {
        std::string strName;
        std::string strTargetFolder;
        std::string strRestoredFile;
    };

    std::string m_strSource;
    std::list<Entry> m_lstEntries;
    FileStateMap* m_pStates;
    uint64_t m_nExtractedSize = 0;
};
