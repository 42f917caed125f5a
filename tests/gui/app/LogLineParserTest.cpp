// The log view's reading of the engine's log: which lines show at which level of detail, in what
// form and colour, and how a poll takes only whole lines from a log that is still being written.

#include "gui/app/LogLineParser.h"

#include "LogTestWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Two layers are tested here. ParseLogLine gets single lines from a table of cases, and
// CLogLineParser gets whole files through CLogTestReader, which gathers what Fill hands out into
// one string per poll. A poll makes a parser of its own on a handle that stays open, so the file
// position is what carries progress from one poll to the next. Tests of continued reading
// therefore keep one reader, while tests that want the log from its start make a new one.
const int kNotShown = -1;

struct LineCase
{
    // Without CR LF: ParseLogLine gets a line already taken out of the file.
    const char* pszLine;
    int nDetail;
    int nColour;            // kNotShown: the line is skipped
    const char* pszShown;   // the line as the control gets it, without CR LF
};

// clang-format off
const LineCase kLineCases[] = {
    // Kind 0 category 1 (headlines) at every level, colour 4; category 4 only at Full, colour 3.
    {"10:00:01 0 1 0 \"Backup Started.\"", kLogDetailBasic, 4, "10:00:01\t\tBackup Started."},
    {"10:00:01 0 4 0 \"Uploading a.txt\"", kLogDetailMedium, kNotShown, ""},
    {"10:00:01 0 4 0 \"Uploading a.txt\"", kLogDetailFull, 3, "10:00:01\t\tUploading a.txt"},
    {"10:00:01 2 7 0 \"Cannot connect\"", kLogDetailBasic, 2, "10:00:01\t\tCannot connect"},
    {"10:00:01 1 0 0 \"Skipped\"", kLogDetailBasic, kNotShown, ""},
    {"10:00:01 1 0 0 \"Skipped\"", kLogDetailMedium, 1, "10:00:01\t\tSkipped"},
    {"10:00:01 0 3 0 \"Step\"", kLogDetailMedium, 0, "10:00:01\t\tStep"},
    {"10:00:01 0 2 0 \"Summary\"", kLogDetailBasic, 0, "10:00:01\t\tSummary"},
    {"10:00:01 0 0 0 \"Detail\"", kLogDetailMedium, kNotShown, ""},
    {"10:00:01 0 6 0 \"c6\"", kLogDetailFull, 5, "10:00:01\t\tc6"},
    {"10:00:01 0 7 0 \"c7\"", kLogDetailFull, 6, "10:00:01\t\tc7"},
    {"10:00:01 0 8 0 \"c8\"", kLogDetailFull, 7, "10:00:01\t\tc8"},
    {"10:00:01 0 9 0 \"c9\"", kLogDetailFull, 8, "10:00:01\t\tc9"},
    {"10:00:01 0 5 0 \"c5\"", 3, 3, "10:00:01\t\tc5"},
    // Protocol lines carry quotes inside their text: the text runs to the last quote.
    {"10:00:02 0 4 0 \"257 \"/dir\" created\"", kLogDetailFull, 3, "10:00:02\t\t257 \"/dir\" created"},
    {"10:00:02 0 4 0 \"say \"\"hi\"\"\"", kLogDetailFull, 3, "10:00:02\t\tsay \"\"hi\"\""},
    {"10:00:02 0 4 0 \"\"", kLogDetailFull, 3, "10:00:02\t\t"},
    {"10:00:02 0 4 2 \"indented\"", kLogDetailFull, 3, "10:00:02\t\t    indented"},
    {" 0 1 0 \"no time\"", kLogDetailFull, 4, "\tno time"},
    // Banners and end markers at every level, in the automatic colour.
    {"#Software: Vaultkeep 1.0", kLogDetailBasic, kLogAutoColour, "\t----------- Vaultkeep 1.0 -----------"},
    {">", kLogDetailBasic, kLogAutoColour, "\t"},
    {"> ", kLogDetailFull, kLogAutoColour, "\t"},
    {"#Version: 1.0", kLogDetailFull, kNotShown, ""},
    // Lines of another form, and damaged ones.
    {"10:00:01 0 1 0 Backup Started.", kLogDetailFull, kNotShown, ""},
    {"10:00:01 0 1 0 \"open", kLogDetailFull, kNotShown, ""},
    {"10:00:01 0 1 0 \"text\" trailing", kLogDetailFull, kNotShown, ""},
    {"10:00:01 3 1 0 \"bad kind\"", kLogDetailFull, kNotShown, ""},
    {"10:00:01 0 x 0 \"bad category\"", kLogDetailFull, kNotShown, ""},
    {"10:00:01 01 1 0 \"two digits\"", kLogDetailFull, kNotShown, ""},
    {"10:00:01 0 1 -1 \"signed indent\"", kLogDetailFull, kNotShown, ""},
    {"10:00:01 0 1 4000000000 \"absurd indent\"", kLogDetailFull, kNotShown, ""},
    {"10:00:01 0 1 65 \"indent beyond the bound\"", kLogDetailFull, kNotShown, ""},
    {"10:00:01 0 1", kLogDetailFull, kNotShown, ""},
    {"", kLogDetailFull, kNotShown, ""},
};
// clang-format on

