// Where the log view starts in a long log: the first of the last lines that the level of detail
// shows, found from the end of the file across its blocks, never counting a line still being
// written.

#include "gui/app/LogTail.h"

#include "gui/app/LogLineParser.h"

#include "LogTestWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct TestLog
{
    std::string strText;
    std::vector<DWORD> starts;   // of the whole lines
    std::vector<std::string> lines;
};

std::string WithoutCrLf(std::string strLine)
{
    return strLine.substr(0, strLine.size() - 2);
}

// Lines of many lengths across several 64 KB blocks, with skipped lines of other forms (one
// longer than a block) and a last line still being written.
TestLog MakeLog()
{
    TestLog log;
    auto add = [&log](const std::string& strLine) {
        log.starts.push_back((DWORD)log.strText.size());
        log.lines.push_back(strLine);
        log.strText += strLine + "\r\n";
    };
    add("#Software: Vaultkeep");
    for (int n = 0; n < 3000; ++n)
    {
        const std::string strText = "file " + std::to_string(n) + std::string((size_t)(n * 37) % 300, 'x');
        add(WithoutCrLf(TestLogLine(strText, n % 7 ? 0 : 2, n % 7 ? 4 : 7, n % 60)));
        if (n == 1000)
            add("#Version: 1.0");
        if (n == 2000)
            add("10:00:00 0 4 0 " + std::string(70000, 'y'));
    }
    add(">");
    log.strText += "10:00:59 2 7 0 \"still being wri";
    return log;
}

}   // namespace

TEST(LogTail, FindsTheStartOfTheLastShownLines)
{
    CTestTempFolder folder("logtail");
    const TestLog log = MakeLog();
    ASSERT_TRUE(WriteWholeFile(folder / "backup.log", log.strText));
    HANDLE hFile = ::CreateFileA((folder / "backup.log").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile);

    for (int nDetail : {kLogDetailFull, kLogDetailBasic})
    {
        for (const size_t nFromLine : {(size_t)0, (size_t)1500})
        {
            // The shown lines from nFromLine on, by the parser's own judgement.
            std::vector<DWORD> shown;
            for (size_t n = nFromLine; n < log.lines.size(); ++n)
                if (IsLogLineShown(log.lines[n], nDetail))
                    shown.push_back(log.starts[n]);
            const DWORD nFrom = log.starts[nFromLine];
            for (const size_t nLines :
                 {(size_t)1, (size_t)2, (size_t)50, shown.size() - 1, shown.size(), shown.size() + 5})
            {
                const DWORD nExpected = nLines <= shown.size() ? shown[shown.size() - nLines] : nFrom;
                DWORD nStart = 12345;
                EXPECT_EQ(0u, FindLogTailStart(hFile, nFrom, (DWORD)log.strText.size(), nDetail, nLines, nStart));
                EXPECT_EQ(nExpected, nStart) << "detail " << nDetail << " from " << nFromLine << " lines " << nLines;
            }
        }
    }
    ::CloseHandle(hFile);
}
