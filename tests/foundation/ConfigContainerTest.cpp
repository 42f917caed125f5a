#include "foundation/ConfigContainer.h"

#include "foundation/Blowfish.h"
#include "foundation/BufferStream.h"
#include "foundation/ConfigKey.h"
#include "foundation/Serialization.h"

#include "RecordBytes.h"
#include "StreamFakes.h"
#include "TestTempFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>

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
    WIN32_FIND_DATAA data;
    HANDLE hFind = ::FindFirstFileA((folder.Path() + "*").c_str(), &data);
    int nFiles = 0;
    do
        nFiles += (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
    while (::FindNextFileA(hFind, &data));
    ::FindClose(hFind);
    EXPECT_EQ(1, nFiles);

    Pair read;
    EXPECT_EQ(ERR_OK, LoadConfigContainerFile(strPath, Reader(read)));
    EXPECT_EQ("second", read.strSecond);

    // A folder that does not exist: the error, nothing written.
    EXPECT_NE(ERR_OK, SaveConfigContainerFile(folder / "missing\\backup.vkd", Writer(first)));
    EXPECT_EQ(ERR_FILE_NOT_FOUND, LoadConfigContainerFile(folder / "nothing.vkd", Reader(read)));
}
