#pragma once
// CUnitializeAction: ends the connection to the destination; after a backup it first leaves a copy of
// the configuration there, without its secrets.

#include "engine/ScriptAction.h"

#include <functional>
#include <string>

class CBackupItem;

class CUnitializeAction : public CScriptAction
{
public:
    explicit CUnitializeAction(int nLevel) : CScriptAction(nLevel), m_pItem(nullptr), m_bSaveData(false) {}

    // strHomeFolder receives the configuration's copy; it ends with a separator or is empty.
    void Create(CScriptContext* pContext, CBackupItem* pItem, bool bSaveData, const std::string& strHomeFolder);
    // Runs before the copy is written, so that the engine keeps what the copy will say first.
    void KeepRecordsFirst(std::function<void()> keepRecords) { m_keepRecords = std::move(keepRecords); }
    void ActionImpl(IProgressHandler* pProgress) override;

private:
    void UploadConfigurationCopy();

    CBackupItem* m_pItem;
    bool m_bSaveData;
    std::string m_strHomeFolder;
    std::function<void()> m_keepRecords;
};
