// The log view in a window: it tails the engine's log as it is written, colours lines by kind,
// shows a new log (also one of the same size) from its top, and filters by the level of detail.
// Each state is saved as a screenshot.

#include "gui/app/LogView.h"

#include "LogTestWriter.h"
#include "PictureColours.h"
#include "support/WindowDriver.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
typedef CWindowDriver Driver;

struct LogWindow
{
    CWnd host;
    CLogView view;

    // Only windows that are looked at are shown: every shown window takes time to go away again.
    explicit LogWindow(bool bVisible = false, int nHeight = 200)
    {
        host.CreateEx(0, nullptr, "Backup Log", WS_POPUP | (bVisible ? WS_VISIBLE : 0), 10, 10, 560, nHeight, nullptr,
                      nullptr);
        view.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                        ES_READONLY | ES_WANTRETURN,
                    CRect(0, 0, 560, nHeight), &host, 555);
        view.StartTail();
    }
    ~LogWindow() { host.DestroyWindow(); }

    // The shown lines, without their line ends.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        const std::string strText = CWindowDriver::ReadText(view.m_hWnd);
        size_t nStart = 0;
        for (size_t nEnd; (nEnd = strText.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1)
            lines.push_back(strText.substr(nStart, nEnd - nStart - (nEnd > nStart && strText[nEnd - 1] == '\r')));
        lines.push_back(strText.substr(nStart));
        return lines;
    }
    POINTL PositionOf(long nChar) const
    {
        POINTL pt = {0, 0};
        view.SendMsg(EM_POSFROMCHAR, (WPARAM)&pt, nChar);
        return pt;
    }
    // How the view misses showing the end of the log as a user expects it: the first line shown
    // whole at the top, the last line of text whole at the bottom with less than a line under it,
    // and the scroll thumb at the end (but for the empty line after the last line break). "" when
    // it shows so.
    std::string FindEndMisfit() const
    {
        RECT rcText = {};
        view.SendMsg(EM_GETRECT, 0, (LPARAM)&rcText);
        RECT rcClient = {};
        ::GetClientRect(view.m_hWnd, &rcClient);
        const int nFirst = (int)view.SendMsg(EM_GETFIRSTVISIBLELINE);
        const int nLineHeight = PositionOf((long)view.SendMsg(EM_LINEINDEX, nFirst + 1)).y -
                                PositionOf((long)view.SendMsg(EM_LINEINDEX, nFirst)).y;
        // The line after the last line break is empty.
        const int nLast = (int)view.SendMsg(EM_GETLINECOUNT) - 2;
        const int nFirstTop = PositionOf((long)view.SendMsg(EM_LINEINDEX, nFirst)).y;
        const int nLastBottom = PositionOf((long)view.SendMsg(EM_LINEINDEX, nLast)).y + nLineHeight;
        std::string strMisfit;
        if (nFirstTop < rcText.top)
            strMisfit +=
                "the first line shown starts " + std::to_string(rcText.top - nFirstTop) + " px above the view; ";
        if (nLastBottom > rcClient.bottom)
            strMisfit += "the last line ends " + std::to_string(nLastBottom - rcClient.bottom) + " px below the view; ";
        if (rcClient.bottom - nLastBottom >= nLineHeight)
            strMisfit += std::to_string(rcClient.bottom - nLastBottom) + " px blank under the last line; ";
        SCROLLINFO info = {sizeof(info), SIF_ALL};
        ::GetScrollInfo(view.m_hWnd, SB_VERT, &info);
        // Below the last line of text only the empty line after its line break may be left.
        if (info.nMax + 1 - (info.nPos + (int)info.nPage) >= 2 * nLineHeight)
            strMisfit += "the thumb is at " + std::to_string(info.nPos) + " of " + std::to_string(info.nMax + 1) +
                         " (page " + std::to_string(info.nPage) + ")";
        return strMisfit;
    }
    // The colour of the text at the start of the line (-1: automatic).
    COLORREF ColourOfLine(int nLine)
    {
        const long nChar = (long)view.SendMsg(EM_LINEINDEX, nLine);
        CHARRANGE range = {nChar + 10, nChar + 11};
        view.SendMsg(EM_EXSETSEL, 0, (LPARAM)&range);
        CHARFORMATA format = {};
        format.cbSize = sizeof(format);
        view.SendMsg(EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&format);
        return (format.dwEffects & CFE_AUTOCOLOR) ? (COLORREF)-1 : format.crTextColor;
    }
};

const std::string kKinds = TestLogLine("Backup Started.", 0, 1, 1) + TestLogLine("Connecting", 0, 3, 2) +
                           TestLogLine("257 \"/dir\" created", 0, 4, 3) + TestLogLine("Skipped a.tmp", 1, 0, 4) +
                           TestLogLine("Cannot read b.txt", 2, 7, 5) + TestLogLine("Backup Finished.", 0, 1, 6) +
                           ">\r\n";

