// The container chain of the settings file: a record compressed twice, then encrypted into
// records, through a real file.
#include "foundation/Blowfish.h"
#include "foundation/DeflateFilter.h"
#include "foundation/EncryptFilter.h"
#include "foundation/FileStream.h"
#include "foundation/InflateFilter.h"
#include "foundation/Serialization.h"
#include "foundation/TransformInStream.h"
#include "foundation/TransformOutStream.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Seven characters, the length given to each SetKey call here, so the closing zero byte is not
// part of the key.
const char g_szKey[] = "chain k";

// The same length and seed give the same bytes, so a failure can be repeated. The bytes run from 1
// to 255.
std::string Noise(size_t n, unsigned nSeed)
{
    std::mt19937 random(nSeed);
    std::string s(n, '\0');
    for (char& c : s)
        c = (char)(1 + random() % 255);   // texts end at a zero byte
    return s;
}

// Compressible data: about one step in three adds a random letter, the others a 44-character path.
// The last step can overshoot n, so the result is cut back to exactly n.
std::string MixedText(size_t n, unsigned nSeed)
{
    std::mt19937 random(nSeed);
    std::string s;
    while (s.size() < n)
    {
        if (random() % 3 == 0)
            s += (char)('a' + random() % 26);
        else
            s += "C:\\Documents and Settings\\user\\My Documents\\";
    }
    s.resize(n);
    return s;
}

// Writes the version and the texts through the whole chain; returns the first failure of the
// writes and the finishing, outermost stage first.
ErrorID WriteContainer(ISerialStream64Out* pFile, const std::vector<std::string>& texts)
{
    // Each stage takes the address of the one it feeds, so the stages are built from the file
    // upwards. Data runs the other way: outer deflate, inner deflate, encryption, 64 KB buffer,
    // file. Being declared last, the outer stage is also destroyed first.
    CBufferedOutStream buffered(pFile, 0x10000);
    CBlowfish cipher;
    ErrorID nResult = cipher.SetKey(g_szKey, 7);
    CEncryptFilter encrypt(&cipher);
    CFilterOutStream encrypting(&buffered, &encrypt);
    CDeflateFilter innerDeflate, outerDeflate;
    CFilterOutStream inner(&encrypting, &innerDeflate);
    CFilterOutStream outer(&inner, &outerDeflate);

    // A key that was refused skips all the writes, but the stages below are still finished.
    if (nResult == ERR_OK)
        nResult = WriteInt(&outer, SERIAL_VERSION);
    for (size_t i = 0; nResult == ERR_OK && i < texts.size(); ++i)
        nResult = WriteString(&outer, texts[i]);
    // Finishing a stage can push the bytes it still holds into the next one, so that one must
    // still be open. Going from the buffer up would leave the compressed tails nowhere to go. The
    // loop goes on after a failure, and a later result never replaces the first error.
    for (CBufferedOutStream* pStage : {(CBufferedOutStream*)&outer, (CBufferedOutStream*)&inner,
                                       (CBufferedOutStream*)&encrypting, &buffered})
    {
        const ErrorID nFinish = pStage->Finish();
        if (nResult == ERR_OK)
            nResult = nFinish;
    }
    return nResult;
}

// Mirrors WriteContainer from the file upwards: buffer, decryption, then two inflaters, the first
// undoing the inner compression. The container stores no count of texts, so the caller has to know
// nCount.
ErrorID ReadContainer(ISerialStream64In* pFile, int32_t& nVersion, std::vector<std::string>& texts, size_t nCount)
{
    CBufferedInStream buffered(pFile, 0x10000);
    CBlowfish cipher;
    cipher.SetKey(g_szKey, 7);
    CDecryptFilter decrypt(&cipher);
    CFilterInStream decrypting(&buffered, &decrypt);
    CInflateFilter firstInflate, secondInflate;
    CFilterInStream first(&decrypting, &firstInflate);
    CFilterInStream second(&first, &secondInflate);

    ErrorID nResult = ReadInt(&second, nVersion);
    // Old contents are dropped first, so after a failure the texts that were not reached are empty
    // instead of left over from an earlier read.
    texts.assign(nCount, std::string());
    for (size_t i = 0; nResult == ERR_OK && i < nCount; ++i)
        nResult = ReadString(&second, texts[i]);
    return nResult;
}

class StreamChain : public ::testing::Test
{
protected:
    StreamChain() : m_folder("chain") {}

