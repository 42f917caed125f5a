/*
 * Pins the exact output of the Mime functions that prepare mail text: choosing a transfer
 * encoding, applying it, folding long lines, doubling leading dots and encoding header values.
 * Choose and Encode wrap ChooseEncoding and EncodeData; the other functions are called directly.
 * Encodings are plain ints from 1 to 4, and 0 leaves the choice to EncodeData. The tests share no
 * state and can run in any order.
 */
#include "transfer/MimeEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    int Choose(const std::string& strData)
    {
        return Mime::ChooseEncoding((const unsigned char*)strData.data(), strData.size());
    }

    std::string Encode(int nEncoding, const std::string& strData, std::string* pName = nullptr)
    {
        std::string strName;
        std::string strOut = Mime::EncodeData(nEncoding, strData, strName);
        if (pName != nullptr)
            *pName = strName;
        return strOut;
    }
}

TEST(MimeEncoding, ChoosesEncodingByPrintableShareAndLineLength)
{
    std::string strBinary;
    for (int i = 0; i < 100; ++i)
        strBinary += (char)(i < 80 ? 'a' : 1);   // 80 percent printable
    struct Case { const char* szWhat; std::string strData; int nExpected; };
    // 76 characters fit and 77 on a later line call for 3, but the first line still gives 1 at 77
    // and changes at 78. The 200 characters of the last case have no CR after them and leave the
    // result at 1.
    const Case cases[] = {
        {"empty", "", 1},
        {"short ascii lines", "one\r\ntwo\r\n", 1},
        {"latin-1 byte", "caf\xE9 au lait, s'il vous pla\xEEt\r\n", 2},
        {"binary", strBinary, 4},
        {"line of 76", std::string(76, 'a') + "\r\n" + std::string(76, 'b') + "\r\n", 1},
        {"second line of 77", "x\r\n" + std::string(77, 'b') + "\r\n", 3},
        {"first line of 77", std::string(77, 'a') + "\r\n", 1},
        {"first line of 78", std::string(78, 'a') + "\r\n", 3},
        {"long last line without CR", "x\r\n" + std::string(200, 'b'), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nExpected, Choose(c.strData)) << c.szWhat;
}

TEST(MimeEncoding, QuotedPrintableCutsLongLinesAndEscapes)
{
    std::string strName;
    std::string strLine(80, 'a');
    EXPECT_EQ(std::string(75, 'a') + "=\r\naaaaa\r\nnext", Encode(0, strLine + "\r\nnext", &strName));
    EXPECT_EQ("quoted-printable", strName);

    struct Case { const char* szWhat; std::string strIn; std::string strOut; };
    // A cut line holds 75 characters plus the = of the soft break, and an escape moves down whole.
    // After 73 letters =E9 would end in column 76, where that = must go, so it moves; after 72 it
    // ends in column 75 and stays. The "\xE9" and "bbbb" literals are kept apart because b is a
    // hex digit and would be read into the escape.
    const Case cases[] = {
        {"trailing blank", "ends with blank \r\nx", "ends with blank=20\r\nx"},
        {"trailing tab at end", "tab\t", "tab=09"},
        {"equals and high bytes", "a=b\xE9\x7F", "a=3Db=E9=7F"},
        {"escape not split at 75", std::string(74, 'a') + "\xE9" + "bbbb", std::string(74, 'a') + "=\r\n=E9bbbb"},
        {"escape not split at 74", std::string(73, 'a') + "\xE9" + "bbbb", std::string(73, 'a') + "=\r\n=E9bbbb"},
        {"escape ending at 75 stays", std::string(72, 'a') + "\xE9" + "bbbb", std::string(72, 'a') + "=E9=\r\nbbbb"},
        {"blank made long by its escape", std::string(75, 'a') + " ", std::string(75, 'a') + "=\r\n=20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.strOut, Mime::EncodeQuotedPrintable(c.strIn)) << c.szWhat;
}

TEST(MimeEncoding, FoldLinesCutsAfterBreakCharacters)
{
    struct Case { const char* szWhat; std::string strIn; size_t nWidth; std::string strOut; };
    // At width 10 a break character may sit in column 11, as the comma does, and still end its
    // line. The blank in column 16 is out of reach, so that line is cut at 10.
    const Case cases[] = {
        {"short line unchanged", "abc def\r\n", 10, "abc def\r\n"},
        {"cut after last blank", "abcd efgh ijkl", 10, "abcd efgh \r\nijkl"},
        {"break at the width itself", "abcdefghij,klm", 10, "abcdefghij,\r\nklm"},
        {"no break at all", "abcdefghijklmnopqrstuvwxy", 10, "abcdefghij\r\nklmnopqrst\r\nuvwxy"},
        {"break out of reach cuts at width", "abcdefghijklmno pq", 10, "abcdefghij\r\nklmno pq"},
        {"several lines", "aaaa-bbbb-cccc\r\nx", 6, "aaaa-\r\nbbbb-\r\ncccc\r\nx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.strOut, Mime::FoldLines(c.strIn, c.nWidth)) << c.szWhat;
}

TEST(MimeEncoding, SevenBitFoldsAndMasks)
{
    std::string strName;
    EXPECT_EQ("caf? ok", Encode(1, "caf\xE9 ok", &strName));
    EXPECT_EQ("7bit", strName);
    // These 506 characters pass unfolded because the text starts with <HTML>, while the 100 plain
    // ones below are cut at 76.
    std::string strHtml = "<HTML>" + std::string(500, 'x');
    EXPECT_EQ(strHtml, Encode(1, strHtml));
    EXPECT_EQ(std::string(76, 'x') + "\r\n" + std::string(24, 'x'), Encode(1, std::string(100, 'x')));
    EXPECT_EQ("caf\xE9", Encode(2, "caf\xE9", &strName));
    EXPECT_EQ("8bit", strName);
}

TEST(MimeEncoding, Base64InLinesOf76)
{
    std::string strData;
    for (int i = 0; i < 120; ++i)
        strData += (char)(0x80 + i);
    std::string strName;
    std::string strOut = Encode(0, strData, &strName);
    EXPECT_EQ("base64", strName);
    // 120 bytes make 160 Base64 characters, in lines of 76, 76 and 8. The two breaks between them
    // add 4, and none follows the last line.
    ASSERT_EQ(160u + 4u, strOut.size());
    EXPECT_EQ(76u, strOut.find("\r\n"));
    EXPECT_EQ(76u + 2 + 76, strOut.find("\r\n", 78));
    EXPECT_EQ(0u, strOut.find("gIGCg4SF"));
}

TEST(MimeEncoding, DotsAtLineStartsAreDoubled)
{
    EXPECT_EQ("..start\r\nmid\r\n..\r\nend", Encode(1, ".start\r\nmid\r\n.\r\nend"));
    EXPECT_EQ("a\r\n..b", Mime::StuffDots("a\r\n.b"));
    EXPECT_EQ("a.b\r\n", Mime::StuffDots("a.b\r\n"));
}

TEST(MimeEncoding, BareLineEndsCannotEndTheMessageEarly)
{
    // Lenient servers take a lone LF or CR before or after a dot as the end of the data.
    struct Case { int nEncoding; std::string strIn; std::string strOut; };
    // Line ends become CR LF before dots are doubled, or a dot after a lone LF would be missed. In
    // the last case the cut comes before the doubling: one dot and 74 q fill 75 columns, then the
    // second dot is added, and the other 6 q go to the next line.
    const Case cases[] = {
        {0, "text\n.\r\nMAIL FROM:<x>", "text\r\n..\r\nMAIL FROM:<x>"},
        {1, "text\r\n.\nRCPT", "text\r\n..\r\nRCPT"},
        {2, "a\rb\n\xE9", "a\r\nb\r\n\xE9"},
        {3, "a\n." + std::string(80, 'q'), "a\r\n.." + std::string(74, 'q') + "=\r\nqqqqqq"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.strOut, Encode(c.nEncoding, c.strIn)) << c.nEncoding;
}

TEST(MimeEncoding, HeaderTexts)
{
    EXPECT_EQ("Plain subject", Mime::EncodeHeaderText("Plain subject", "iso-8859-1"));
    EXPECT_EQ("=?iso-8859-1?Q?r=E9sum=E9_=3F_ok?=", Mime::EncodeHeaderText("r\xE9sum\xE9 ? ok", "iso-8859-1"));
    EXPECT_EQ("\"a \\\"b\\\" \\\\ c\"", Mime::EncodeDisplayName("a \"b\" \\ c", "iso-8859-1"));
    EXPECT_EQ("name=\"x.txt\"", Mime::EncodeParameter("name", "x.txt", "iso-8859-1"));
    EXPECT_EQ("name*=iso-8859-1''caf%E9%20b.txt", Mime::EncodeParameter("name", "caf\xE9 b.txt", "iso-8859-1"));

    // Encoded words stay within 75 characters and are folded between each other.
    std::string strLong(100, '\xE9');
    std::string strEncoded = Mime::EncodeHeaderText(strLong, "iso-8859-1");
    size_t nFold = strEncoded.find("?=\r\n =?iso-8859-1?Q?");
    ASSERT_NE(std::string::npos, nFold);
    EXPECT_LE(nFold + 2, 75u);

    EXPECT_TRUE(Mime::IsSingleLine("no breaks"));
    EXPECT_FALSE(Mime::IsSingleLine("a\rb"));
    EXPECT_FALSE(Mime::IsSingleLine("a\nb"));
    // The length is given because a string built from the bare literal would stop at the null and
    // hold just "a".
    EXPECT_FALSE(Mime::IsSingleLine(std::string("a\0b", 3)));
}