std::string WithoutLineEnd(const std::string& strLine)
{
    // The CR LF is cut off unseen. The size check keeps the unsigned subtraction from wrapping on
    // a text of fewer than two characters.
    return strLine.size() >= 2 ? strLine.substr(0, strLine.size() - 2) : strLine;
}

class CLogTestReader
{
public:
    // Sharing for writing lets the reader open a log that a CLogTestWriter still holds open.
    explicit CLogTestReader(const std::string& strPath)
        : m_hFile(::CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~CLogTestReader() { ::CloseHandle(m_hFile); }

    // One poll's text, handed out in pieces of nRoom bytes as a rich edit asks for it.
    std::string Poll(int nDetail = kLogDetailFull, LONG nRoom = 4096, std::vector<LogRun>* pRuns = nullptr)
    {
        // Nothing but the handle outlives this parser, so the bytes of an unfinished line can
        // reach the next poll only by way of the file position.
        CLogLineParser parser(m_hFile, nDetail);
        std::string strText;
        std::vector<char> buffer(nRoom);
        // Fill returns the number of bytes it put into the buffer, and the text is not terminated,
        // so exactly nDone bytes are appended.
        for (LONG nDone; (nDone = parser.Fill(buffer.data(), nRoom)) > 0;)
            strText.append(buffer.data(), nDone);
        // The loop ends in the same way at the end of the text and at a failure; the error code
        // tells them apart.
        EXPECT_EQ(0u, parser.GetError());
        // Comes after the last Fill and before the parser goes, so that the next poll starts at
        // the first byte not yet shown.
        EXPECT_EQ(0u, parser.GiveBackUnread());
        if (pRuns)
            *pRuns = parser.GetRuns();
        return strText;
    }

private:
    HANDLE m_hFile;
};

// Kind 0 with category 1 shows at every level of detail; tests pass category 4 for a line that
// shows only at Full.
std::string LogLine(const std::string& strText, int nCategory = 1)
{
    return TestLogLine(strText, 0, nCategory);
}
}   // namespace

TEST(LogLineParser, FormsLevelsAndColours)
{
    for (const LineCase& c : kLineCases)
    {
        ShownLogLine shown;
        const bool bShown = ParseLogLine(c.pszLine, c.nDetail, shown);
        // The colour doubles as the expected result, so kLogAutoColour has to differ from
        // kNotShown, or the banner cases would count as skipped.
        EXPECT_EQ(c.nColour != kNotShown, bShown) << c.pszLine;
        // A disagreement is already reported above; the fields are compared only when a line was
        // both expected and shown.
        if (!bShown || c.nColour == kNotShown)
            continue;
        EXPECT_EQ(c.nColour, shown.nColour) << c.pszLine;
        EXPECT_EQ(c.pszShown, WithoutLineEnd(shown.Format())) << c.pszLine;
    }
}

