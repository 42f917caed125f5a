#pragma once
// CEncryptAction: turns one local file (a single file or a temporary archive) into an ".enc" file
// of encrypted records under the user's password.

#include "engine/CipherAction.h"
#include "engine/FileStateMap.h"

class CEncryptAction : public CCipherAction
{
public:
    CEncryptAction(int nLevel, FileStateMap* pStates);

    void ActionImpl(IProgressHandler* pProgress) override;

private:
    [[noreturn]] void Fail(ErrorID nCode, const std::string& strMessage);

    FileStateMap* m_pStates;
};