std::vector<std::string> Shown(std::initializer_list<const char*> texts)
{
    return std::vector<std::string>(texts.begin(), texts.end());
}

// Whether a pixel of about this colour lies in the picture's rows [nTop, nBottom).
bool HasPixelNear(const std::vector<DWORD>& pixels, int nWidth, int nTop, int nBottom, COLORREF colour)
{
    const DWORD dwWanted = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    for (int y = nTop; y < nBottom; ++y)
        for (int x = 0; x < nWidth; ++x)
            if (pixels[(size_t)y * nWidth + x] == dwWanted)
                return true;
    return false;
}
}   // namespace

TEST(LogViewWindow, TailsTheLogAsItIsWrittenAndColoursByKind)
{
    CTestTempFolder folder("logview");
    CLogTestWriter writer(folder / "backup.log");
    ASSERT_TRUE(writer.IsOpen());
    ASSERT_TRUE(
        writer.Write("#Software: Vaultkeep\r\n" + TestLogLine("Backup Started.") + "10:00:02 0 4 0 \"257 \"/d"));

    LogWindow window(true);
    window.view.Open((folder / "backup.log").c_str());
    EXPECT_EQ(Shown({"\t----------- Vaultkeep -----------", "10:00:01\t\tBackup Started.", ""}), window.Lines());

    // The rest of the half-written line arrives: it shows whole.
    ASSERT_TRUE(writer.Write("ir\" created\"\r\n" + TestLogLine("Cannot read b.txt", 2, 7, 3)));
    window.view.Poll();
    EXPECT_EQ(Shown({"\t----------- Vaultkeep -----------", "10:00:01\t\tBackup Started.",
                     "10:00:02\t\t257 \"/dir\" created", "10:00:03\t\tCannot read b.txt", ""}),
              window.Lines());
    EXPECT_EQ((COLORREF)-1, window.ColourOfLine(0));
    EXPECT_EQ(RGB(0, 0, 255), window.ColourOfLine(1));
    EXPECT_EQ(RGB(31, 111, 31), window.ColourOfLine(2));
    EXPECT_EQ(RGB(255, 0, 0), window.ColourOfLine(3));

    // The user put the caret on the first line: the selection stays while lines arrive (and the
    // log is not taken for a new one).
    CHARRANGE selection = {2, 5};
    window.view.SendMsg(EM_EXSETSEL, 0, (LPARAM)&selection);
    ASSERT_TRUE(writer.Write(TestLogLine("Backup Finished.", 0, 1, 4)));
    window.view.Poll();
    EXPECT_EQ("10:00:04\t\tBackup Finished.", window.Lines()[4]);
    CHARRANGE after = {0, 0};
    window.view.SendMsg(EM_EXGETSEL, 0, (LPARAM)&after);
    EXPECT_EQ(2, after.cpMin);
    EXPECT_EQ(5, after.cpMax);

    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(Driver::Capture(window.host.m_hWnd, nWidth, nHeight, pixels));
    EXPECT_TRUE(HasPixelNear(pixels, nWidth, 0, nHeight, RGB(255, 0, 0)));
    EXPECT_TRUE(HasPixelNear(pixels, nWidth, 0, nHeight, RGB(31, 111, 31)));
    Driver::SaveScreenshot(window.host.m_hWnd, "log_view_tail");
}

TEST(LogViewWindow, ANewLogIsShownFromItsTop)
{
    struct Case
    {
        const char* pszName;
        std::string strFirst;
        std::string strSecond;
        std::vector<std::string> shown;
    };
    const std::string kSeparator(52, '=');
    // Two quick runs that noticed no change write logs of the same size.
    const Case cases[] = {
        {"same size",
         TestLogLine("No changes noticed.", 0, 1, 1),
         TestLogLine("No changes noticed.", 0, 1, 2),
         {"10:00:02\t\tNo changes noticed.", ""}},
        {"smaller",
         TestLogLine("Backup Started.") + TestLogLine("Backup Finished."),
         TestLogLine("Short", 0, 1, 9),
         {"10:00:09\t\tShort", ""}},
        {"larger",
         TestLogLine("One"),
         TestLogLine("Two", 0, 1, 2) + TestLogLine("Three", 0, 1, 3),
         {"10:00:02\t\tTwo", "10:00:03\t\tThree", ""}},
        // A refresh and the backup after it in the same second: both begin with the same line.
        {"larger, begun in the same second",
         TestLogLine(kSeparator, 0, 2) + TestLogLine("Refresh started.") + TestLogLine("All files are identical."),
         TestLogLine(kSeparator, 0, 2) + TestLogLine("Backup Started.") + TestLogLine("Looking for changes.") +
             TestLogLine("Uploading file: a.txt", 0, 4) + TestLogLine("Backup Finished."),
         {"10:00:01\t\t" + kSeparator, "10:00:01\t\tBackup Started.", "10:00:01\t\tLooking for changes.",
          "10:00:01\t\tUploading file: a.txt", "10:00:01\t\tBackup Finished.", ""}},
    };
    for (const Case& c : cases)
    {
        CTestTempFolder folder("logview");
        {
            CLogTestWriter writer(folder / "backup.log");
            ASSERT_TRUE(writer.Write(c.strFirst));
        }
        LogWindow window;
        window.view.Open((folder / "backup.log").c_str());
        ASSERT_EQ((size_t)std::count(c.strFirst.begin(), c.strFirst.end(), '\n') + 1, window.Lines().size())
            << c.pszName;
        ::Sleep(20);   // a creation time of its own
        {
            CLogTestWriter writer(folder / "backup.log");
            ASSERT_TRUE(writer.Write(c.strSecond));
        }
        window.view.Poll();
        EXPECT_EQ(c.shown, window.Lines()) << c.pszName;
    }
}

