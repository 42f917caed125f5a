/*
 * Sends patterned data through the encrypt filter and back, and checks both the round trip and the
 * record format. A record holds up to 65534 payload bytes, filler up to a multiple of 8, and the
 * payload length in its last two bytes. Encrypt builds the files in memory; DecryptByReading pulls
 * them through a filtering reader, while DecryptByWriting pushes them through a filtering writer.
 * The remaining tests feed in wrong keys, cut or altered files and oversized blocks, and expect an
 * error or at least different data.
 */
#include "foundation/Blowfish.h"
#include "foundation/EncryptFilter.h"
#include "foundation/TransformInStream.h"
#include "foundation/TransformOutStream.h"

#include "StreamFakes.h"

#include <gtest/gtest.h>

namespace {

// Tests that call SetKey with a literal 6 rely on this text having six characters, not counting
// the terminator.
const char g_szKey[] = "secret";

// The i / 256 term keeps neighbouring 256-byte stretches apart: byte 0 is 0, while byte 256 is
// 3329 cut to 1. The pattern repeats after 65536 bytes, not after 65534, so successive full
// records hold different payloads and a swapped or repeated one shows.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = (char)(i * 13 + i / 256);
    return s;
}

std::string Encrypt(const std::string& strData, const char* pszKey = g_szKey)
{
    CBlowfish cipher;
    EXPECT_EQ(ERR_OK, cipher.SetKey(pszKey, (uint32_t)strlen(pszKey)));
    CEncryptFilter filter(&cipher);
    CBufferStream file;
    {
        // The inner scope destroys both writers before the collected bytes are taken from file.
        CBufferedOutStream buffered(&file, 0x10000);
        CFilterOutStream writer(&buffered, &filter);
        Stream64::Size n = 0;
        EXPECT_EQ(ERR_OK, writer.Write(strData.data(), strData.size(), &n));
        // The filtering writer has to finish first, as it can still hand a last record to the
        // buffered stream, which then passes on what it holds.
        EXPECT_EQ(ERR_OK, writer.Finish());
        EXPECT_EQ(ERR_OK, buffered.Finish());
    }
    return BytesOf(file);
}

// Reading side: records split off by 65536-byte units of a buffered reader.
ErrorID DecryptByReading(const std::string& strFile, std::string& strOut, const char* pszKey = g_szKey)
{
    CBlowfish cipher;
    EXPECT_EQ(ERR_OK, cipher.SetKey(pszKey, (uint32_t)strlen(pszKey)));
    CDecryptFilter filter(&cipher);
    CDribbleInStream file(strFile, 1 << 30);
    CBufferedInStream buffered(&file, 0x10000);
    CFilterInStream reader(&buffered, &filter);
    // Asking for 16 bytes more than the file holds makes the read run into the end, so an intact
    // file gives ERR_END_OF_DATA here, not ERR_OK. It also keeps &strOut[0] valid for an empty
    // file.
    strOut.assign(strFile.size() + 16, '\0');
    Stream64::Size nRead = 0;
    const ErrorID nResult = reader.Read(&strOut[0], strOut.size(), &nRead);
    strOut.resize((size_t)nRead);
    return nResult;
}

// Writing side, as the decrypt action does it: the file pushed through a decrypting writer.
ErrorID DecryptByWriting(const std::string& strFile, std::string& strOut)
{
    CBlowfish cipher;
    EXPECT_EQ(ERR_OK, cipher.SetKey(g_szKey, (uint32_t)strlen(g_szKey)));
    CDecryptFilter filter(&cipher);
    CBufferStream plain;
    CBufferedOutStream buffered(&plain, 0x10000);
    CFilterOutStream writer(&buffered, &filter);
    Stream64::Size n = 0;
    ErrorID nResult = writer.Write(strFile.data(), strFile.size(), &n);
    // A stage finishes only if the one before it succeeded, so the first error is the one
    // returned.
    if (nResult == ERR_OK)
        nResult = writer.Finish();
    if (nResult == ERR_OK)
        nResult = buffered.Finish();
    // Taken on failure too: strOut then holds whatever had reached the plain stream.
    strOut = BytesOf(plain);
    return nResult;
}

} // namespace

