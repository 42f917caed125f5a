#include "foundation/ConfigContainer.h"

#include "foundation/Blowfish.h"
#include "foundation/BufferStream.h"
#include "foundation/ConfigKey.h"
#include "foundation/DeflateFilter.h"
#include "foundation/EncryptFilter.h"
#include "foundation/Serialization.h"
#include "foundation/TransformOutStream.h"

#include "tests/support/FailingAllocation.h"

#include "RecordBytes.h"
#include "StreamFakes.h"
#include "tests/support/FolderContents.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace {

// A record of two texts, the second from version 2 on: enough to show what the container does
// with any record.
struct Pair
{
    std::string strFirst = "default1";
    std::string strSecond = "default2";
};

ConfigRecordWriter Writer(const Pair& pair)
{
    return [&pair](ISerialStream64Out* p, int nVersion) {
        ErrorID nResult = WriteString(p, pair.strFirst);
        if (nResult == ERR_OK && nVersion >= 2)
            nResult = WriteString(p, pair.strSecond);
        return nResult;
    };
}

ConfigRecordReader Reader(Pair& pair)
{
    return [&pair](ISerialStream64In* p, int nVersion) {
        ErrorID nResult = ReadString(p, pair.strFirst);
        if (nResult == ERR_OK && nVersion >= 2)
            nResult = ReadString(p, pair.strSecond);
        return nResult;
    };
}

// A container around exactly these payload bytes, made with the program's own chain.
std::string ContainerOf(const std::string& strPayload)
{
    CBufferStream file;
    EXPECT_EQ(ERR_OK, WriteConfigPayload(&file, [&](ISerialStream64Out* p) {
                  return WriteBytes(p, strPayload.data(), (uint32_t)strPayload.size());
              }));
    return StreamBytes(file);
}

ErrorID ReadContainer(const std::string& strBytes, Pair& pair, int* pnVersion = nullptr)
{
    CBufferStream file;
    FillStream(file, strBytes);
    return ReadConfigContainer(&file, Reader(pair), pnVersion);
}

// One deflate stream of the bytes, as each compressing stage writes it.
std::string Deflated(const std::string& strBytes)
{
    CBufferStream out;
    CDeflateFilter deflate;
    {
        CFilterOutStream deflating(&out, &deflate);
        EXPECT_EQ(ERR_OK, WriteBytes(&deflating, strBytes.data(), (uint32_t)strBytes.size()));
        EXPECT_EQ(ERR_OK, deflating.Finish());
    }
    return StreamBytes(out);
}

// A container whose encrypted layer holds exactly these bytes (the inner deflate stream).
std::string EncryptedContainerOf(const std::string& strInner)
{
    CBufferStream file;
    CBlowfish cipher;
    EXPECT_EQ(ERR_OK, cipher.SetKey(GetConfigKey(), CONFIG_KEY_LENGTH));
    {
        CBufferedOutStream buffered(&file, 0x10000);
        CEncryptFilter encrypt(&cipher);
        CFilterOutStream encrypting(&buffered, &encrypt);
        EXPECT_EQ(ERR_OK, WriteBytes(&encrypting, strInner.data(), (uint32_t)strInner.size()));
        EXPECT_EQ(ERR_OK, encrypting.Finish());
        EXPECT_EQ(ERR_OK, buffered.Finish());
    }
    return StreamBytes(file);
}

// A file that cannot take a block because memory ran out.
class CThrowingOutStream : public ISerialStream64Out
{
public:
    ErrorID Write(const void*, Stream64::Size, Stream64::Size*) override { throw std::bad_alloc(); }
};

} // namespace

TEST(ConfigContainer, PayloadIsVersion3AndTheRecordBehindTheCipher)
{
    const Pair pair = {"first", "second"};
    CBufferStream file;
    ASSERT_EQ(ERR_OK, WriteConfigContainer(&file, Writer(pair)));
    const std::string strBytes = StreamBytes(file);
    ASSERT_FALSE(strBytes.empty());
    EXPECT_EQ(0u, strBytes.size() % 8);
    EXPECT_EQ(std::string::npos, strBytes.find("first"));
    // The same payload written by hand gives a container that reads the same.
    EXPECT_EQ(strBytes.size(), ContainerOf(CByteBuilder().Int(3).Str("first").Str("second")).size());

    Pair read;
    int nVersion = 0;
    EXPECT_EQ(ERR_OK, ReadContainer(strBytes, read, &nVersion));
    EXPECT_EQ(3, nVersion);
    EXPECT_EQ("first", read.strFirst);
    EXPECT_EQ("second", read.strSecond);

    // The innermost layer is one record under the built-in key: its length field, at its end,
    // says how much of it is payload.
    CBlowfish cipher;
    ASSERT_EQ(ERR_OK, cipher.SetKey(GetConfigKey(), CONFIG_KEY_LENGTH));
    std::string strRecord = strBytes;
    ASSERT_EQ(ERR_OK, cipher.Decrypt(&strRecord[0], (uint32_t)strRecord.size()));
    const size_t nLength = (unsigned char)strRecord[strRecord.size() - 2] | ((unsigned char)strRecord[strRecord.size() - 1] << 8);
    EXPECT_EQ(strRecord.size(), (nLength + 2 + 7) / 8 * 8);
}