// A view opened after a mark shows what was written after it: the lines that an operation adds
// to the log of the one before it, not those; a log created anew since shows from its top.
TEST(LogViewWindow, AViewOpenedFromAMarkShowsTheLinesAfterIt)
{
    const std::string strBefore = TestLogLine("Downloading backup configuration from remote server.") +
                                  TestLogLine("Backup configuration was downloaded.", 0, 1, 2);
    const std::string strAfter = TestLogLine("Restore started.", 0, 1, 3);
    const struct
    {
        const char* pszName;
        bool bNewLog;
        std::vector<std::string> shown;
    } cases[] = {
        {"lines added", false, {"10:00:03\t\tRestore started.", ""}},
        {"a new log", true, {"10:00:03\t\tRestore started.", ""}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CTestTempFolder folder("logview");
        std::unique_ptr<CLogTestWriter> pWriter(new CLogTestWriter(folder / "backup.log"));
        ASSERT_TRUE(pWriter->Write(strBefore));
        LogWindow window;
        window.view.OpenFrom((folder / "backup.log").c_str(), (DWORD)strBefore.size());
        EXPECT_EQ(Shown({""}), window.Lines()) << "nothing from before the mark";
        if (c.bNewLog)
        {
            pWriter.reset();
            ::Sleep(20);   // a creation time of its own
            pWriter.reset(new CLogTestWriter(folder / "backup.log"));
        }
        ASSERT_TRUE(pWriter->Write(strAfter));
        window.view.Poll();
        EXPECT_EQ(c.shown, window.Lines());
    }
}

// Lines that come while the view has no room (its pane collapsed, or dragged down to a sliver)
// show once it has room again: the newest at the bottom, the time off the left border.
TEST(LogViewWindow, AViewGivenRoomAgainShowsTheNewestLinesFromTheLeftBorder)
{
    const struct
    {
        const char* pszName;
        int nHeight;
        bool bHidden;
    } cases[] = {{"collapsed", 0, true}, {"a sliver", 12, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CTestTempFolder folder("logview");
        CLogTestWriter writer(folder / "backup.log");
        std::string strLog;
        for (int n = 0; n < 40; ++n)
            strLog += TestLogLine("First run, line " + std::to_string(n), 0, 1, n % 60);
        ASSERT_TRUE(writer.Write(strLog));
        LogWindow window(true, 130);
        window.view.Open((folder / "backup.log").c_str());
        window.view.MoveWindow(0, 0, 560, c.nHeight);
        if (c.bHidden)
            window.view.ShowWindow(SW_HIDE);
        ASSERT_TRUE(writer.Write(TestLogLine("Came while small, one", 0, 1, 41) +
                                 TestLogLine("Came while small, two", 0, 1, 42)));
        window.view.Poll();
        window.view.MoveWindow(0, 0, 560, 130);
        window.view.ShowWindow(SW_SHOW);

        const int nLines = (int)window.view.SendMsg(EM_GETLINECOUNT);
        ASSERT_EQ("10:00:42\t\tCame while small, two", window.Lines()[(size_t)nLines - 2]);
        const POINTL ptNewest = window.PositionOf((long)window.view.SendMsg(EM_LINEINDEX, nLines - 2));
        CRect rcClient;
        window.view.GetClientRect(&rcClient);
        EXPECT_GE(ptNewest.y, 0);
        const int nLineHeight = ptNewest.y - window.PositionOf((long)window.view.SendMsg(EM_LINEINDEX, nLines - 3)).y;
        EXPECT_LE(ptNewest.y + nLineHeight, rcClient.bottom) << "the newest line below the view";
        EXPECT_GT(window.view.SendMsg(EM_GETFIRSTVISIBLELINE), 0) << "the view shows the oldest lines";
        EXPECT_GE(ptNewest.x, 2) << "the time cut at the left border";
        Driver::SaveScreenshot(window.host.m_hWnd, std::string("log_view_given_room_again_") + c.pszName);
    }
}

TEST(LogViewWindow, EachLevelOfDetailShowsItsLines)
{
    CTestTempFolder folder("logview");
    {
        CLogTestWriter writer(folder / "backup.log");
        ASSERT_TRUE(writer.Write(kKinds));
    }
    const struct
    {
        int nDetail;
        const char* pszScreenshot;
        std::vector<std::string> shown;
    } levels[] = {
        {kLogDetailBasic,
         "log_view_basic",
         {"10:00:01\t\tBackup Started.", "10:00:05\t\tCannot read b.txt", "10:00:06\t\tBackup Finished.", "\t", ""}},
        {kLogDetailMedium,
         "log_view_medium",
         {"10:00:01\t\tBackup Started.", "10:00:02\t\tConnecting", "10:00:04\t\tSkipped a.tmp",
          "10:00:05\t\tCannot read b.txt", "10:00:06\t\tBackup Finished.", "\t", ""}},
        {kLogDetailFull,
         "log_view_full",
         {"10:00:01\t\tBackup Started.", "10:00:02\t\tConnecting", "10:00:03\t\t257 \"/dir\" created",
          "10:00:04\t\tSkipped a.tmp", "10:00:05\t\tCannot read b.txt", "10:00:06\t\tBackup Finished.", "\t", ""}},
    };
    LogWindow window(true);
    window.view.Open((folder / "backup.log").c_str());
    for (const auto& level : levels)
    {
        window.view.SetDetail(level.nDetail);
        window.view.Reset(true);
        EXPECT_EQ(Shown({""}), window.Lines()) << level.nDetail;   // emptied; the next tick reads
        window.view.Poll();
        EXPECT_EQ(level.shown, window.Lines()) << level.nDetail;
        Driver::SaveScreenshot(window.host.m_hWnd, level.pszScreenshot);
    }
}

TEST(LogViewWindow, AMissingLogShowsOnceItAppears)
{
    CTestTempFolder folder("logview");
    LogWindow window;
    window.view.Open((folder / "backup.log").c_str());
    EXPECT_EQ(Shown({""}), window.Lines());
    window.view.Poll();
    {
        CLogTestWriter writer(folder / "backup.log");
        ASSERT_TRUE(writer.Write(TestLogLine("Backup Started.")));
    }
    window.view.Poll();
    EXPECT_EQ(Shown({"10:00:01\t\tBackup Started.", ""}), window.Lines());
}

// Lets the view's own timer tick once: whether that tick was quiet (called for no idle work).
bool NextTickIsQuiet(LogWindow& window)
{
    const DWORD dwStart = ::GetTickCount();
    while (::GetTickCount() - dwStart < CWindowDriver::kDefaultTimeout)
    {
        MSG msg;
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        ::DispatchMessageA(&msg);
        if (msg.message == WM_TIMER && msg.hwnd == window.view.m_hWnd)
            return window.view.IsQuietTick(msg.wParam);
    }
    ADD_FAILURE() << "the view's timer did not tick";
    return false;
}

// The view looks at its file every half second: a look that finds the log as it was, or still
// no log, calls for no idle work; new lines and a new log do.
TEST(LogViewWindow, ATickThatFindsTheLogAsItWasIsQuiet)
{
    CTestTempFolder folder("logview");
    LogWindow window;
    window.view.Open((folder / "backup.log").c_str());
    EXPECT_TRUE(NextTickIsQuiet(window)) << "no log yet";
    CLogTestWriter writer(folder / "backup.log");
    ASSERT_TRUE(writer.Write(TestLogLine("No changes noticed.", 0, 1, 1)));
    EXPECT_FALSE(NextTickIsQuiet(window)) << "the log appeared";
    EXPECT_TRUE(NextTickIsQuiet(window)) << "as it was";
    ASSERT_TRUE(writer.Write(TestLogLine("Backup Started.", 0, 1, 2)));
    EXPECT_FALSE(NextTickIsQuiet(window)) << "a line added";
    EXPECT_TRUE(NextTickIsQuiet(window)) << "as it was after the line";
    EXPECT_EQ(Shown({"10:00:01\t\tNo changes noticed.", "10:00:02\t\tBackup Started.", ""}), window.Lines());
}

// A window that shows the view paints before the log is read: the file is opened and read at the
// view's first tick, which follows the paints that were due; a log still missing is read once it
// appears.
TEST(LogViewWindow, AViewOpenedLaterReadsItsLogAtTheFirstTickAfterThePaints)
{
    CTestTempFolder folder("logview");
    {
        CLogTestWriter writer(folder / "backup.log");
        ASSERT_TRUE(writer.Write(TestLogLine("Backup Started.") + TestLogLine("Backup Finished.", 0, 1, 2)));
    }
    LogWindow window(true);
    window.view.OpenLater((folder / "backup.log").c_str());
    EXPECT_EQ(Shown({""}), window.Lines()) << "read before the paint";
    window.host.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);

    bool bPainted = false;
    bool bTicked = false;
    const DWORD dwStart = ::GetTickCount();
    while (!bTicked && ::GetTickCount() - dwStart < CWindowDriver::kDefaultTimeout)
    {
        MSG msg;
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        if (msg.message == WM_PAINT && msg.hwnd == window.view.m_hWnd)
            bPainted = true;
        if (msg.message == WM_TIMER && msg.hwnd == window.view.m_hWnd)
        {
            EXPECT_TRUE(bPainted) << "the tick came before the view's paint";
            EXPECT_EQ(Shown({""}), window.Lines());
            bTicked = true;
        }
        ::DispatchMessageA(&msg);
    }
    ASSERT_TRUE(bTicked) << "the view's timer did not tick";
    EXPECT_EQ(Shown({"10:00:01\t\tBackup Started.", "10:00:02\t\tBackup Finished.", ""}), window.Lines());

    LogWindow missing;
    missing.view.OpenLater((folder / "later.log").c_str());
    EXPECT_TRUE(NextTickIsQuiet(missing)) << "no log yet";
    {
        CLogTestWriter writer(folder / "later.log");
        ASSERT_TRUE(writer.Write(TestLogLine("No changes noticed.")));
    }
    EXPECT_FALSE(NextTickIsQuiet(missing)) << "the log appeared";
    EXPECT_EQ(Shown({"10:00:01\t\tNo changes noticed.", ""}), missing.Lines());
}

// Many long lines: the count and the first that differs, rather than all of them.
void ExpectSameLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual)
{
    EXPECT_EQ(expected.size(), actual.size());
    const auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    if (mismatch.first != expected.end())
        ADD_FAILURE() << "line " << (mismatch.first - expected.begin()) << ": expected \"" << *mismatch.first
                      << "\", shown \"" << (mismatch.second != actual.end() ? *mismatch.second : "(none)") << "\"";
}

