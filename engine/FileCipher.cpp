/*
 * Runs a whole file through Blowfish record encryption or decryption into a target that the caller
 * has opened. CipherFile keys the cipher, opens the source and chains a filter stream to a
 * buffered one; PumpFile feeds that chain, and finishing both streams pushes out what they still
 * hold.
 */
#include "engine/FileCipher.h"

#include "foundation/Blowfish.h"
#include "foundation/Buffer.h"
#include "foundation/EncryptFilter.h"
#include "foundation/TransformOutStream.h"

namespace
{
const uint32_t FILE_CIPHER_UNIT = 0x10000;

ErrorID KeyCipher(CBlowfish& cipher, const std::string& strPassword)
{
    ErrorID nResult = cipher.SetKey(strPassword.data(), (uint32_t)strPassword.size());
    if (nResult == ERR_OK)
        nResult = cipher.SetMode(CIPHER_ECB);
    return nResult;
}

// Keeps the earliest error, so that a later clean-up failure does not hide the cause.
ErrorID FirstError(ErrorID nFirst, ErrorID nNext)
{
    return nFirst != ERR_OK ? nFirst : nNext;
}

// Reads the source in 64 KB units into the writer until a unit comes back short.
ErrorID PumpFile(CFileStream& source, ISerialStream64Out& writer)
{
    CBuffer block;
    block.Alloc(FILE_CIPHER_UNIT);
    char* pBlock = block.GetWritableData();
    for (;;)
    {
        Stream64::Size nRead = 0;
        const ErrorID nReadResult = source.Read(pBlock, FILE_CIPHER_UNIT, &nRead);
        // End of data is no failure here: bytes that came with it are still written below.
        if (nReadResult != ERR_OK && nReadResult != ERR_END_OF_DATA)
            return nReadResult;
        if (nRead != 0)
        {
            Stream64::Size nWritten = 0;
            const ErrorID nWrite = writer.Write(pBlock, nRead, &nWritten);
            if (nWrite != ERR_OK && nWrite != ERR_END_OF_DATA)
                return nWrite;
        }
        // A source of 150000 bytes comes as 65536, 65536 and 18928. One of exactly 131072 needs a
        // third, empty read to end the loop.
        if (nRead < FILE_CIPHER_UNIT)
            return ERR_OK;
    }
}
}

ErrorID CheckCipherPassword(const std::string& strPassword)
{
    CBlowfish cipher;
    return KeyCipher(cipher, strPassword);
}

ErrorID CipherFile(FileCipherDirection direction, const std::string& strPassword, const std::string& strSource,
                   CFileStream& target, FileCipherStage* pStage)
{
    *pStage = FILE_CIPHER_KEY;
    CBlowfish cipher;
    ErrorID nResult = KeyCipher(cipher, strPassword);
    if (nResult != ERR_OK)
        return nResult;

    *pStage = FILE_CIPHER_OPEN_SOURCE;
    CFileStream source;
    // Encrypting tolerates a source that another program holds open for writing; decrypting does
    // not.
    const DWORD dwShare = direction == FILE_CIPHER_ENCRYPT ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
    nResult = source.Create(strSource.c_str(), GENERIC_READ, dwShare, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nResult != ERR_OK)
        return nResult;

    *pStage = FILE_CIPHER_TRANSFORM;
    CEncryptFilter encrypt(&cipher);
    CDecryptFilter decrypt(&cipher);
    IStreamFilter* pFilter = direction == FILE_CIPHER_ENCRYPT ? static_cast<IStreamFilter*>(&encrypt) : &decrypt;
    CBufferedOutStream buffered(&target, FILE_CIPHER_UNIT);
    CFilterOutStream writer(&buffered, pFilter);
    nResult = PumpFile(source, writer);
    source.Close();
    // The last record is written (or opened) only by the final flush.
    nResult = FirstError(nResult, writer.Finish());
    // The filter stream finishes first because its last record lands in this buffer. Both calls
    // run even after a failed pump.
    nResult = FirstError(nResult, buffered.Finish());
    // The format cannot tell a wrong key from damage: a record that does not open says both.
    if (direction == FILE_CIPHER_DECRYPT && nResult == ERR_INVALID_ARG)
        return ERR_PASSWORD_MISMATCH;
    return nResult;
}
