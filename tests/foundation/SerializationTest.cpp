/*
 * Pins the stored byte format of the stream helpers and what they do with cut, oversized or odd
 * input. Written runs a writer over an empty buffer and returns the raw bytes; StreamOf goes the
 * other way and puts hand-typed bytes before a reader. Because the expected bytes are typed out, a
 * change made alike in a writer and its reader still shows, which a round trip alone would miss.
 * Streams that fail, stop early or report the end together with data cover the error paths.
 */
#include "foundation/Serialization.h"
#include "foundation/BufferStream.h"

#include "StreamFakes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>

namespace {

// Takes ints so that values such as 0xFF can be listed without a narrowing error. Zeros are kept,
// since the string is built by length and not from a terminated literal.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += (char)v;
    return s;
}

// A failed write is recorded but does not stop the test; the bytes that did arrive are still
// returned and compared.
std::string Written(const std::function<ErrorID(ISerialStream64Out*)>& write)
{
    CBufferStream stream;
    EXPECT_EQ(ERR_OK, write(&stream));
    return BytesOf(stream);
}

// The caller owns the stream. It needs no rewinding: after the writes, reading begins at the first
// byte.
CBufferStream* StreamOf(const std::string& strBytes)
{
    CBufferStream* pStream = new CBufferStream;
    Stream64::Size n = 0;
    pStream->Write(strBytes.data(), strBytes.size(), &n);
    return pStream;
}

// These four give the helpers the (stream, element) shape that the list and map functions take as
// callbacks.
ErrorID WriteItem(ISerialStream64Out* pOut, const std::string& s) { return WriteString(pOut, s); }
ErrorID ReadItem(ISerialStream64In* pIn, std::string& s) { return ReadString(pIn, s); }
ErrorID WriteNumber(ISerialStream64Out* pOut, int32_t n) { return WriteInt(pOut, n); }
ErrorID ReadNumber(ISerialStream64In* pIn, int32_t& n) { return ReadInt(pIn, n); }

} // namespace

TEST(Serialization, PrimitivesHaveTheirExactBytes)
{
    EXPECT_EQ(Bytes({3, 0, 0, 0}), Written([](ISerialStream64Out* p) { return WriteInt(p, 3); }));
    EXPECT_EQ(Bytes({0xFF, 0xFF, 0xFF, 0xFF}), Written([](ISerialStream64Out* p) { return WriteInt(p, -1); }));
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    EXPECT_EQ(Bytes({0x78, 0x56, 0x34, 0x12}), Written([](ISerialStream64Out* p) { return WriteUInt(p, 0x12345678); }));
    EXPECT_EQ(Bytes({1}), Written([](ISerialStream64Out* p) { return WriteBool(p, true); }));
    EXPECT_EQ(Bytes({0}), Written([](ISerialStream64Out* p) { return WriteBool(p, false); }));
    EXPECT_EQ(Bytes({8, 7, 6, 5, 4, 3, 2, 1}),
              Written([](ISerialStream64Out* p) { return WriteUInt64(p, 0x0102030405060708ull); }));
    // 1.5 is 0x3FF8000000000000 as an IEEE double: exponent 0x3FF for 2^0, then the top fraction
    // bit for the half. Stored lowest byte first, F8 3F comes last.
    EXPECT_EQ(Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}),
              Written([](ISerialStream64Out* p) { return WriteDouble(p, 1.5); }));
    // A 32-bit length goes before the characters and no terminator after them, so "abc" takes 7
    // bytes.
    EXPECT_EQ(Bytes({3, 0, 0, 0, 'a', 'b', 'c'}), Written([](ISerialStream64Out* p) { return WriteString(p, "abc"); }));
    EXPECT_EQ(Bytes({0, 0, 0, 0}), Written([](ISerialStream64Out* p) { return WriteString(p, ""); }));

    // Eight 16-bit words in struct order, where the day of the week comes before the day: Monday
    // the 5th gives 1, 0, 5, 0. The year 2007 is 0x07D7, stored as D7 07.
    const SYSTEMTIME st = {2007, 3, 1, 5, 14, 7, 9, 0x123};
    EXPECT_EQ(Bytes({0xD7, 0x07, 3, 0, 1, 0, 5, 0, 14, 0, 7, 0, 9, 0, 0x23, 0x01}),
              Written([&](ISerialStream64Out* p) { return WriteSystemTime(p, st); }));

    // The low half goes first, then the high half, then one byte for the local flag: 9 bytes in
    // all.
    FILETIME ft = {0x44332211, 0x88776655};
    EXPECT_EQ(Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 1}),
              Written([&](ISerialStream64Out* p) { return WriteWinFileTime(p, WinFileTime(ft, true)); }));
    EXPECT_EQ(Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0}),
              Written([&](ISerialStream64Out* p) { return WriteWinFileTime(p, WinFileTime(ft, false)); }));
}

