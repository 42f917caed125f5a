/*
 * Drives CFileLog, FormatLine and OpenLogFile at three levels: pure formatting against a fixed
 * time, writes captured block by block in a recording stream, and real files in a temporary
 * folder. The fake clock pins the time stamp wherever a test compares a complete stamped line. The
 * file tests read back through separate Win32 handles, so they see what another process would see
 * while the log is still open. The last test runs a writer thread against a reader whose handle
 * was opened before the log was re-created.
 */
#include "engine/FileLog.h"

#include "tests/engine/FakeEngineClock.h"
#include "tests/foundation/StreamFakes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Takes the time from the fake clock, so formatting tests use the same kind of value that a log
// driven by that clock gets.
SYSTEMTIME MakeTime(WORD wYear, WORD wMonth, WORD wDay, WORD wHour, WORD wMinute, WORD wSecond)
{
    CFakeEngineClock clock;
    clock.SetLocal(wYear, wMonth, wDay, wHour, wMinute, wSecond);
    return clock.Local();
}

// The viewer's side: opened while the engine writes, so it must let the engine go on writing.
std::string ReadShared(const std::string& strPath)
{
    std::string strData;
    HANDLE hFile = ::CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    // A marker rather than an empty string, so a failed open shows up in the comparison and can't
    // pass for an empty log.
    if (hFile == INVALID_HANDLE_VALUE)
        return "<cannot open>";
    char buffer[65536];
    DWORD dwRead = 0;
    // At the end of the file ReadFile succeeds with zero bytes, so the count ends the loop as well
    // as a failure.
    while (::ReadFile(hFile, buffer, sizeof(buffer), &dwRead, nullptr) && dwRead)
        strData.append(buffer, dwRead);
    ::CloseHandle(hFile);
    return strData;
}

FILETIME CreationTime(const std::string& strPath)
{
    // Zeroed first, so a failed query gives a zero time instead of stack garbage.
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ::GetFileAttributesExA(strPath.c_str(), GetFileExInfoStandard, &data);
    return data.ftCreationTime;
}

} // namespace

TEST(FileLogTest, LinesHaveTheExactFormat)
{
    struct Case
    {
        int nKind;
        int nCategory;
        const char* pszText;
        const char* pszLine;   // null: nothing is written
    };
    // The number after the time is the kind, the next the category. Category 1 gets the date
    // appended, whatever the kind. Trailing breaks are dropped, and each break character inside
    // becomes one space, so "Bye\r\n14" turns into "Bye  14" with two spaces. An empty text writes
    // nothing, but a text of breaks alone still makes a line. Quotes are not escaped. Kind 7 with
    // category 12, like -1 with -1, falls back to kind 2 and category 0.
    const Case cases[] = {
        {0, 1, "Backup Started.", "14:03:07 0 1 0 \"Backup Started. (2007-01-05)\"\r\n"},
        {2, 1, "Restore failed.", "14:03:07 2 1 0 \"Restore failed. (2007-01-05)\"\r\n"},
        {2, 2, "Backup failed.", "14:03:07 2 2 0 \"Backup failed.\"\r\n"},
        {1, 9, "3 files modified or missing.", "14:03:07 1 9 0 \"3 files modified or missing.\"\r\n"},
        {0, 3, "", nullptr},
        {0, 3, "Text ending in a break\r\n", "14:03:07 0 3 0 \"Text ending in a break\"\r\n"},
        {0, 3, "\n\r\n", "14:03:07 0 3 0 \"\"\r\n"},
        {0, 1, "\r\n", "14:03:07 0 1 0 \" (2007-01-05)\"\r\n"},
        {0, 4, "He said \"no\"", "14:03:07 0 4 0 \"He said \"no\"\"\r\n"},
        // Breaks inside a text from outside must not forge lines of their own.
        {0, 4, "221 Bye\r\n14:03:07 2 1 0 \"Forged\"", "14:03:07 0 4 0 \"221 Bye  14:03:07 2 1 0 \"Forged\"\"\r\n"},
        {0, 3, "a\rb\nc\r\n\r\n", "14:03:07 0 3 0 \"a b c\"\r\n"},
        {7, 12, "Out of range", "14:03:07 2 0 0 \"Out of range\"\r\n"},
        {-1, -1, "Negative", "14:03:07 2 0 0 \"Negative\"\r\n"},
    };
    const SYSTEMTIME stNow = MakeTime(2007, 1, 5, 14, 3, 7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszText);
        std::string strLine = "untouched";
        EXPECT_EQ(c.pszLine != nullptr, CFileLog::FormatLine(stNow, c.nKind, c.nCategory, c.pszText, strLine));
        // A null expectation can't be compared with a std::string, so these cases check the return
        // value alone.
        if (c.pszLine != nullptr)
        {
            EXPECT_EQ(c.pszLine, strLine);
        }
    }
}