TEST(ConfigContainer, OlderVersionsReadTheirFieldsOnly)
{
    Pair read;
    int nVersion = 0;
    EXPECT_EQ(ERR_OK, ReadContainer(ContainerOf(CByteBuilder().Int(1).Str("one")), read, &nVersion));
    EXPECT_EQ(1, nVersion);
    EXPECT_EQ("one", read.strFirst);
    EXPECT_EQ("default2", read.strSecond);
}

TEST(ConfigContainer, DamagedInputIsRefusedWithAClearError)
{
    struct Case
    {
        const char* pszName;
        std::string strFile;
        ErrorID nExpected;
    };
    const std::string strGood = ContainerOf(CByteBuilder().Int(3).Str("first").Str("second"));
    // The same container under another key (ECB works block by block, records included).
    std::string strOtherKey = strGood;
    {
        CBlowfish cipher;
        ASSERT_EQ(ERR_OK, cipher.SetKey(GetConfigKey(), CONFIG_KEY_LENGTH));
        ASSERT_EQ(ERR_OK, cipher.Decrypt(&strOtherKey[0], (uint32_t)strOtherKey.size()));
        ASSERT_EQ(ERR_OK, cipher.SetKey("wrong k", 7));
        ASSERT_EQ(ERR_OK, cipher.Encrypt(&strOtherKey[0], (uint32_t)strOtherKey.size()));
    }
    const Case cases[] = {
        {"version 4", ContainerOf(CByteBuilder().Int(4).Str("first").Str("second")), ERR_NOT_SUPPORTED_DATA},
        {"version max", ContainerOf(CByteBuilder().Int(0x7FFFFFFF).Str("x")), ERR_NOT_SUPPORTED_DATA},
        {"version 0", ContainerOf(CByteBuilder().Int(0)), ERR_NOT_SUPPORTED_DATA},
        {"version -1", ContainerOf(CByteBuilder().Int(-1).Str("x")), ERR_NOT_SUPPORTED_DATA},
        {"version min", ContainerOf(CByteBuilder().Int((int32_t)0x80000000)), ERR_NOT_SUPPORTED_DATA},
        {"empty payload", ContainerOf(""), ERR_SHORT_TRANSFER},
        {"record cut", ContainerOf(CByteBuilder().Int(3).Str("first").Int(6).Bytes("sec")), ERR_SHORT_TRANSFER},
        {"record missing", ContainerOf(CByteBuilder().Int(3)), ERR_SHORT_TRANSFER},
        {"huge text length", ContainerOf(CByteBuilder().Int(3).Int(0x7FFFFFFF).Bytes("abc")), ERR_SHORT_TRANSFER},
        {"text longer than its data", ContainerOf(CByteBuilder().Int(3).Int(0x100000).Bytes("abc")), ERR_SHORT_TRANSFER},
        {"empty file", "", ERR_SHORT_TRANSFER},
        {"not a container", std::string(64, 'x'), ERR_INVALID_ARG},
        {"other key", strOtherKey, ERR_INVALID_ARG},
    };
    for (const Case& c : cases)
    {
        Pair read;
        const ErrorID nResult = ReadContainer(c.strFile, read);
        if (std::string(c.pszName) == "other key" || std::string(c.pszName) == "not a container")
            EXPECT_NE(ERR_OK, nResult) << c.pszName;   // the cipher or the inflate stage notices
        else
            EXPECT_EQ(c.nExpected, nResult) << c.pszName;
    }

    // A file cut at a length that is not a multiple of 8 fails at its last record.
    for (size_t nLength : {strGood.size() - 1, strGood.size() - 3, (size_t)7, (size_t)13})
    {
        Pair read;
        EXPECT_EQ(ERR_INVALID_ARG, ReadContainer(strGood.substr(0, nLength), read)) << nLength;
    }
}

