#include "foundation/ConfigContainer.h"

#include "foundation/Blowfish.h"
#include "foundation/ConfigKey.h"
#include "foundation/DeflateFilter.h"
#include "foundation/EncryptFilter.h"
#include "foundation/FileStream.h"
#include "foundation/InflateFilter.h"
#include "foundation/PathUtils.h"
#include "foundation/Serialization.h"
#include "foundation/TransformInStream.h"
#include "foundation/TransformOutStream.h"

#include <new>

namespace {

const uint32_t FILE_BLOCK_SIZE = 0x10000;

// What the container may expand to: generous for real configurations (a million file records
// compress far less than this), yet a file of a few hundred bytes cannot make the reader spend
// gigabytes or minutes. Double deflate alone reaches about a million to one.
const uint64_t INFLATE_FLOOR = 16u << 20;
const uint64_t INFLATE_RATIO = 256;
// Input whose size cannot be asked for.
const uint64_t INFLATE_LIMIT_UNKNOWN_SIZE = (uint64_t)1 << 32;

uint64_t InflateLimit(ISerialStream64In* pFile)
{
    ISerialStream64Size* pSized = dynamic_cast<ISerialStream64Size*>(pFile);
    Stream64::Size nSize = 0;
    if (pSized == nullptr || pSized->GetSize(nSize) != ERR_OK)
        return INFLATE_LIMIT_UNKNOWN_SIZE;
    if (nSize > (UINT64_MAX - INFLATE_FLOOR) / INFLATE_RATIO)
        return UINT64_MAX;
    return INFLATE_FLOOR + INFLATE_RATIO * nSize;
}

// The payload as the record reader sees it.
// The chain's stages report the end of their data together with the last bytes they deliver.
// A record that is complete at that point is not short, so only a short count counts as the end.
// It also tells how much the ceiling still allows, so that counts can be checked against it.
class CPayloadInStream : public ISerialStream64In, public ISerialStream64Bounded
{
public:
    CPayloadInStream(ISerialStream64In* pSource, uint64_t nLimit) : m_pSource(pSource), m_nLimit(nLimit), m_nRead(0) {}

    ErrorID Read(void* pBuffer, Stream64::Size nWanted, Stream64::Size* pRead) override
    {
        const ErrorID nResult = m_pSource->Read(pBuffer, nWanted, pRead);
        m_nRead += *pRead;
        if (nResult == ERR_END_OF_DATA && *pRead == nWanted)
            return ERR_OK;
        return nResult;
    }

    Stream64::Size GetRemainingLimit() override { return m_nRead < m_nLimit ? m_nLimit - m_nRead : 0; }

    // Reads what follows the record, so that the stages meet the end of their streams and
    // check them; a record that reads well from damaged data must not count as read.
    ErrorID CheckRest()
    {
        char buffer[4096];
        for (;;)
        {
            Stream64::Size nRead = 0;
            const ErrorID nResult = m_pSource->Read(buffer, sizeof(buffer), &nRead);
            if (nResult == ERR_END_OF_DATA)
                return ERR_OK;
            if (nResult != ERR_OK)
                return nResult;
            if (nRead == 0)
                return ERR_OK;
        }
    }

private:
    ISerialStream64In* m_pSource;
    uint64_t m_nLimit;
    uint64_t m_nRead;
};

// The error result of the exception being handled.
ErrorID CurrentExceptionResult()
{
    try
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        return ErrorFromWin32(ERROR_OUTOFMEMORY);
    }
    catch (...)
    {
        return ERR_NOT_SUPPORTED_DATA;
    }
}

ErrorID KeyCipher(CBlowfish& cipher)
{
    ErrorID nResult = cipher.SetKey(GetConfigKey(), CONFIG_KEY_LENGTH);
    if (nResult == ERR_OK)
        nResult = cipher.SetMode(CIPHER_ECB);
    return nResult;
}

ErrorID FirstError(ErrorID nFirst, ErrorID nNext)
{
    return nFirst != ERR_OK ? nFirst : nNext;
}

// A name in the same folder, so the final move stays on one volume and replaces in one step.
// The file exists once this succeeds.
bool MakeSiblingTempFile(const std::string& strPath, char (&szTemp)[MAX_PATH])
{
    const std::string strFolder = GetFolderPart(strPath);
    return ::GetTempFileNameA(strFolder.empty() ? "." : strFolder.c_str(), "vkc", 0, szTemp) != 0;
}

ErrorID WriteContainerFile(const char* pszPath, const ConfigRecordWriter& writeRecord)
{
    CFileStream file;
    ErrorID nResult = file.Create(pszPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nResult == ERR_OK)
        nResult = WriteConfigContainer(&file, writeRecord);
    if (nResult == ERR_OK && !::FlushFileBuffers(file.GetHandle()))
        nResult = LastErrorID();
    return nResult;
}

} // namespace