TEST(FileLogTest, TimeAndDateAreZeroPadded)
{
    // A three-digit year shows that the year is padded to four places too.
    const SYSTEMTIME st = MakeTime(987, 2, 3, 4, 5, 6);
    EXPECT_EQ("04:05:06", FormatLogTime(st));
    EXPECT_EQ("0987-02-03", FormatLogDate(st));
    EXPECT_EQ("23:59:59", FormatLogTime(MakeTime(2038, 12, 31, 23, 59, 59)));
    EXPECT_EQ("2038-12-31", FormatLogDate(MakeTime(2038, 12, 31, 23, 59, 59)));
}

TEST(FileLogTest, EachCallWritesOneWholeLineInOneWrite)
{
    struct Case
    {
        const char* pszName;
        void (*call)(ILog& log);
        // One entry for each write to the stream; an empty list means the stream is not touched.
        std::vector<std::string> blocks;
    };
    const std::string strSeparator = "09:08:07 0 2 0 \"" + std::string(52, '=') + "\"\r\n";
    // Built with GetErrorText, so the test doesn't depend on the wording of the error.
    const std::string strReason = " Reason: " + GetErrorText(ERR_ACCESS_DENIED);
    // The Separator argument acts as bits: 1 is the ruled line, 2 the end marker, and 3 gives both
    // as two writes. ERR_OK leaves out the reason, and in LogFormat gives kind 0. A formatted text
    // of 3000 characters is cut to 1023, yet the closing quote and break are still written.
    const Case cases[] = {
        {"Log", [](ILog& log) { log.Log(3, "Uploading a.txt"); }, {"09:08:07 0 3 0 \"Uploading a.txt\"\r\n"}},
        {"Log of nothing", [](ILog& log) { log.Log(3, ""); }, {}},
        {"LogError", [](ILog& log) { log.LogError(2, "Backup failed.", ERR_ACCESS_DENIED); },
         {"09:08:07 2 2 0 \"Backup failed." + strReason + "\"\r\n"}},
        {"LogError without code", [](ILog& log) { log.LogError(2, "Backup failed.", ERR_OK); },
         {"09:08:07 2 2 0 \"Backup failed.\"\r\n"}},
        {"LogFormat", [](ILog& log) { log.LogFormat(6, ERR_OK, "%d errors found.", 4); },
         {"09:08:07 0 6 0 \"4 errors found.\"\r\n"}},
        {"Separator line", [](ILog& log) { log.Separator(1); }, {strSeparator}},
        {"End marker", [](ILog& log) { log.Separator(2); }, {"> \r\n"}},
        {"Both", [](ILog& log) { log.Separator(3); }, {strSeparator, "> \r\n"}},
        {"Long format", [](ILog& log) { log.LogFormat(3, ERR_OK, "%s", std::string(3000, 'x').c_str()); },
         {"09:08:07 0 3 0 \"" + std::string(1023, 'x') + "\"\r\n"}},
    };
    CFakeEngineClock clock;
    clock.SetLocal(2009, 8, 7, 9, 8, 7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // A new stream for each case keeps blocks from carrying over. It is declared before the
        // log, which holds a pointer to it, and so outlives it.
        CRecordingOutStream stream;
        CFileLog log(&stream, clock);
        c.call(log);
        // Comparing the whole list checks the number of writes as well as their text; a line sent
        // in two pieces would fail.
        EXPECT_EQ(c.blocks, stream.blocks);
    }
}

TEST(FileLogTest, UnboundLogWritesNothingAndDoesNotFail)
{
    CFileLog log;
    log.Log(1, "Backup Started.");
    log.Separator(3);
    CRecordingOutStream stream;
    log.Bind(&stream);
    log.Separator(2);
    // Just the marker written after Bind arrives: calls made while unbound are dropped, not
    // queued.
    EXPECT_EQ(1u, stream.blocks.size());
}