TEST(EncryptFilter, RecordsWithoutFillerHaveTheirExactBytes)
{
    // Six payload bytes and the length fill one block; fourteen fill two.
    EXPECT_EQ("4F57C5B67792F12D", Hex(Encrypt("abcdef")));
    EXPECT_EQ("278FC63124DE0A587244A241B041A36B", Hex(Encrypt("0123456789abcd")));
}

TEST(EncryptFilter, RecordLayoutIsPayloadFillerAndLength)
{
    // One plaintext size with the expected size of each record in the file and the length stored
    // in each.
    struct Case { size_t nData; std::vector<size_t> records; std::vector<uint32_t> payloads; };
    // A record's size is its payload plus 2, rounded up to 8: 7 gives 9 and so 16, and 100 gives
    // 102 and so 104. A payload of exactly 65534 fills its record and is followed by another
    // record, even if that one is empty.
    const Case cases[] = {
        {0, {8}, {0}},
        {1, {8}, {1}},
        {7, {16}, {7}},
        {65533, {65536}, {65533}},
        {65534, {65536, 8}, {65534, 0}},
        {65535, {65536, 8}, {65534, 1}},
        {2 * 65534, {65536, 65536, 8}, {65534, 65534, 0}},
        {2 * 65534 + 100, {65536, 65536, 104}, {65534, 65534, 100}},
    };
    for (const Case& c : cases)
    {
        const std::string strData = Pattern(c.nData);
        const std::string strFile = Encrypt(strData);
        size_t nTotal = 0;
        for (size_t n : c.records)
            nTotal += n;
        // Must stop the test on a mismatch, because substr below throws when an offset lies past
        // the end of the file.
        ASSERT_EQ(nTotal, strFile.size()) << c.nData;

        // Decrypt each record by hand: payload first, length in the last two bytes.
        CBlowfish cipher;
        cipher.SetKey(g_szKey, 6);
        // The two offsets drift apart: the first moves by whole records, the second by payload
        // bytes alone.
        size_t nOffset = 0, nDataOffset = 0;
        for (size_t i = 0; i < c.records.size(); ++i)
        {
            std::string strRecord = strFile.substr(nOffset, c.records[i]);
            ASSERT_EQ(ERR_OK, cipher.Decrypt(&strRecord[0], (uint32_t)strRecord.size()));
            // The low byte comes first: FE FF reads as 65534. Without the uint8_t casts a byte
            // such as FE could be sign-extended to -2 and spoil the sum.
            const uint32_t nLength = (uint8_t)strRecord[strRecord.size() - 2] | ((uint8_t)strRecord.back() << 8);
            EXPECT_EQ(c.payloads[i], nLength) << c.nData << " record " << i;
            EXPECT_TRUE(strRecord.substr(0, nLength) == strData.substr(nDataOffset, nLength)) << c.nData;
            nOffset += c.records[i];
            nDataOffset += nLength;
        }
    }
}

TEST(EncryptFilter, RecordBoundariesReadBackOnBothSides)
{
    // 300001 bytes make four full records and one of 37865 payload bytes, stored in 37872, so the
    // file has 300016 bytes.
    for (size_t nData : {(size_t)0, (size_t)1, (size_t)65533, (size_t)65534, (size_t)65535,
                         (size_t)3 * 65534, (size_t)300001})
    {
        const std::string strData = Pattern(nData);
        const std::string strFile = Encrypt(strData);
        EXPECT_EQ(0u, strFile.size() % 8) << nData;

        std::string strRead, strWritten;
        // The reader reports the end because it was asked for more than there is; the pushing side
        // below ends with ERR_OK.
        EXPECT_EQ(ERR_END_OF_DATA, DecryptByReading(strFile, strRead)) << nData;
        EXPECT_TRUE(strData == strRead) << nData;
        EXPECT_EQ(ERR_OK, DecryptByWriting(strFile, strWritten)) << nData;
        EXPECT_TRUE(strData == strWritten) << nData;
    }
}

TEST(EncryptFilter, WrongKeyNeverGivesBackTheData)
{
    for (size_t nData : {(size_t)5, (size_t)65534, (size_t)200000})
    {
        const std::string strData = Pattern(nData);
        const std::string strFile = Encrypt(strData);
        std::string strOut;
        const ErrorID nResult = DecryptByReading(strFile, strOut, "secreT");
        // Either outcome passes, since a wrong key can by chance produce a length that fits the
        // record.
        EXPECT_TRUE(nResult == ERR_INVALID_ARG || strOut != strData) << nData;
    }
    // A short record has 6 bytes of room: a wrong key almost surely shows in its length field.
    std::string strOut;
    EXPECT_EQ(ERR_INVALID_ARG, DecryptByReading(Encrypt("x"), strOut, "other key"));
}

