#pragma once
// CFileTimeAction: the last step of restoring one file: the file gets back the time that its
// record kept, as its creation, last-access and last-write time.

#include "engine/FileStateMap.h"
#include "engine/ScriptAction.h"
#include "foundation/WinFileTime.h"

#include <string>

class CFileTimeAction : public CScriptAction
{
public:
    CFileTimeAction() : CScriptAction(ACTION_LEVEL_LOW), m_pStates(nullptr) {}

    // strTarget is the restored file, strOriginalLocation the local path of its record.
    void Create(CScriptContext* pContext, const std::string& strTarget, const std::string& strOriginalLocation,
                const WinFileTime& newTime);
    // The file states of the step that writes the file: a file recorded failed there was not
    // restored, even when an older file stands in its place.
    void RequireRestored(const FileStateMap* pStates) { m_pStates = pStates; }
    // Fails when the restored file is not there or was not restored.
    void ActionImpl(IProgressHandler* pProgress) override;

    const std::string& GetTarget() const { return m_strTarget; }
    const std::string& GetOriginalLocation() const { return m_strOriginalLocation; }

protected:
    ~CFileTimeAction() override {}

private:
    std::string m_strTarget;
    std::string m_strOriginalLocation;
    WinFileTime m_newTime;
    const FileStateMap* m_pStates;
};
