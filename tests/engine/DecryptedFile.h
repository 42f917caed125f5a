#pragma once
// The plain bytes of a file the engine stored encrypted, read back through the engine's own cipher.

#include "engine/FileCipher.h"
#include "foundation/FileStream.h"
#include "tests/support/FileContents.h"

#include <windows.h>

#include <string>

// A marker that no test file holds when the file does not decrypt under the password.
inline std::string DecryptedFile(const std::string& strPath, const std::string& strPassword)
{
    const std::string strPlain = strPath + ".plain";
    {
        CFileStream target;
        target.Create(strPlain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        FileCipherStage stage;
        if (CipherFile(FILE_CIPHER_DECRYPT, strPassword, strPath, target, &stage) != ERR_OK)
            return "<not decrypted>";
    }
    const std::string strData = ReadWholeFile(strPlain);
    ::DeleteFileA(strPlain.c_str());
    return strData;
}