TEST(EncryptFilter, WrongKeyIsRefusedByTheRecordSize)
{
    // Full records carry no filler, so these files are the same on every run. Each record's
    // length field must give back the record's own size: under a wrong key it almost never does.
    const std::string strFile = Encrypt(Pattern(2 * 65534));
    for (const char* pszKey : {"secreT", "Secret", "other key", "a", "0123456789abcdef", "pass word",
                               "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "x10"})
    {
        std::string strOut;
        EXPECT_EQ(ERR_INVALID_ARG, DecryptByReading(strFile, strOut, pszKey)) << pszKey;
        // The first record is already refused, so no wrongly decrypted byte may reach the caller.
        EXPECT_TRUE(strOut.empty()) << pszKey;
    }
}

TEST(EncryptFilter, TruncatedOrFlippedRecordsFail)
{
    const std::string strData = Pattern(150000);
    const std::string strFile = Encrypt(strData);
    // The file has 150008 bytes: two full records and one of 18936. Each cut leaves a size that is
    // no multiple of 8, for example 65548, so the last record cannot be made of whole blocks.
    for (size_t nCut : {strFile.size() - 1, strFile.size() - 7, (size_t)65536 + 12, (size_t)3})
    {
        std::string strOut;
        EXPECT_EQ(ERR_INVALID_ARG, DecryptByReading(strFile.substr(0, nCut), strOut)) << nCut;
        EXPECT_EQ(ERR_INVALID_ARG, DecryptByWriting(strFile.substr(0, nCut), strOut)) << nCut;
    }

    // A flipped bit in a record's length bytes spoils its whole last block.
    for (size_t nByte : {(size_t)65534, (size_t)65535, strFile.size() - 1})
    {
        std::string strFlipped = strFile;
        strFlipped[nByte] ^= 0x04;
        std::string strOut;
        const ErrorID nResult = DecryptByReading(strFlipped, strOut);
        EXPECT_TRUE(nResult == ERR_INVALID_ARG || strOut != strData) << nByte;
    }
}

TEST(EncryptFilter, FiltersRefuseMoreThanTheirWorkBlock)
{
    CBlowfish cipher;
    cipher.SetKey(g_szKey, 6);
    CEncryptFilter encrypt(&cipher);
    CDecryptFilter decrypt(&cipher);
    // The two chunk sizes differ by the two length bytes that encryption adds to a full payload.
    EXPECT_EQ(65534u, encrypt.GetChunkSize());
    EXPECT_EQ(65536u, decrypt.GetChunkSize());

    const std::string strBig(65536 + 8, 'q');
    CRecordingOutStream out;
    // Starts at a value no call here should leave, so the 0 checked below must have been stored by
    // the filter.
    Stream64::Size nConsumed = 99;
    EXPECT_EQ(ERR_INVALID_ARG, encrypt.Process(strBig.data(), 65535, &nConsumed, false, &out));
    EXPECT_EQ(0u, nConsumed);
    // 65544 is a multiple of 8, so it is the size limit that refuses it and not the block check.
    EXPECT_EQ(ERR_INVALID_ARG, decrypt.Process(strBig.data(), strBig.size(), &nConsumed, false, &out));
    EXPECT_EQ(0u, out.nCalls);

    // Empty input is accepted even with a null pointer.
    EXPECT_EQ(ERR_OK, decrypt.Process(nullptr, 0, &nConsumed, true, &out));
    EXPECT_EQ(0u, nConsumed);
    // Twelve bytes are within the limit but are one and a half blocks.
    EXPECT_EQ(ERR_INVALID_ARG, decrypt.Process(strBig.data(), 12, &nConsumed, false, &out));

    // An output that fails is reported.
    CRecordingOutStream failing;
    failing.nFailAt = 1;
    // The stream's own error has to come back unchanged, not replaced by a general one.
    EXPECT_EQ(failing.nFailWith, encrypt.Process("abc", 3, &nConsumed, false, &failing));
}