TEST(Serialization, ListsAndMapsHaveTheirExactBytes)
{
    const std::vector<std::string> empty;
    EXPECT_EQ(Bytes({0, 0, 0, 0}), Written([&](ISerialStream64Out* p) { return WriteList(p, empty, WriteItem); }));

    const std::list<int32_t> numbers = {1, -2};
    EXPECT_EQ(Bytes({2, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}),
              Written([&](ISerialStream64Out* p) { return WriteList(p, numbers, WriteNumber); }));

    std::map<std::string, int32_t> map;
    // Inserted in reverse on purpose: std::map walks its keys in order, so "a" is written first
    // and the bytes do not depend on the order of insertion.
    map["b"] = 2;
    map["a"] = 1;
    EXPECT_EQ(Bytes({2, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 1, 0, 0, 0, 'b', 2, 0, 0, 0}),
              Written([&](ISerialStream64Out* p) { return WriteMap(p, map, WriteItem, WriteNumber); }));
}

TEST(Serialization, ValuesReadBackAsWritten)
{
    // All values share one stream, so a reader that takes a byte too many or too few also spoils
    // the fields after it.
    CBufferStream stream;
    const SYSTEMTIME st = {2037, 12, 6, 31, 23, 59, 59, 999};
    FILETIME ft = {0xDEADBEEF, 0x01C9ABCD};
    ASSERT_EQ(ERR_OK, WriteInt(&stream, -123456));
    ASSERT_EQ(ERR_OK, WriteBool(&stream, true));
    ASSERT_EQ(ERR_OK, WriteUInt64(&stream, 0xFFFFFFFFFFFFFFFEull));
    ASSERT_EQ(ERR_OK, WriteDouble(&stream, -0.25));
    ASSERT_EQ(ERR_OK, WriteSystemTime(&stream, st));
    ASSERT_EQ(ERR_OK, WriteWinFileTime(&stream, WinFileTime(ft, true)));
    // The byte 0xE4 lies outside ASCII and has to pass through unconverted.
    ASSERT_EQ(ERR_OK, WriteString(&stream, std::string("x\xE4y")));
    ASSERT_EQ(ERR_OK, WriteString(&stream, ""));

    int32_t n = 0;
    bool b = false;
    uint64_t n64 = 0;
    double d = 0;
    SYSTEMTIME st2 = {};
    WinFileTime wft;
    // Both start non-empty, so reading the empty string must clear its target.
    std::string s1 = "old", s2 = "old";
    EXPECT_EQ(ERR_OK, ReadInt(&stream, n));
    EXPECT_EQ(ERR_OK, ReadBool(&stream, b));
    EXPECT_EQ(ERR_OK, ReadUInt64(&stream, n64));
    EXPECT_EQ(ERR_OK, ReadDouble(&stream, d));
    EXPECT_EQ(ERR_OK, ReadSystemTime(&stream, st2));
    EXPECT_EQ(ERR_OK, ReadWinFileTime(&stream, wft));
    EXPECT_EQ(ERR_OK, ReadString(&stream, s1));
    EXPECT_EQ(ERR_OK, ReadString(&stream, s2));
    EXPECT_EQ(-123456, n);
    EXPECT_TRUE(b);
    EXPECT_EQ(0xFFFFFFFFFFFFFFFEull, n64);
    EXPECT_EQ(-0.25, d);
    // Comparing raw memory works here because SYSTEMTIME is eight WORDs without padding.
    EXPECT_EQ(0, memcmp(&st, &st2, sizeof(st)));
    EXPECT_EQ(ft.dwLowDateTime, wft.time.dwLowDateTime);
    EXPECT_EQ(ft.dwHighDateTime, wft.time.dwHighDateTime);
    EXPECT_TRUE(wft.bLocal);
    EXPECT_EQ("x\xE4y", s1);
    EXPECT_EQ("", s2);

    // Past the end: nothing came, which is a short field.
    EXPECT_EQ(ERR_SHORT_TRANSFER, ReadInt(&stream, n));
}

TEST(Serialization, StoredBooleanBytesOtherThanZeroReadAsTrue)
{
    // WriteBool stores 1 for true; the other values must be accepted too. As signed chars 0x80 and
    // 0xFF are negative, so a test for "greater than zero" would miss them.
    for (int nByte : {1, 2, 0x80, 0xFF})
    {
        std::unique_ptr<CBufferStream> pStream(StreamOf(Bytes({nByte})));
        bool b = false;
        EXPECT_EQ(ERR_OK, ReadBool(pStream.get(), b));
        EXPECT_TRUE(b) << nByte;
        // The bool holds the one value true, so it compares and converts as true.
        EXPECT_EQ(1, (int)b) << nByte;
        EXPECT_TRUE(b == true) << nByte;
    }
    std::unique_ptr<CBufferStream> pZero(StreamOf(Bytes({0})));
    // Starts as true, so a read that left it alone would be noticed.
    bool b = true;
    EXPECT_EQ(ERR_OK, ReadBool(pZero.get(), b));
    EXPECT_FALSE(b);
}