// A read that takes the last line of the log as its last allowed line leaves nothing for a
// catch-up read: the view goes back to its quiet ticks at once.
TEST(LogViewWindow, AReadThatEndsAtItsBoundAndAtTheLogsEndIsNotCaughtUp)
{
    CTestTempFolder folder("logview");
    CLogTestWriter writer(folder / "backup.log");
    const int nLines = 200;   // a first read's lines
    std::string strLog;
    for (int n = 0; n < nLines; ++n)
        strLog += TestLogLine("Uploading C:\\Data\\f" + std::to_string(n) + ".txt");
    ASSERT_TRUE(writer.Write(strLog));

    LogWindow window;
    window.view.Open((folder / "backup.log").c_str());
    EXPECT_FALSE(window.view.IsCatchingUp());
    const std::vector<std::string> lines = window.Lines();
    ASSERT_EQ((size_t)nLines + 1, lines.size());
    EXPECT_NE(std::string::npos, lines[nLines - 1].find("\\f199.txt")) << lines[nLines - 1];

    // One line more is left for the next read, and comes with it.
    ASSERT_TRUE(writer.Write(TestLogLine("Uploading C:\\Data\\g.txt")));
    LogWindow again;
    again.view.Open((folder / "backup.log").c_str());
    EXPECT_TRUE(again.view.IsCatchingUp());
    again.view.Poll();
    EXPECT_FALSE(again.view.IsCatchingUp());
    EXPECT_EQ((size_t)nLines + 2, again.Lines().size());
}