TEST(ConfigContainer, WriterReportsFailuresOfTheFileAndOfTheRecord)
{
    const Pair pair = {"first", "second"};
    // The whole container is one small block: the file sees it only while the chain finishes.
    CRecordingOutStream failing;
    failing.nFailAt = 1;
    EXPECT_EQ(failing.nFailWith, WriteConfigContainer(&failing, Writer(pair)));
    // A file that takes a few bytes per call still receives all of them.
    CRecordingOutStream dribble;
    dribble.nAcceptLimit = 5;
    EXPECT_EQ(ERR_OK, WriteConfigContainer(&dribble, Writer(pair)));
    Pair read;
    EXPECT_EQ(ERR_OK, ReadContainer(dribble.All(), read));
    EXPECT_EQ("second", read.strSecond);

    CBufferStream file;
    EXPECT_EQ(ERR_NOT_SUPPORTED_DATA, WriteConfigContainer(&file, [](ISerialStream64Out*, int) -> ErrorID {
                  throw std::runtime_error("record failed");
              }));
    EXPECT_EQ((ErrorID)0x80070070, WriteConfigContainer(&file, [](ISerialStream64Out*, int) { return (ErrorID)0x80070070; }));
}

TEST(ConfigContainer, FileIsReplacedOnlyByACompleteWrite)
{
    CTestTempFolder folder("container");
    const std::string strPath = folder / "backup.vkd";
    const Pair first = {"first", "second"};
    ASSERT_EQ(ERR_OK, SaveConfigContainerFile(strPath, Writer(first)));
    const std::string strSaved = CTestTempFolder::ReadFile(strPath);

    // A record that fails halfway leaves the old file exactly as it was, and no stray file.
    EXPECT_EQ((ErrorID)0x80070070, SaveConfigContainerFile(strPath, [](ISerialStream64Out* p, int) {
                  WriteString(p, "partial");
                  return (ErrorID)0x80070070;
              }));
    EXPECT_EQ(strSaved, CTestTempFolder::ReadFile(strPath));
    EXPECT_EQ(1, CountFiles(folder.Path()));

    Pair read;
    EXPECT_EQ(ERR_OK, LoadConfigContainerFile(strPath, Reader(read)));
    EXPECT_EQ("second", read.strSecond);

    // A folder that does not exist: the error, nothing written.
    EXPECT_NE(ERR_OK, SaveConfigContainerFile(folder / "missing\\backup.vkd", Writer(first)));
    EXPECT_EQ(ERR_FILE_NOT_FOUND, LoadConfigContainerFile(folder / "nothing.vkd", Reader(read)));
}

// zlib's own check values are the last line against a damaged file that still decrypts: without
// them a changed byte can load as a different, plausible record.
TEST(ConfigContainer, DamagedCompressedStreamsFailTheRead)
{
    const std::string strPayload = std::string(CByteBuilder().Int(3).Str("first").Str("secret"));
    const std::string strOuter = Deflated(strPayload);
    ASSERT_GT(strOuter.size(), 4u);
    auto changeCheck = [](std::string strStream) {
        strStream[strStream.size() - 1] ^= 0x01;
        return strStream;
    };
    auto cutCheck = [](const std::string& strStream) { return strStream.substr(0, strStream.size() - 4); };

    struct Case
    {
        const char* pszName;
        std::string strFile;
    };
    const Case cases[] = {
        {"outer check value changed", EncryptedContainerOf(Deflated(changeCheck(strOuter)))},
        {"outer stream cut before its end", EncryptedContainerOf(Deflated(cutCheck(strOuter)))},
        {"inner check value changed", EncryptedContainerOf(changeCheck(Deflated(strOuter)))},
        {"inner stream cut before its end", EncryptedContainerOf(cutCheck(Deflated(strOuter)))},
    };
    Pair good;
    ASSERT_EQ(ERR_OK, ReadContainer(EncryptedContainerOf(Deflated(strOuter)), good));
    ASSERT_EQ("secret", good.strSecond);
    for (const Case& c : cases)
    {
        Pair read;
        EXPECT_EQ(ERR_INVALID_DATA, ReadContainer(c.strFile, read)) << c.pszName;
    }
}