TEST(Serialization, TextLengthsAboveOneMegabyteAreRefusedBeforeAllocating)
{
    // The limit itself, 0x100000, is still accepted. As signed ints 0xFFFFFFFF is -1 and
    // 0x80000000 the lowest value, so a signed comparison with the limit would let both through.
    struct Case { uint32_t nLength; ErrorID nExpected; };
    const Case cases[] = {
        {0x100000, ERR_OK},
        {0x100001, ERR_SHORT_TRANSFER},
        {0xFFFFFFFF, ERR_SHORT_TRANSFER},
        {0x80000000, ERR_SHORT_TRANSFER},
    };
    for (const Case& c : cases)
    {
        CBufferStream stream;
        ASSERT_EQ(ERR_OK, WriteUInt(&stream, c.nLength));
        if (c.nExpected == ERR_OK)
        {
            std::string strBody(c.nLength, 'q');
            ASSERT_EQ(ERR_OK, WriteBytes(&stream, strBody.data(), c.nLength));
        }
        // A refused length must leave the caller's text as it was.
        std::string strText = "unchanged";
        EXPECT_EQ(c.nExpected, ReadString(&stream, strText)) << std::hex << c.nLength;
        if (c.nExpected == ERR_OK)
            EXPECT_EQ(c.nLength, strText.size());
        else
            EXPECT_EQ("unchanged", strText);
    }
}

TEST(Serialization, TextEndsAtAnEmbeddedZeroButConsumesAllItsBytes)
{
    // The length 5 covers a, b, 0, c and d. The text stops at the zero, but the stream must stand
    // behind the d; otherwise the next number would begin with leftover characters instead of
    // reading 7.
    std::unique_ptr<CBufferStream> pStream(StreamOf(Bytes({5, 0, 0, 0, 'a', 'b', 0, 'c', 'd', 7, 0, 0, 0})));
    std::string strText;
    int32_t nAfter = 0;
    EXPECT_EQ(ERR_OK, ReadString(pStream.get(), strText));
    EXPECT_EQ("ab", strText);
    EXPECT_EQ(ERR_OK, ReadInt(pStream.get(), nAfter));
    EXPECT_EQ(7, nAfter);
}

TEST(Serialization, StreamsThatEndInsideAFieldGiveAShortTransfer)
{
    struct Case { std::string strBytes; std::function<ErrorID(ISerialStream64In*)> read; };
    // The readers below capture these variables by reference, so they are declared ahead of the
    // table and outlive it.
    int32_t n = 0;
    std::string s;
    uint64_t n64 = 0;
    WinFileTime wft;
    // The cuts fall in different places: eight bytes complete a file time but lack its flag byte,
    // "ab" ends inside a text body, and {4, 0} ends inside the length before it.
    const Case cases[] = {
        {Bytes({1, 2, 3}), [&](ISerialStream64In* p) { return ReadInt(p, n); }},
        {Bytes({}), [&](ISerialStream64In* p) { return ReadInt(p, n); }},
        {Bytes({1, 2, 3, 4, 5, 6, 7}), [&](ISerialStream64In* p) { return ReadUInt64(p, n64); }},
        {Bytes({1, 2, 3, 4, 5, 6, 7, 8}), [&](ISerialStream64In* p) { return ReadWinFileTime(p, wft); }},
        {Bytes({4, 0, 0, 0, 'a', 'b'}), [&](ISerialStream64In* p) { return ReadString(p, s); }},
        {Bytes({4, 0}), [&](ISerialStream64In* p) { return ReadString(p, s); }},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        std::unique_ptr<CBufferStream> pStream(StreamOf(cases[i].strBytes));
        EXPECT_EQ(ERR_SHORT_TRANSFER, cases[i].read(pStream.get())) << "case " << i;
    }
}