// A log of a large backup: only its newest lines go into the control (older ones leave it as new
// ones come), read in several polls, each line whole and in its colour, the user's selection
// staying on its text. Paths carry the characters that RTF gives a meaning.
TEST(LogViewWindow, ALargeLogShowsItsNewestLinesInSlices)
{
    const int kKept = 400;
    auto line = [](int n) {
        const std::string strText =
            "Uploading C:\\Data\\{" + std::to_string(n) + "}\\M\xfcller " + std::string(250, 'x');
        return TestLogLine(strText, n % 3 == 2 ? 2 : 0, n % 3 == 1 ? 1 : 4, n % 60);
    };
    auto shown = [](int n) {
        char szTime[16];
        std::snprintf(szTime, sizeof(szTime), "10:00:%02d", n % 60);
        return std::string(szTime) + "\t\tUploading C:\\Data\\{" + std::to_string(n) + "}\\M\xfcller " +
               std::string(250, 'x');
    };
    auto newest = [&shown](int nEnd) {
        std::vector<std::string> lines;
        for (int n = nEnd - kKept; n < nEnd; ++n)
            lines.push_back(shown(n));
        lines.push_back("");
        return lines;
    };
    auto pollUntilShown = [](LogWindow& window) {
        int nPolls = 1;
        for (; window.view.IsCatchingUp() && nPolls < 200; ++nPolls)
            window.view.Poll();
        return nPolls;
    };

    CTestTempFolder folder("logview");
    CLogTestWriter writer(folder / "backup.log");
    std::string strLog;
    for (int n = 0; n < 1000; ++n)
        strLog += line(n);
    ASSERT_TRUE(writer.Write(strLog));

    LogWindow window(true);
    window.view.SetLineLimit(kKept);
    window.view.Open((folder / "backup.log").c_str());
    EXPECT_GT(pollUntilShown(window), 1);
    ExpectSameLines(newest(1000), window.Lines());
    for (int nLine : {0, 1, 2})
    {
        const COLORREF expected[] = {RGB(31, 111, 31), RGB(0, 0, 255), RGB(255, 0, 0)};
        EXPECT_EQ(expected[(1000 - kKept + nLine) % 3], window.ColourOfLine(nLine)) << nLine;
    }

    // The user selects a few characters of a line; more lines come and the oldest leave.
    const long nChar = (long)window.view.SendMsg(EM_LINEINDEX, 50);
    CHARRANGE selection = {nChar + 10, nChar + 30};
    window.view.SendMsg(EM_EXSETSEL, 0, (LPARAM)&selection);
    char szBefore[64] = {};
    window.view.SendMsg(EM_GETSELTEXT, 0, (LPARAM)szBefore);
    strLog.clear();
    for (int n = 1000; n < 1030; ++n)
        strLog += line(n);
    ASSERT_TRUE(writer.Write(strLog));
    // The slice is sized by what the last one cost: on a loaded machine 30 lines take more than one.
    window.view.Poll();
    pollUntilShown(window);
    ExpectSameLines(newest(1030), window.Lines());
    char szAfter[64] = {};
    window.view.SendMsg(EM_GETSELTEXT, 0, (LPARAM)szAfter);
    EXPECT_STREQ(szBefore, szAfter);
    Driver::SaveScreenshot(window.host.m_hWnd, "log_view_large");
}