    // CREATE_ALWAYS replaces the previous container, so one test can call this repeatedly under
    // the same name. Failures are recorded without stopping, and the path is returned in any case.
    std::string WriteFile(const std::vector<std::string>& texts)
    {
        const std::string strPath = m_folder / "backup.vkd";
        CFileStream file;
        EXPECT_EQ(ERR_OK, file.Create(strPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_EQ(ERR_OK, WriteContainer(&file, texts));
        return strPath;
    }

    // Only the opening is checked here. The result of reading goes back to the caller, because
    // some tests want it to be an error.
    ErrorID ReadFile(const std::string& strPath, int32_t& nVersion, std::vector<std::string>& texts, size_t nCount)
    {
        CFileStream file;
        EXPECT_EQ(ERR_OK, file.Create(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        return ReadContainer(&file, nVersion, texts, nCount);
    }

    CTestTempFolder m_folder;
};

} // namespace

TEST_F(StreamChain, RecordsReadBackFromTheFileAtEverySize)
{
    // The first entry has no texts, so its container holds the version alone; the second covers an
    // empty string in front of another text.
    const std::vector<std::vector<std::string>> payloads = {
        {},
        {"", "a"},
        {MixedText(589812 + 10, 1)},
        // Large texts cross many 65534-byte decrypted records in one read.
        {MixedText(0x100000, 2), MixedText(700000, 3), "tail"},
        // Incompressible: every stage gives back about what it was given, a little less than
        // a whole chunk at a time.
        {Noise(500000, 4), "after the noise"},
    };
    for (const std::vector<std::string>& texts : payloads)
    {
        const std::string strPath = WriteFile(texts);
        const std::string strFile = CTestTempFolder::ReadFile(strPath);
        // Blowfish works on 8-byte blocks, so the file must end on a whole one. Even the list
        // without texts fills at least one block, since the version is written.
        EXPECT_EQ(0u, strFile.size() % 8);
        EXPECT_GE(strFile.size(), 8u);

        int32_t nVersion = 0;
        std::vector<std::string> back;
        EXPECT_EQ(ERR_OK, ReadFile(strPath, nVersion, back, texts.size())) << texts.size();
        EXPECT_EQ(3, nVersion);
        // Compared inside EXPECT_TRUE, so a mismatch reports the number of texts and not megabytes
        // of contents.
        EXPECT_TRUE(texts == back) << texts.size();
    }
}

TEST_F(StreamChain, PayloadStartsWithTheVersionBytes)
{
    const std::string strPath = WriteFile({"x"});
    // Undo the layers by hand: decrypt the records, inflate twice.
    std::string strFile = CTestTempFolder::ReadFile(strPath);
    CBlowfish cipher;
    cipher.SetKey(g_szKey, 7);
    ASSERT_EQ(ERR_OK, cipher.Decrypt(&strFile[0], (uint32_t)strFile.size()));
    // One record at most, so that the last two bytes of the file are the length field of that
    // record.
    ASSERT_LE(strFile.size(), 65536u);
    // The payload length is stored low byte first: 0x2C then 0x01 gives 0x2C | 0x100 = 300. The
    // casts keep bytes from 0x80 up from turning negative.
    const uint32_t nPayload = (uint8_t)strFile[strFile.size() - 2] | ((uint8_t)strFile.back() << 8);
    CBufferStream compressed;
    Stream64::Size n = 0;
    // Only the payload is passed on; whatever follows it in the record must not reach the
    // inflaters.
    compressed.Write(strFile.data(), nPayload, &n);
    CInflateFilter a, b;
    CFilterInStream ra(&compressed, &a);
    CFilterInStream rb(&ra, &b);
    char bytes[9] = {0};
    Stream64::Size nRead = 0;
    // Nine bytes are the 4-byte version, the 4-byte text length and the single character "x".
    rb.Read(bytes, sizeof(bytes), &nRead);
    ASSERT_EQ(9u, nRead);
    // The explicit length of 9 is needed because the literal contains zero bytes, where a plain
    // conversion would stop.
    EXPECT_EQ(std::string("\x03\0\0\0\x01\0\0\0x", 9), std::string(bytes, 9));
}

TEST_F(StreamChain, TargetThatFailsWhileFinishingIsReported)
{
    // Opened for reading only: every write to the file fails, and all of them happen while the
    // chain finishes.
    const std::string strPath = m_folder / "readonly.vkd";
    // OPEN_EXISTING needs the file to be there, and its contents show afterwards that nothing was
    // overwritten.
    CTestTempFolder::WriteFile(strPath, "old settings");
    CFileStream file;
    ASSERT_EQ(ERR_OK, file.Create(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The error first appears in the finishing loop of WriteContainer, so this fails if the
    // results of Finish are dropped.
    EXPECT_EQ(ERR_ACCESS_DENIED, WriteContainer(&file, {"new settings"}));
    file.Close();
    EXPECT_EQ("old settings", CTestTempFolder::ReadFile(strPath));
}

TEST_F(StreamChain, CutOrForeignFilesFailToRead)
{
    const std::string strPath = WriteFile({MixedText(400000, 5)});
    const std::string strFile = CTestTempFolder::ReadFile(strPath);
    const std::string strCut = m_folder / "cut.vkd";
    int32_t nVersion = 0;
    std::vector<std::string> back;

    // The whole size is a multiple of 8. Taking off 3 leaves a broken block, taking off 8 loses
    // exactly the last block, half the size may or may not end on a block, and 5 is less than one
    // block.
    for (size_t nLength : {strFile.size() - 3, strFile.size() - 8, strFile.size() / 2, (size_t)5})
    {
        CTestTempFolder::WriteFile(strCut, strFile.substr(0, nLength));
        const ErrorID nResult = ReadFile(strCut, nVersion, back, 1);
        EXPECT_NE(ERR_OK, nResult) << nLength;
        // The exact error is fixed only for lengths that break a block. A cut between blocks just
        // has to fail in some way.
        if (nLength % 8 != 0)
        {
            EXPECT_EQ(ERR_INVALID_ARG, nResult) << nLength;
        }
    }

    // 4096 is a multiple of 8, so the length alone is no reason to refuse this file; its contents
    // have to be.
    CTestTempFolder::WriteFile(strCut, std::string(4096, 'z'));
    EXPECT_NE(ERR_OK, ReadFile(strCut, nVersion, back, 1));
    CTestTempFolder::WriteFile(strCut, "");
    EXPECT_NE(ERR_OK, ReadFile(strCut, nVersion, back, 1));
}