TEST(LogLineParser, LongTextsAreCut)
{
    ShownLogLine shown;
    // The limit applies to the text between the dashes, not to the dashes, so the framed banner is
    // longer than kMaxLogColumn.
    ASSERT_TRUE(ParseLogLine("#Software: " + std::string(5000, 'v'), kLogDetailFull, shown));
    EXPECT_EQ("----------- " + std::string(kMaxLogColumn, 'v') + " -----------", shown.strText);
    ASSERT_TRUE(ParseLogLine(std::string(5000, '9') + " 0 1 0 \"t\"", kLogDetailFull, shown));
    EXPECT_EQ(std::string(kMaxLogColumn, '9'), shown.strTime);
}

TEST(LogLineParser, ALineStillBeingWrittenIsReadWholeLater)
{
    CTestTempFolder folder("logparse");
    CLogTestWriter writer(folder / "backup.log");
    ASSERT_TRUE(writer.IsOpen());
    CLogTestReader reader(folder / "backup.log");

    writer.Write(LogLine("Backup Started."));
    writer.Write("10:00:02 0 4 0 \"257 \"/di");
    EXPECT_EQ("10:00:01\t\tBackup Started.\r\n", reader.Poll());
    // A CR without its LF does not end a line yet, so the poll below still gets nothing.
    writer.Write("r\" created\"\r");
    EXPECT_EQ("", reader.Poll());
    writer.Write("\n" + LogLine("Backup Finished."));
    EXPECT_EQ("10:00:02\t\t257 \"/dir\" created\r\n10:00:01\t\tBackup Finished.\r\n", reader.Poll());
    EXPECT_EQ("", reader.Poll());
}

TEST(LogLineParser, TextHandedOutInSmallPiecesStaysWhole)
{
    CTestTempFolder folder("logparse");
    std::string strLog = "#Software: Vaultkeep\r\n" + LogLine("one") + ">\r\n" + LogLine("two", 4);
    ASSERT_TRUE(WriteWholeFile(folder / "backup.log", strLog));
    const std::string strWhole = CLogTestReader(folder / "backup.log").Poll();
    EXPECT_EQ("\t----------- Vaultkeep -----------\r\n10:00:01\t\tone\r\n\t\r\n10:00:01\t\ttwo\r\n", strWhole);
    // With one byte of room every CR LF is split between two calls of Fill; the larger sizes cut
    // at other places within the lines.
    for (LONG nRoom : {1, 2, 3, 7})
        EXPECT_EQ(strWhole, CLogTestReader(folder / "backup.log").Poll(kLogDetailFull, nRoom)) << nRoom;
}

TEST(LogLineParser, RunsJoinLinesOfOneColourAndAPollTakesAtMostTheirLimit)
{
    CTestTempFolder folder("logparse");
    std::string strLog;
    const size_t nLines = kMaxLogRuns + 100;
    for (size_t n = 0; n < nLines; ++n)
        strLog += LogLine("line " + std::to_string(n), n % 2 ? 1 : 4) + (n == 0 ? LogLine("same colour", 4) : "");
    ASSERT_TRUE(WriteWholeFile(folder / "backup.log", strLog));
    CLogTestReader reader(folder / "backup.log");

    std::vector<LogRun> runs;
    const std::string strFirst = reader.Poll(kLogDetailFull, 4096, &runs);
    ASSERT_EQ(kMaxLogRuns, runs.size());
    EXPECT_EQ(3, runs[0].nColour);
    // A run's length counts the line ends too: 18 bytes for the first line and 23 for the second
    // make 41.
    EXPECT_EQ((int)std::string("10:00:01\t\tline 0\r\n10:00:01\t\tsame colour\r\n").size(), runs[0].nLength);
    size_t nTotal = 0;
    for (const LogRun& run : runs)
        nTotal += run.nLength;
    EXPECT_EQ(strFirst.size(), nTotal);

    const std::string strRest = reader.Poll(kLogDetailFull, 4096, &runs);
    EXPECT_EQ(0u, strRest.find("10:00:01\t\tline 1024\r\n")) << strRest.substr(0, 40);
    EXPECT_EQ(100u, runs.size());
}