// A long log in an empty view: the first read shows the lines of the last screen, the next puts
// the older lines that are kept above them without moving the view or the user's selection, and
// a new log drops the older lines still to come.
TEST(LogViewWindow, ALongLogShowsItsLastScreenFirstAndTheOlderLinesAboveIt)
{
    const int kKept = 300;
    const int kWritten = 1000;
    auto shown = [](int n) {
        char szTime[16];
        std::snprintf(szTime, sizeof(szTime), "10:00:%02d", n % 60);
        return std::string(szTime) + "\t\tUploading C:\\Data\\{" + std::to_string(n) + "}.txt";
    };
    CTestTempFolder folder("logview");
    {
        CLogTestWriter writer(folder / "backup.log");
        std::string strLog;
        for (int n = 0; n < kWritten; ++n)
            strLog += TestLogLine("Uploading C:\\Data\\{" + std::to_string(n) + "}.txt", n % 3 == 2 ? 2 : 0,
                                  n % 3 == 1 ? 1 : 4, n % 60);
        ASSERT_TRUE(writer.Write(strLog));
    }

    LogWindow window(true);
    window.view.SetLineLimit(kKept);
    window.view.Open((folder / "backup.log").c_str());
    EXPECT_TRUE(window.view.IsCatchingUp());
    const std::vector<std::string> first = window.Lines();
    ASSERT_GT(first.size(), 10u);
    ASSERT_LT(first.size(), (size_t)kKept);
    for (size_t nLine = 0; nLine + 1 < first.size(); ++nLine)
        ASSERT_EQ(shown(kWritten - (int)first.size() + 1 + (int)nLine), first[nLine]) << nLine;
    const int nFirstVisible = (int)window.view.SendMsg(EM_GETFIRSTVISIBLELINE);
    EXPECT_EQ(first.size() - 1, (size_t)window.view.SendMsg(EM_EXLINEFROMCHAR, 0, -1))
        << "the caret is on the last line";

    // The user selects part of a shown line before the older lines come.
    const long nChar = (long)window.view.SendMsg(EM_LINEINDEX, nFirstVisible + 1);
    CHARRANGE selection = {nChar + 12, nChar + 30};
    window.view.SendMsg(EM_EXSETSEL, 0, (LPARAM)&selection);
    char szBefore[64] = {};
    window.view.SendMsg(EM_GETSELTEXT, 0, (LPARAM)szBefore);
    const std::string strFirstVisible = first[(size_t)nFirstVisible];

    for (int nPolls = 0; window.view.IsCatchingUp() && nPolls < 100; ++nPolls)
        window.view.Poll();
    std::vector<std::string> kept;
    for (int n = kWritten - kKept; n < kWritten; ++n)
        kept.push_back(shown(n));
    kept.push_back("");
    ExpectSameLines(kept, window.Lines());
    char szAfter[64] = {};
    window.view.SendMsg(EM_GETSELTEXT, 0, (LPARAM)szAfter);
    EXPECT_STREQ(szBefore, szAfter);
    EXPECT_EQ(strFirstVisible, window.Lines()[(size_t)window.view.SendMsg(EM_GETFIRSTVISIBLELINE)]);
    // The user's lines were the last screen: with the older lines above them, they still are. The
    // picture shows them before the colours are read below, which moves the caret to the top.
    EXPECT_EQ("", window.FindEndMisfit());
    Driver::SaveScreenshot(window.host.m_hWnd, "log_view_long_log");
    const COLORREF colours[] = {RGB(31, 111, 31), RGB(0, 0, 255), RGB(255, 0, 0)};
    for (int nLine : {0, 1, 2})
        EXPECT_EQ(colours[(kWritten - kKept + nLine) % 3], window.ColourOfLine(nLine)) << nLine;

    // A new log comes before the older lines of the last one went in: only the new log shows.
    LogWindow again;
    again.view.Open((folder / "backup.log").c_str());
    ASSERT_TRUE(again.view.IsCatchingUp());
    ::Sleep(20);   // a creation time of its own
    {
        CLogTestWriter writer(folder / "backup.log");
        ASSERT_TRUE(writer.Write(TestLogLine("Backup Started.", 0, 1, 7)));
    }
    again.view.Poll();
    EXPECT_EQ(Shown({"10:00:07\t\tBackup Started.", ""}), again.Lines());
    EXPECT_FALSE(again.view.IsCatchingUp());
}