// Settings files come from outside (a restore downloads one): a few hundred bytes must not make
// the reader spend gigabytes or minutes, while real configurations keep loading.
TEST(ConfigContainer, ExpansionBeyondTheCeilingIsRefused)
{
    struct Case
    {
        const char* pszName;
        uint32_t nZeros;
        ErrorID nExpected;
    };
    const Case cases[] = {
        {"8 MB of zeros", 8u << 20, ERR_OK},
        {"24 MB of zeros", 24u << 20, ERR_INVALID_DATA},
    };
    for (const Case& c : cases)
    {
        const std::string strFile = ContainerOf(std::string(CByteBuilder().Int(3).Str("first").Str("second")) + std::string(c.nZeros, '\0'));
        ASSERT_LT(strFile.size(), 64u * 1024) << c.pszName;
        Pair read;
        EXPECT_EQ(c.nExpected, ReadContainer(strFile, read)) << c.pszName << ", file of " << strFile.size() << " bytes";
    }
}

TEST(ConfigContainer, CountsTheInputCannotHoldAreRefusedBeforeAnyItem)
{
    struct Case
    {
        const char* pszName;
        std::string strPayload;
        bool bMap;
    };
    std::string strThousandEmptyTexts;
    for (int i = 0; i < 1000; ++i)
        strThousandEmptyTexts += std::string(CByteBuilder().Int(0));
    const Case cases[] = {
        {"list of 0xFFFFFFFF texts", std::string(CByteBuilder().Int(3).Int(-1)) + strThousandEmptyTexts, false},
        {"list of 0x10000000 texts", std::string(CByteBuilder().Int(3).Int(0x10000000)) + strThousandEmptyTexts, false},
        {"map of 0x80000000 texts", std::string(CByteBuilder().Int(3).Int((int32_t)0x80000000)) + strThousandEmptyTexts, true},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> items;
        std::map<std::string, std::string> entries;
        CBufferStream file;
        FillStream(file, ContainerOf(c.strPayload));
        const ErrorID nResult = ReadConfigContainer(&file, [&](ISerialStream64In* p, int) {
            auto readText = [](ISerialStream64In* pIn, std::string& strText) { return ReadString(pIn, strText); };
            return c.bMap ? ReadMap(p, entries, readText, readText) : ReadList(p, items, readText);
        });
        EXPECT_EQ(ERR_SHORT_TRANSFER, nResult) << c.pszName;
        EXPECT_TRUE(items.empty()) << c.pszName << ": " << items.size() << " items read";
        EXPECT_TRUE(entries.empty()) << c.pszName << ": " << entries.size() << " entries read";
    }
}

// Finishing a chain allocates; a failure there is an error result, not an exception that
// escapes (or meets a second one in a destructor), and leaves no file behind.
TEST(ConfigContainer, AllocationFailuresWhileFinishingBecomeAnError)
{
    const ErrorID OUT_OF_MEMORY = ErrorFromWin32(ERROR_OUTOFMEMORY);
    const Pair pair = {"first", "second"};
    CThrowingOutStream throwing;
    ErrorID nResult = ERR_OK;
    EXPECT_NO_THROW(nResult = WriteConfigContainer(&throwing, Writer(pair)));
    EXPECT_EQ(OUT_OF_MEMORY, nResult);

    CTestTempFolder folder("containeralloc");
    const std::string strPath = folder / "backup.vkd";
    ASSERT_EQ(ERR_OK, SaveConfigContainerFile(strPath, Writer(pair)));
    const std::string strSaved = CTestTempFolder::ReadFile(strPath);
    for (bool bRepeat : {false, true})
    {
        long nFailed = 0;
        nResult = ERR_OK;
        try
        {
            nResult = SaveConfigContainerFile(strPath, [&](ISerialStream64Out* p, int nVersion) {
                ErrorID nWritten = Writer(pair)(p, nVersion);
                FailingAllocation::Arm(0, bRepeat);
                return nWritten;
            });
        }
        catch (...)
        {
            nResult = ERR_UNEXPECTED;
        }
        nFailed = FailingAllocation::g_nFailed.load();
        FailingAllocation::Disarm();
        ASSERT_NE(ERR_UNEXPECTED, nResult) << "an exception escaped, repeat " << bRepeat;
        EXPECT_GE(nFailed, 1) << "repeat " << bRepeat;
        EXPECT_EQ(OUT_OF_MEMORY, nResult) << "repeat " << bRepeat;
        EXPECT_EQ(strSaved, CTestTempFolder::ReadFile(strPath));
        EXPECT_EQ(1, CountFiles(folder.Path())) << "repeat " << bRepeat;
    }
}
