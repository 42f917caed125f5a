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

namespace {

const uint32_t FILE_BLOCK_SIZE = 0x10000;

// The chain's stages report the end of their data together with the last bytes they deliver.
// A record that is complete at that point is not short, so only a short count counts as the end.
class CWholeFieldInStream : public ISerialStream64In
{
public:
    explicit CWholeFieldInStream(ISerialStream64In* pSource) : m_pSource(pSource) {}

    ErrorID Read(void* pBuffer, Stream64::Size nWanted, Stream64::Size* pRead) override
    {
        const ErrorID nResult = m_pSource->Read(pBuffer, nWanted, pRead);
        if (nResult == ERR_END_OF_DATA && *pRead == nWanted)
            return ERR_OK;
        return nResult;
    }

private:
    ISerialStream64In* m_pSource;
};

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
std::string MakeSiblingTempPath(const std::string& strPath)
{
    const std::string strFolder = GetFolderPart(strPath);
    char szTemp[MAX_PATH] = "";
    if (!::GetTempFileNameA(strFolder.empty() ? "." : strFolder.c_str(), "vkc", 0, szTemp))
        return std::string();
    return szTemp;
}

} // namespace

ErrorID WriteConfigPayload(ISerialStream64Out* pFile, const std::function<ErrorID(ISerialStream64Out* pOut)>& writePayload)
{
    if (pFile == nullptr)
        return ERR_NOT_OPEN;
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
    CBlowfish cipher;
    ErrorID nResult = KeyCipher(cipher);
    if (nResult != ERR_OK)
        return nResult;

    CBufferedInStream buffered(pFile, FILE_BLOCK_SIZE);
    CDecryptFilter decrypt(&cipher);
    CFilterInStream decrypting(&buffered, &decrypt);
    CInflateFilter innerInflate;
    CFilterInStream inner(&decrypting, &innerInflate);
    CInflateFilter outerInflate;
    CFilterInStream outer(&inner, &outerInflate);
    CWholeFieldInStream payload(&outer);

    int32_t nVersion = 0;
    nResult = ReadInt(&payload, nVersion);
    if (nResult != ERR_OK)
        return nResult;
    if (pnVersion)
        *pnVersion = nVersion;
    // Version 0 and below carry no record; reading nothing must not pass for a good file.
    if (nVersion > SERIAL_MAX_VERSION || nVersion <= 0)
        return ERR_NOT_SUPPORTED_DATA;
    return readRecord(&payload, nVersion);
}

ErrorID SaveConfigContainerFile(const std::string& strPath, const ConfigRecordWriter& writeRecord)
{
    const std::string strTemp = MakeSiblingTempPath(strPath);
    if (strTemp.empty())
        return LastErrorID();
    ErrorID nResult;
    {
        CFileStream file;
        nResult = file.Create(strTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (nResult == ERR_OK)
            nResult = WriteConfigContainer(&file, writeRecord);
        if (nResult == ERR_OK && !::FlushFileBuffers(file.GetHandle()))
            nResult = LastErrorID();
    }
    if (nResult == ERR_OK &&
        !::MoveFileExA(strTemp.c_str(), strPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        nResult = LastErrorID();
    if (nResult != ERR_OK)
        ::DeleteFileA(strTemp.c_str());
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
