#pragma once
// One whole file pushed through the encrypted record format into an open target file: the
// common road of the encrypt and decrypt actions.

#include "foundation/ErrorID.h"
#include "foundation/FileStream.h"

#include <string>

enum FileCipherStage
{
    FILE_CIPHER_KEY,          // the password was refused (empty or longer than 56 bytes)
    FILE_CIPHER_OPEN_SOURCE,  // the source could not be opened
    FILE_CIPHER_TRANSFORM,    // reading, transforming, writing or finishing failed
};

enum FileCipherDirection
{
    FILE_CIPHER_ENCRYPT,
    FILE_CIPHER_DECRYPT,
};

// Checks the password first, so that nothing is read or written under a refused one. On failure
// *pStage tells where; the target then holds a partial result that the caller discards. A copy
// that does not decrypt under the password gives ERR_PASSWORD_MISMATCH.
ErrorID CipherFile(FileCipherDirection direction, const std::string& strPassword, const std::string& strSource,
                   CFileStream& target, FileCipherStage* pStage);

// Whether the password can key the cipher.
ErrorID CheckCipherPassword(const std::string& strPassword);