TEST(FileLogTest, NewLogStartsEmptyWithANewCreationTimeAndAppendKeepsTheOld)
{
    CTestTempFolder folder("FileLogTest");
    const std::string strPath = folder / "backup.log";
    CTestTempFolder::WriteFile(strPath, "old line\r\n");
    {
        // An old creation time, so a new one is plain to see.
        HANDLE hFile = ::CreateFileA(strPath.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
        SYSTEMTIME st = MakeTime(2001, 1, 1, 0, 0, 0);
        FILETIME ft;
        ::SystemTimeToFileTime(&st, &ft);
        ::SetFileTime(hFile, &ft, nullptr, nullptr);
        ::CloseHandle(hFile);
    }
    // Read back from the file, so the later comparison uses the time as the file system stored it.
    const FILETIME ftOld = CreationTime(strPath);
    {
        CFileStream file;
        ASSERT_EQ(ERR_OK, OpenLogFile(file, strPath, true));
        // The end marker carries no time stamp, so the file's content can be compared exactly
        // without a fake clock. The block ends the stream's life before the file is read.
        CFileLog(&file).Separator(2);
    }
    EXPECT_EQ("old line\r\n> \r\n", ReadShared(strPath));
    {
        CFileStream file;
        ASSERT_EQ(ERR_OK, OpenLogFile(file, strPath, false));
        CFileLog(&file).Separator(2);
    }
    EXPECT_EQ("> \r\n", ReadShared(strPath));
    const FILETIME ftNew = CreationTime(strPath);
    // CompareFileTime returns 1 when its first argument is the later time.
    EXPECT_EQ(1, ::CompareFileTime(&ftNew, &ftOld));

    // Appending to a log that is not there yet starts one.
    CFileStream file;
    ASSERT_EQ(ERR_OK, OpenLogFile(file, folder / "fresh.log", true));
    CFileStream blocked;
    EXPECT_NE(ERR_OK, OpenLogFile(blocked, folder / "no such folder\\backup.log", false));
}

// The GUI's viewer keeps the log open while a new operation starts and reads it while lines are
// added: it sees every finished line whole, in order, and never a line split in two.
TEST(FileLogTest, ReaderSeesWholeLinesWhileAnotherThreadWrites)
{
    CTestTempFolder folder("FileLogTest");
    const std::string strPath = folder / "backup.log";
    CTestTempFolder::WriteFile(strPath, "previous operation\r\n");
    // Delete sharing is not granted, so OpenLogFile can't start the new log by deleting or
    // renaming this file.
    HANDLE hViewer = ::CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hViewer);

    CFileStream file;
    // The viewer has read nothing yet and stands at offset 0, so "previous operation" must be gone
    // or the first comparison below fails.
    ASSERT_EQ(ERR_OK, OpenLogFile(file, strPath, false));   // re-created under the open viewer
    const int LINE_COUNT = 3000;
    std::atomic<bool> bDone(false);
    std::thread writer([&]() {
        CFileLog log(&file);
        for (int i = 0; i < LINE_COUNT; ++i)
            log.LogFormat(4, ERR_OK, "line %d of a text long enough to cross buffer edges %0200d", i, i);
        // Set after the last line while the stream is still open, so the lines must reach the
        // reader without a close.
        bDone = true;
    });

    std::string strSeen;
    int nNextLine = 0;
    bool bFinalPass = false;
    while (!bFinalPass)
    {
        // The flag is sampled before reading. Sampled afterwards, it could turn true for lines
        // written since the last read, and the loop would end without them.
        bFinalPass = bDone;
        char buffer[8192];
        DWORD dwRead = 0;
        while (::ReadFile(hViewer, buffer, sizeof(buffer), &dwRead, nullptr) && dwRead)
            strSeen.append(buffer, dwRead);
        size_t nEnd;
        // A read may stop in the middle of a line; the rest stays in strSeen until a later read
        // completes it.
        while ((nEnd = strSeen.find("\r\n")) != std::string::npos)
        {
            const std::string strLine = strSeen.substr(0, nEnd);
            strSeen.erase(0, nEnd + 2);
            char szText[300];
            std::snprintf(szText, sizeof(szText), " 0 4 0 \"line %d of a text long enough to cross buffer edges %0200d\"",
                          nNextLine, nNextLine);
            // The first 8 characters are the time, which comes from a running clock here and is
            // skipped. The number in the text proves order, and the 200 padded digits prove that
            // the line is whole.
            ASSERT_EQ(szText, strLine.substr(8));
            ++nNextLine;
        }
    }
    writer.join();
    ::CloseHandle(hViewer);
    EXPECT_EQ(LINE_COUNT, nNextLine);
    // Anything left over would be a line without its break.
    EXPECT_EQ("", strSeen);
}