TEST(Serialization, EndOfDataWithACompleteFieldIsReportedAndTheFieldTaken)
{
    // A source that says "end of data" together with the last full field.
    CDribbleInStream source(Bytes({9, 0, 0, 0}), 4);
    int32_t n = 0;
    ASSERT_EQ(ERR_OK, ReadInt(&source, n));
    EXPECT_EQ(9, n);

    // Fills the whole request and still returns ERR_END_OF_DATA.
    class CEndWithLastField : public ISerialStream64In
    {
    public:
        ErrorID Read(void* p, Stream64::Size nWanted, Stream64::Size* pRead) override
        {
            memset(p, 0x11, (size_t)nWanted);
            *pRead = nWanted;
            return ERR_END_OF_DATA;
        }
    } endStream;
    int32_t nLast = 0;
    // The end code comes up to the caller even though the field is complete, so a result other
    // than ERR_OK does not prove that no value was stored: four bytes of 0x11 give 0x11111111.
    EXPECT_EQ(ERR_END_OF_DATA, ReadInt(&endStream, nLast));
    EXPECT_EQ(0x11111111, nLast);

    // A stream failure is passed up unchanged.
    CDribbleInStream failing("abcd", 4);
    failing.nFailAt = 1;
    EXPECT_EQ(failing.nFailWith, ReadInt(&failing, n));
}

TEST(Serialization, WritersReportStreamFailuresAndShortWrites)
{
    CRecordingOutStream failing;
    failing.nFailAt = 1;
    EXPECT_EQ(failing.nFailWith, WriteInt(&failing, 1));
    EXPECT_EQ(failing.nFailWith, WriteString(&failing, "abc"));

    CRecordingOutStream shortWriter;
    // With a limit of 2 the 4-byte and 8-byte numbers come out short, while the one-byte bool
    // still fits.
    shortWriter.nAcceptLimit = 2;
    EXPECT_EQ(ERR_SHORT_TRANSFER, WriteInt(&shortWriter, 1));
    EXPECT_EQ(ERR_SHORT_TRANSFER, WriteUInt64(&shortWriter, 1));
    EXPECT_EQ(ERR_OK, WriteBool(&shortWriter, true));

    // A null stream is answered with an error code, for writing and reading alike.
    EXPECT_EQ(ERR_NOT_OPEN, WriteInt(nullptr, 1));
    int32_t n = 0;
    EXPECT_EQ(ERR_NOT_OPEN, ReadInt(nullptr, n));
}

TEST(Serialization, ListsAndMapsReadBackAndKeepWhatCameBeforeAFailure)
{
    CBufferStream stream;
    const std::vector<std::string> items = {"one", "", "three"};
    ASSERT_EQ(ERR_OK, WriteList(&stream, items, WriteItem));
    // Written from a vector and read into a list: the format holds a count and the elements,
    // nothing about the container. The old element must be gone afterwards.
    std::list<std::string> back = {"stale"};
    EXPECT_EQ(ERR_OK, ReadList(&stream, back, ReadItem));
    EXPECT_EQ(std::list<std::string>(items.begin(), items.end()), back);

    // A count of three with only one element behind it.
    std::unique_ptr<CBufferStream> pCut(StreamOf(Bytes({3, 0, 0, 0, 1, 0, 0, 0, 'x', 9})));
    std::vector<std::string> partial = {"stale"};
    // The first element reads as "x"; the lone 9 is too short for the second one's length. The
    // list then holds what was read, without the stale entry.
    EXPECT_EQ(ERR_SHORT_TRANSFER, ReadList(pCut.get(), partial, ReadItem));
    EXPECT_EQ(std::vector<std::string>({"x"}), partial);

    // A map whose key "k" comes twice keeps the first value.
    std::unique_ptr<CBufferStream> pMap(StreamOf(Bytes({2, 0, 0, 0, 1, 0, 0, 0, 'k', 5, 0, 0, 0,
                                                          1, 0, 0, 0, 'k', 6, 0, 0, 0})));
    std::map<std::string, int32_t> map = {{"stale", 1}};
    EXPECT_EQ(ERR_OK, ReadMap(pMap.get(), map, ReadItem, ReadNumber));
    // The stored count was 2, yet one entry remains: the stale key was cleared and the repeated
    // one is no error.
    ASSERT_EQ(1u, map.size());
    EXPECT_EQ(5, map["k"]);
}

TEST(Serialization, SystemCodePageBecomesTheRuntimeLocale)
{
    // Room for a code page number of five digits and the terminating zero.
    char szCodePage[6] = {0};
    ASSERT_NE(0, ::GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, szCodePage, sizeof(szCodePage)));
    ASSERT_TRUE(SetSystemCodePageLocale());
    // A null locale only asks for the current one. The text is copied because a later setlocale
    // call may overwrite the buffer it returns.
    const std::string strLocale = setlocale(LC_ALL, nullptr);
    EXPECT_NE(std::string::npos, strLocale.find(szCodePage)) << strLocale;
    // The locale belongs to the whole process, so it goes back to "C", the one a program starts
    // with, for the tests that follow.
    setlocale(LC_ALL, "C");
}
