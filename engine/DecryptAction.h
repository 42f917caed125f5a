#pragma once
// CDecryptAction: turns a downloaded ".enc" file back into the plain file or archive. The plain
// file is written beside its place under a temporary name and replaces an existing file only
// when the whole file decrypted; a wrong password or a damaged file leaves the old one as it was.

#include "engine/CipherAction.h"

class CDecryptAction : public CCipherAction
{
public:
    explicit CDecryptAction(int nLevel);

    void ActionImpl(IProgressHandler* pProgress) override;
};
