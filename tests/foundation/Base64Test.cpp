/*
 * Pins the encoder to the published examples and the decoder to its lenient rules. Decoding works
 * in groups of four characters, gives three bytes for each started group and rejects nothing, so a
 * caller that needs the exact length has to cut the result itself. One codec object serves many
 * calls, each replacing the earlier result.
 */
#include "foundation/Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct RfcCase { const char* pszData; const char* pszText; };

// RFC 4648, section 10.
const RfcCase g_rfcCases[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

// Built from the length, not the terminator, so zero bytes inside the data survive.
std::string DecodedBytes(CBase64& codec)
{
    return std::string(reinterpret_cast<const char*>(codec.GetData()), codec.GetDataLength());
}

// Watches the buffer sizes that the codec asks for.
class CRecordingBase64 : public CBase64
{
public:
    void AllocText(size_t n) override
    {
        // The request is noted and then passed on, since the codec still needs the real buffer.
        nLastText = n;
        CBase64::AllocText(n);
    }
    size_t nLastText = 0;
};

} // namespace

TEST(Base64, EncodesAsRfc4648)
{
    CBase64 codec;
    for (const RfcCase& c : g_rfcCases)
    {
        codec.Encode(c.pszData);
        EXPECT_STREQ(c.pszText, codec.GetText()) << c.pszData;
        EXPECT_EQ(strlen(c.pszText), codec.GetTextLength());
    }

    const unsigned char binary[] = {0x00, 0xFF, 0xFE, 0x80, 0x7F};
    codec.Encode(binary, sizeof(binary));
    EXPECT_STREQ("AP/+gH8=", codec.GetText());
    // After encoding, the input can still be read back through GetData.
    EXPECT_EQ(0, memcmp(binary, codec.GetData(), sizeof(binary)));
}

TEST(Base64, DecodesPaddedTextToWholeGroupsEndingInZeros)
{
    CBase64 codec;
    for (const RfcCase& c : g_rfcCases)
    {
        codec.Decode(c.pszText);
        std::string strExpected = c.pszData;
        // Rounds up to whole groups: "f" has 1 byte and (1 + 2) / 3 * 3 gives 3, "foob" has 4 and
        // gives 6. The added bytes are zeros.
        strExpected.resize((strExpected.size() + 2) / 3 * 3, '\0');
        EXPECT_EQ(strExpected, DecodedBytes(codec)) << c.pszText;
        // One more zero byte lies behind the counted data.
        EXPECT_EQ('\0', codec.GetData()[codec.GetDataLength()]);
    }
}

TEST(Base64, WhiteSpaceAnywhereIsSkipped)
{
    CBase64 codec;
    codec.Decode(" Zm9v\r\nYmFy\t\x0b\x07 ");
    EXPECT_EQ("foobar", DecodedBytes(codec));
    // GetText returns the text without the skipped characters, not the input as given.
    EXPECT_STREQ("Zm9vYmFy", codec.GetText());

    const char withNul[] = "Zm\n9v";
    // Five characters without the terminator: the line break is dropped and "Zm9v" remains.
    codec.Decode(withNul, 5);
    EXPECT_EQ("foo", DecodedBytes(codec));
}

TEST(Base64, ForeignCharactersNeverFailTheDecode)
{
    CBase64 codec;
    // "*" counts as 62 ("+"), "=" early in a group as 63 ("/"), bit 7 is ignored.
    codec.Decode("Zm9*");
    CBase64 reference;
    reference.Decode("Zm9+");
    EXPECT_EQ(DecodedBytes(reference), DecodedBytes(codec));

    codec.Decode("=Zm9");
    reference.Decode("/Zm9");
    EXPECT_EQ(DecodedBytes(reference), DecodedBytes(codec));

    const char high[] = {(char)('Z' | 0x80), (char)('m' | 0x80), (char)('9' | 0x80), (char)('v' | 0x80), 0};
    codec.Decode(high);
    EXPECT_EQ("foo", DecodedBytes(codec));

    // A dangling group of one to three characters still gives three bytes.
    codec.Decode("Zm9vYg");
    // "Yg" gives 'b' and two zero bytes. The length 6 is passed because the string would otherwise
    // end at the first zero.
    EXPECT_EQ(std::string("foob\0\0", 6), DecodedBytes(codec));
}

TEST(Base64, NullInputsAndFreshObjectsGiveEmptyTexts)
{
    CBase64 codec;
    EXPECT_STREQ("", codec.GetText());
    EXPECT_EQ(0, codec.GetData()[0]);
    codec.Encode(static_cast<const char*>(nullptr));
    codec.Decode(static_cast<const char*>(nullptr));
    EXPECT_STREQ("", codec.GetText());
    EXPECT_EQ(0u, codec.GetDataLength());
}

TEST(Base64, BuffersStayTerminatedWhateverTheirSize)
{
    CRecordingBase64 codec;
    std::string strData(5000, 'x');
    codec.Encode(strData.data(), strData.size());
    // The request is twice the input of 5000 bytes, while the text needs 1667 groups of 4, or 6668
    // characters.
    EXPECT_EQ(10000u, codec.nLastText);
    EXPECT_EQ(6668u, codec.GetTextLength());

    // Text of exactly one 4 KB step, decoded into buffers of that size from before.
    std::string strText(4096, 'A');
    codec.Decode(strText.c_str());
    codec.Decode(strText.c_str());
    // The terminator is the 4097th character, so a buffer of exactly 4096 would be one short.
    EXPECT_EQ(4096u, strlen(codec.GetText()));
    EXPECT_EQ(3072u, codec.GetDataLength());

    // Round trip of every byte value at every small length.
    std::string strAll;
    for (int i = 0; i < 256; ++i)
        strAll += (char)i;
    // Steps of 7 leave remainders 0, 1 and 2 modulo 3 in turn, so every form of padding occurs.
    for (size_t n = 0; n < strAll.size(); n += 7)
    {
        CBase64 enc, dec;
        enc.Encode(strAll.data(), n);
        dec.Decode(enc.GetText());
        // The decoded data may have up to two extra zeros, so only the first n bytes are compared.
        EXPECT_EQ(strAll.substr(0, n), DecodedBytes(dec).substr(0, n)) << n;
    }
}