TEST(LogLineParser, ALineLongerThanTheBufferIsLeftOutWithANoticeAndTheNextShows)
{
    CTestTempFolder folder("logparse");
    // The text alone is 1,048,576 bytes. The rest of such a line has to be passed over up to its
    // line end, or its tail would be read as a line of its own.
    ASSERT_TRUE(WriteWholeFile(folder / "backup.log",
                               "10:00:01 0 1 0 \"" + std::string(1 << 20, 'x') + "\"\r\n" + LogLine("after")));
    EXPECT_EQ("\t[1 line of the log could not be read and was left out]\r\n10:00:01\t\tafter\r\n",
              CLogTestReader(folder / "backup.log").Poll());
}

// A damaged log does not look whole: a notice stands where its lines were left out. Lines that the
// level of detail hides, and "#" lines, are no damage.
TEST(LogLineParser, UnreadableLinesAreLeftOutWithANoticeInTheirPlace)
{
    CTestTempFolder folder("logparse");
    // The two damaged lines share one notice, placed before the next line shown; the "#" line and
    // the hidden one neither add to its count nor split it. The last damaged line has no shown
    // line after it, and its notice comes at the end of the poll.
    const std::string strLog = LogLine("first") + "garbage\r\n" + "10:00:01 0 1 0 \"open\r\n" + "#Version: 1.0\r\n" +
                               LogLine("hidden at Basic", 4) + LogLine("second") + "10:00:01 7 1 0 \"bad kind\"\r\n";
    ASSERT_TRUE(WriteWholeFile(folder / "backup.log", strLog));
    std::vector<LogRun> runs;
    EXPECT_EQ("10:00:01\t\tfirst\r\n"
              "\t[2 lines of the log could not be read and were left out]\r\n"
              "10:00:01\t\tsecond\r\n"
              "\t[1 line of the log could not be read and was left out]\r\n",
              CLogTestReader(folder / "backup.log").Poll(kLogDetailBasic, 4096, &runs));
    // "first" and "second" have the same colour, but the notice between them keeps their runs
    // apart.
    ASSERT_EQ(4u, runs.size());
    EXPECT_EQ(GetLogLineColour(LOGGER_WARNING, 0), runs[1].nColour);
    EXPECT_EQ(GetLogLineColour(LOGGER_WARNING, 0), runs[3].nColour);
}

TEST(LogLineParser, ZerosAndLoneReturnsInALineBecomeBlanks)
{
    CTestTempFolder folder("logparse");
    // The length is given because a string made from the bare literal would end at the zero byte.
    // It counts all 24 bytes, CR LF included.
    ASSERT_TRUE(WriteWholeFile(folder / "backup.log", std::string("10:00:01 0 1 0 \"a\0b\rc\"\r\n", 24)));
    EXPECT_EQ("10:00:01\t\ta b c\r\n", CLogTestReader(folder / "backup.log").Poll());
}

TEST(LogLineParser, APollHandsOutABoundedAmountAndTheNextGoesOn)
{
    CTestTempFolder folder("logparse");
    std::string strLog;
    // Lines of one category join into a single run, so the limit on runs does not end these polls.
    for (int n = 0; n < 20000; ++n)
        strLog += LogLine("Uploading C:\\Data\\file" + std::to_string(n) + ".dat", 4);
    ASSERT_TRUE(WriteWholeFile(folder / "backup.log", strLog));
    CLogTestReader reader(folder / "backup.log");
    size_t nLines = 0;
    for (int nPoll = 0; nPoll < 10; ++nPoll)
    {
        const std::string strText = reader.Poll();
        // The margin leaves room for a line that crosses the bound: the longest one here shows as
        // 43 bytes.
        EXPECT_LT(strText.size(), kMaxLogPollBytes + 100);
        nLines += std::count(strText.begin(), strText.end(), '\n');
    }
    // The exact total shows that no line is lost or repeated where one poll stops and the next
    // goes on.
    EXPECT_EQ(20000u, nLines);
}