// The log is set in the font of the rest of the window (the stock GUI font as GDI draws it), the
// time keeps off the left border, and the texts start in one column after it.
TEST(LogViewWindow, LinesAreSetInTheWindowsFontWithTheTimeOffTheBorder)
{
    CTestTempFolder folder("logview");
    CLogTestWriter writer(folder / "backup.log");
    ASSERT_TRUE(writer.Write(kKinds));
    LogWindow window(true);
    window.view.Open((folder / "backup.log").c_str());
    ASSERT_EQ("10:00:01\t\tBackup Started.", window.Lines()[0]);

    CClientDC dc(&window.view);
    CGdiSelection font(dc.m_hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE time = {0, 0}, text = {0, 0};
    ::GetTextExtentPoint32A(dc.m_hDC, "10:00:01", 8, &time);
    ::GetTextExtentPoint32A(dc.m_hDC, "Backup Started", 14, &text);
    int nTextColumn = -1;
    for (int nLine : {0, 4})
    {
        const long nStart = (long)window.view.SendMsg(EM_LINEINDEX, nLine);
        const POINTL ptStart = window.PositionOf(nStart);
        EXPECT_GE(ptStart.x, 2) << nLine;
        EXPECT_NEAR(time.cx, window.PositionOf(nStart + 8).x - ptStart.x, 1) << "the time in the GUI font";
        const int nText = window.PositionOf(nStart + 10).x;
        if (nLine == 0)
        {
            EXPECT_NEAR(text.cx, window.PositionOf(nStart + 10 + 14).x - nText, 1) << "the text in the GUI font";
        }
        EXPECT_GT(nText, window.PositionOf(nStart + 8).x) << nLine;
        EXPECT_TRUE(nTextColumn == -1 || nTextColumn == nText) << "one column for the texts";
        nTextColumn = nText;
    }
    Driver::SaveScreenshot(window.host.m_hWnd, "log_view_columns");
}

// Lines that come while the view is shown change its scroll bars as well: a bar that comes covers
// what the text area showed there, and a thumb moves. What the display shows then is what the view
// draws when painted anew.
TEST(LogViewWindow, LinesThatComeLeaveNoStalePaintInTheScrollBars)
{
    auto longLines = [](int nFirst, int nCount) {
        std::string strLines;
        for (int n = nFirst; n < nFirst + nCount; ++n)
            strLines += TestLogLine(
                "Uploading file: C:\\Data\\" + std::string(90, 'w') + "\\" + std::to_string(n) + ".txt", 0, 4, n % 60);
        return strLines;
    };
    const struct
    {
        const char* pszName;
        std::string strShown;
        std::string strComing;
    } cases[] = {
        {"bars_come", TestLogLine("Backup Started.") + TestLogLine("Looking for changes."), longLines(0, 40)},
        {"thumb_moves", longLines(0, 40), longLines(40, 40)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CTestTempFolder folder("logview");
        CLogTestWriter writer(folder / "backup.log");
        ASSERT_TRUE(writer.Write(c.strShown));
        LogWindow window(true, 130);
        window.view.Open((folder / "backup.log").c_str());
        ASSERT_TRUE(Driver::WaitForPainted(window.host.m_hWnd));
        ASSERT_TRUE(writer.Write(c.strComing));
        window.view.Poll();
        const std::string strPicture = std::string("log_view_lines_came_") + c.pszName;
        EXPECT_EQ("", PictureColours::FindStalePaint(window.view.m_hWnd, strPicture + "_stale"));
        Driver::SaveScreenshot(window.host.m_hWnd, strPicture);
    }
}

// A log at its end shows its last lines whole, whatever the view's height: the first line shown
// starts at the top, the last one ends inside the view with less than a line under it, and the
// thumb is at the end; also once the view grew taller at the end, as a pane does.
TEST(LogViewWindow, ALogAtItsEndShowsItsLastLinesWhole)
{
    CTestTempFolder folder("logview");
    {
        CLogTestWriter writer(folder / "backup.log");
        std::string strLog;
        for (int n = 0; n < 80; ++n)
            strLog += TestLogLine("Uploading C:\\Data\\file" + std::to_string(n) + ".txt", 0, 4, n % 60);
        ASSERT_TRUE(writer.Write(strLog));
    }
    for (const int nHeight : {150, 155, 161, 166, 172})
    {
        SCOPED_TRACE(nHeight);
        LogWindow window(true, nHeight);
        window.view.Open((folder / "backup.log").c_str());
        for (int nPolls = 0; window.view.IsCatchingUp() && nPolls < 100; ++nPolls)
            window.view.Poll();
        EXPECT_EQ("", window.FindEndMisfit());
        if (nHeight == 161)
            Driver::SaveScreenshot(window.host.m_hWnd, "log_view_at_end");
        ::SetWindowPos(window.host.m_hWnd, nullptr, 0, 0, 560, nHeight + 23, SWP_NOMOVE | SWP_NOZORDER);
        ::SetWindowPos(window.view.m_hWnd, nullptr, 0, 0, 560, nHeight + 23, SWP_NOMOVE | SWP_NOZORDER);
        EXPECT_EQ("", window.FindEndMisfit()) << "taller";
        if (nHeight == 161)
            Driver::SaveScreenshot(window.host.m_hWnd, "log_view_at_end_taller");
    }
}

// A line a little wider than the view is not cut at its border: whatever the view's width, as a
// pane's changes, either the line ends inside the text area or the view scrolls sideways to its end.
TEST(LogViewWindow, ALineWiderThanTheViewCanBeScrolledToItsEnd)
{
    CTestTempFolder folder("logview");
    {
        CLogTestWriter writer(folder / "backup.log");
        ASSERT_TRUE(writer.Write(TestLogLine("Backup Started.", 0, 1, 1) +
                                 TestLogLine("Backup failed. Reason: The item or object needed for the operation is "
                                             "not there. (80000006h)",
                                             2, 3, 2)));
    }
    const int kHeight = 120;
    LogWindow window(true, kHeight);
    window.view.Open((folder / "backup.log").c_str());
    for (int nPolls = 0; window.view.IsCatchingUp() && nPolls < 100; ++nPolls)
        window.view.Poll();
    const long nLine = (long)window.view.SendMsg(EM_LINEINDEX, 1);
    const long nLineEnd = nLine + (long)window.view.SendMsg(EM_LINELENGTH, (WPARAM)nLine);
    const int nEndInWide = window.PositionOf(nLineEnd).x;
    int nCut = 0;
    for (int nWidth = nEndInWide + 12; nWidth > nEndInWide - 40; --nWidth)
    {
        SCOPED_TRACE(nWidth);
        ::SetWindowPos(window.host.m_hWnd, nullptr, 0, 0, nWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER);
        ::SetWindowPos(window.view.m_hWnd, nullptr, 0, 0, nWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER);
        RECT rcText = {};
        window.view.SendMsg(EM_GETRECT, 0, (LPARAM)&rcText);
        const int nEnd = window.PositionOf(nLineEnd).x;
        SCROLLINFO info = {sizeof(info), SIF_ALL};
        const bool bScrolls = (::GetWindowLongA(window.view.m_hWnd, GWL_STYLE) & WS_HSCROLL) != 0 &&
                              ::GetScrollInfo(window.view.m_hWnd, SB_HORZ, &info) &&
                              info.nMax + 1 - info.nMin > (int)info.nPage;
        if (nEnd > rcText.right && !bScrolls)
        {
            ADD_FAILURE() << "the line ends " << nEnd - rcText.right << " px past the text area (" << rcText.right
                          << ") with no way to scroll to it; range " << info.nMin << ".." << info.nMax << ", page "
                          << info.nPage;
            if (nCut++ == 0)
                Driver::SaveScreenshot(window.host.m_hWnd, "log_view_line_cut_at_the_border");
        }
    }
}