ErrorID WriteConfigPayload(ISerialStream64Out* pFile, const std::function<ErrorID(ISerialStream64Out* pOut)>& writePayload)
{
    if (pFile == nullptr)
        return ERR_NOT_OPEN;
    try
    {
        CBlowfish cipher;
        ErrorID nKeyResult = KeyCipher(cipher);
        if (nKeyResult != ERR_OK)
            return nKeyResult;

        CBufferedOutStream buffered(pFile, FILE_BLOCK_SIZE);
        CEncryptFilter encrypt(&cipher);
        CFilterOutStream encrypting(&buffered, &encrypt);
        CDeflateFilter innerDeflate;
        CFilterOutStream inner(&encrypting, &innerDeflate);
        CDeflateFilter outerDeflate;
        CFilterOutStream outer(&inner, &outerDeflate);

        ErrorID nResult;
        try
        {
            nResult = writePayload(&outer);
        }
        catch (...)
        {
            nResult = ERR_NOT_SUPPORTED_DATA;
        }
        // Most of the data reaches the file only now: each stage's finish must be seen.
        nResult = FirstError(nResult, outer.Finish());
        nResult = FirstError(nResult, inner.Finish());
        nResult = FirstError(nResult, encrypting.Finish());
        nResult = FirstError(nResult, buffered.Finish());
        return nResult;
    }
    catch (...)
    {
        // Finishing allocates too; nothing of a chain that failed halfway reaches the caller.
        return CurrentExceptionResult();
    }
}

ErrorID WriteConfigContainer(ISerialStream64Out* pFile, const ConfigRecordWriter& writeRecord)
{
    return WriteConfigPayload(pFile, [&writeRecord](ISerialStream64Out* pOut) {
        ErrorID nResult = WriteInt(pOut, SERIAL_VERSION);
        if (nResult == ERR_OK)
            nResult = writeRecord(pOut, SERIAL_VERSION);
        return nResult;
    });
}

ErrorID ReadConfigContainer(ISerialStream64In* pFile, const ConfigRecordReader& readRecord, int* pnVersion)
{
    if (pFile == nullptr)
        return ERR_NOT_OPEN;
    try
    {
        CBlowfish cipher;
        ErrorID nResult = KeyCipher(cipher);
        if (nResult != ERR_OK)
            return nResult;

        // The file is outside input: both stages check zlib's check values and stop at the ceiling.
        const uint64_t nLimit = InflateLimit(pFile);
        CBufferedInStream buffered(pFile, FILE_BLOCK_SIZE);
        CDecryptFilter decrypt(&cipher);
        CFilterInStream decrypting(&buffered, &decrypt);
        CInflateFilter innerInflate;
        innerInflate.SetStrict(true);
        innerInflate.SetOutputLimit(nLimit);
        CFilterInStream inner(&decrypting, &innerInflate);
        CInflateFilter outerInflate;
        outerInflate.SetStrict(true);
        outerInflate.SetOutputLimit(nLimit);
        CFilterInStream outer(&inner, &outerInflate);
        CPayloadInStream payload(&outer, nLimit);

        int32_t nVersion = 0;
        nResult = ReadInt(&payload, nVersion);
        if (nResult != ERR_OK)
            return nResult;
        if (pnVersion)
            *pnVersion = nVersion;
        // Version 0 and below carry no record; reading nothing must not pass for a good file.
        if (nVersion > SERIAL_MAX_VERSION || nVersion <= 0)
            return ERR_NOT_SUPPORTED_DATA;
        nResult = readRecord(&payload, nVersion);
        if (nResult == ERR_OK)
            nResult = payload.CheckRest();
        return nResult;
    }
    catch (...)
    {
        return CurrentExceptionResult();
    }
}

ErrorID SaveConfigContainerFile(const std::string& strPath, const ConfigRecordWriter& writeRecord)
{
    char szTemp[MAX_PATH] = "";
    ErrorID nResult;
    try
    {
        if (!MakeSiblingTempFile(strPath, szTemp))
            return LastErrorID();
        nResult = WriteContainerFile(szTemp, writeRecord);
        if (nResult == ERR_OK &&
            !::MoveFileExA(szTemp, strPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            nResult = LastErrorID();
    }
    catch (...)
    {
        nResult = CurrentExceptionResult();
    }
    if (nResult != ERR_OK && szTemp[0] != '\0')
        ::DeleteFileA(szTemp);
    return nResult;
}

ErrorID LoadConfigContainerFile(const std::string& strPath, const ConfigRecordReader& readRecord, int* pnVersion)
{
    CFileStream file;
    const ErrorID nResult =
        file.Create(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nResult != ERR_OK)
        return nResult;
    return ReadConfigContainer(&file, readRecord, pnVersion);
}
