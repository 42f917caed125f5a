// The failure report dialog as a user meets it: a program crashes, its crash handler loads
// Faultview.dll from the program's folder and the dialog appears. It is driven on the display:
// the header, the details with their copy, and sending through a Simple MAPI stand-in beside
// the program, falling back to a recording mail client.
#include "faultview/ReportMail.h"

#include "MapiRecord.h"
#include "support/WindowDriver.h"

#include "tests/support/ProgramRun.h"
#include "tests/support/SavedRegistryValue.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <mapi.h>

#include <map>
#include <string>
#include <vector>

namespace
{
typedef CWindowDriver Driver;

const char* const kMailtoKey = "mailto\\shell\\open\\command";
const ULONG kMapiUserAbort = 1;
const ULONG kMapiFailure = 2;

bool WaitForMapiCalls(const std::string& strFolder, size_t nCount)
{
    return Driver::WaitFor([&]() { return ReadMapiCalls(strFolder).size() >= nCount; });
}

std::string ReadClipboardText()
{
    std::string strText;
    if (!::OpenClipboard(nullptr))
        return strText;
    if (HANDLE hData = ::GetClipboardData(CF_TEXT))
    {
        if (const char* pszText = static_cast<const char*>(::GlobalLock(hData)))
        {
            strText = pszText;
            ::GlobalUnlock(hData);
        }
    }
    ::CloseClipboard();
    return strText;
}

// Another process may hold the clipboard for a moment, so each use waits for it.
bool WaitToOpenClipboard()
{
    return Driver::WaitFor([]() { return ::OpenClipboard(nullptr) != FALSE; });
}

bool ClearClipboard()
{
    if (!WaitToOpenClipboard())
        return false;
    ::EmptyClipboard();
    ::CloseClipboard();
    return true;
}

// The text on the clipboard once there is one; empty when none came.
std::string WaitForClipboardText()
{
    std::string strText;
    Driver::WaitFor([&]() { return !(strText = ReadClipboardText()).empty(); });
    return strText;
}

// A crashing program in a folder whose name holds what a "mailto:" address must not take as it
// stands, with the real Faultview.dll, a MAPI stand-in and a recording mail client.
class CCrashScene
{
public:
    explicit CCrashScene(bool bWithMapi)
        : m_root("faultview"),
          m_handler(HKEY_CLASSES_ROOT, kMailtoKey, nullptr),
          m_mapiOverride(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\CrashTestChild.exe\\DllOverrides", "mapi32")
    {
        // Windows takes a MAPI32.DLL from the program's folder before its own; wine prefers its
        // built-in library of that name unless the program's settings say otherwise.
        m_mapiOverride.SetText("native");
        m_root.Folder("R&D #1 100%, x=y");
        m_strFolder = m_root / "R&D #1 100%, x=y\\";
        const std::string strBin = GetTestBinFolder();
        ::CopyFileA((strBin + "CrashTestChild.exe").c_str(), (m_strFolder + "CrashTestChild.exe").c_str(), FALSE);
        ::CopyFileA((strBin + "Faultview.dll").c_str(), (m_strFolder + "Faultview.dll").c_str(), FALSE);
        if (bWithMapi)
            ::CopyFileA((strBin + "MapiStandIn.dll").c_str(), (m_strFolder + "MAPI32.DLL").c_str(), FALSE);
        ::CopyFileA((strBin + "CommandRecorder.exe").c_str(), MailClient().c_str(), FALSE);
        m_handler.SetText("\"" + MailClient() + "\" \"%1\"");
    }
    ~CCrashScene()
    {
        if (m_hProcess)
        {
            if (::WaitForSingleObject(m_hProcess, 0) != WAIT_OBJECT_0)
                ::TerminateProcess(m_hProcess, 99);
            ::WaitForSingleObject(m_hProcess, 10000);
            ::CloseHandle(m_hProcess);
        }
    }

    const std::string& Folder() const { return m_strFolder; }
    std::string MailClient() const { return m_root / "mail.exe"; }
    const CSavedRegistryValue& Handler() const { return m_handler; }
    void SetMapiResult(ULONG nResult) const { WriteWholeFile(m_strFolder + "MAPI32.DLL.result", std::to_string(nResult)); }

    // Starts the program, which crashes; the report dialog, or null.
    HWND Crash()
    {
        std::string strCommand = "\"" + m_strFolder + "CrashTestChild.exe\" fault";
        STARTUPINFOA startup = { sizeof(startup) };
        PROCESS_INFORMATION process = {};
        if (!::CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, m_strFolder.c_str(), &startup, &process))
            return nullptr;
        ::CloseHandle(process.hThread);
        m_hProcess = process.hProcess;
        return Driver::WaitForShownWindow("#32770", "Vaultkeep");
    }
    bool WaitForEnd() const { return ::WaitForSingleObject(m_hProcess, 20000) == WAIT_OBJECT_0; }

private:
    CTestTempFolder m_root;
    std::string m_strFolder;
    CSavedRegistryValue m_handler;
    CSavedRegistryValue m_mapiOverride;
    HANDLE m_hProcess = nullptr;
};

bool Contains(const std::vector<std::string>& texts, const std::string& strText)
{
    return std::find(texts.begin(), texts.end(), strText) != texts.end();
}

// The client area's pixel, from a capture of the whole window.
DWORD ClientPixel(HWND hWnd, const std::vector<DWORD>& pixels, int nWidth, int x, int y)
{
    RECT window;
    ::GetWindowRect(hWnd, &window);
    POINT origin = { 0, 0 };
    ::ClientToScreen(hWnd, &origin);
    return pixels[(size_t)(origin.y - window.top + y) * nWidth + (origin.x - window.left + x)];
}
} // namespace

TEST(FailureReportDlgTest, CrashShowsTheReportItsDetailsAndSendsThroughMapiThenTheMailClient)
{
    CCrashScene scene(true);
    scene.SetMapiResult(0);
    HWND hDialog = scene.Crash();
    ASSERT_NE(nullptr, hDialog);
    const std::string strReport = ReadWholeFile(scene.Folder() + "failure.log");
    ASSERT_NE(std::string::npos, strReport.find("\r\nUnhandled Exception in Application:\r\n"));

    // The texts of the template; no close button in the caption.
    const std::vector<std::string> texts = Driver::ReadChildTexts(hDialog);
    for (const char* pszText : { "&Send Error Report", "&Don't Send", "Please tell us about this problem.", "click here.",
                                 "To see what data this error report contains," })
        EXPECT_TRUE(Contains(texts, pszText)) << pszText;
    EXPECT_EQ(0, ::GetWindowLongA(hDialog, GWL_STYLE) & WS_SYSMENU);

    // The white band with the hand (the program has no icon) and the apology.
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(Driver::Capture(hDialog, nWidth, nHeight, pixels));
    RECT client;
    ::GetClientRect(hDialog, &client);
    EXPECT_EQ(0xFFFFFFu, ClientPixel(hDialog, pixels, nWidth, 3, 3));
    EXPECT_EQ(0xFFFFFFu, ClientPixel(hDialog, pixels, nWidth, client.right - 3, 50));
    EXPECT_NE(0xFFFFFFu, ClientPixel(hDialog, pixels, nWidth, 3, 70));
    int nIconPixels = 0, nTextPixels = 0;
    for (int y = 13; y < 45; ++y)
    {
        for (int x = client.right - 45; x < client.right - 13; ++x)
            nIconPixels += ClientPixel(hDialog, pixels, nWidth, x, y) != 0xFFFFFFu;
        for (int x = 26; x < client.right - 58; ++x)
            nTextPixels += ClientPixel(hDialog, pixels, nWidth, x, y) != 0xFFFFFFu;
    }
    EXPECT_GT(nIconPixels, 50);
    EXPECT_GT(nTextPixels, 200);
    EXPECT_FALSE(Driver::SaveScreenshot(hDialog, "FailureReportDialog").empty());

    // The details show the report with Windows line ends, and copy exactly that.
    Driver::Click(::GetDlgItem(hDialog, 1005));
    HWND hDetails = Driver::WaitForShownWindow("#32770", "Error Details");
    ASSERT_NE(nullptr, hDetails);
    EXPECT_EQ(strReport, Driver::ReadText(::GetDlgItem(hDetails, 1003)));
    EXPECT_FALSE(Driver::SaveScreenshot(hDetails, "FailureReportDetails").empty());
    const HWND hCopy = ::GetDlgItem(hDetails, 1004);
    ASSERT_TRUE(ClearClipboard());
    Driver::Click(hCopy);
    EXPECT_EQ(strReport, WaitForClipboardText());

    // Another program holds the clipboard when Copy is pressed: the copy waits for it. The click
    // is sent, so that when the send gives up the copy has either run (and found the clipboard
    // taken) or is still waiting for it.
    ASSERT_TRUE(ClearClipboard());
    ASSERT_TRUE(WaitToOpenClipboard());
    DWORD_PTR nAnswer = 0;
    ::SendMessageTimeoutA(hCopy, BM_CLICK, 0, 0, SMTO_NORMAL, 500, &nAnswer);
    ::CloseClipboard();
    EXPECT_EQ(strReport, WaitForClipboardText()) << "the copy was lost";
    Driver::Click(::GetDlgItem(hDetails, IDCANCEL));
    EXPECT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hDetails); }));

    // MAPI takes the message: the dialog stays.
    Driver::Click(::GetDlgItem(hDialog, IDOK));
    ASSERT_TRUE(WaitForMapiCalls(scene.Folder(), 1));
    std::map<std::string, std::string> call = ReadMapiCalls(scene.Folder())[0];
    const std::string strSubjectStart = "Vaultkeep v";
    EXPECT_EQ(0u, call["subject"].find(strSubjectStart)) << call["subject"];
    EXPECT_NE(std::string::npos, call["subject"].find(" Build: ")) << call["subject"];
    EXPECT_EQ(" Failure Report", call["subject"].substr(call["subject"].size() - 15));
    const std::map<std::string, std::string> expected = {
        { "session", "0" },
        { "parent", "0" },
        { "flags", std::to_string(MAPI_LOGON_UI | MAPI_DIALOG) },
        { "note", "Please send this error report to support@example.com\\nThis will help us to resolve the problem.\\n\\n"
                  "Thanks,\\n  Vaultkeep Support Team." },
        { "recipients", "1" },
        { "recipient.class", std::to_string(MAPI_TO) },
        { "recipient.name", "Vaultkeep Support" },
        { "recipient.address", "SMTP:support@example.com" },
        { "files", "1" },
        { "file.position", std::to_string(0xFFFFFFFFu) },
        { "file.path", scene.Folder() + "failure.log" },
        { "file.name", "Failure Report.txt" },
    };
    for (const auto& entry : expected)
        EXPECT_EQ(entry.second, call[entry.first]) << entry.first;

    // The user cancels in the mail program: the dialog stays and no mail client starts.
    scene.SetMapiResult(kMapiUserAbort);
    Driver::Click(::GetDlgItem(hDialog, IDOK));
    ASSERT_TRUE(WaitForMapiCalls(scene.Folder(), 2));

    // MAPI fails: the mail client gets the "mailto:" address and the dialog ends.
    scene.SetMapiResult(kMapiFailure);
    Driver::Click(::GetDlgItem(hDialog, IDOK));
    ASSERT_TRUE(WaitForMapiCalls(scene.Folder(), 3));
    ASSERT_TRUE(WaitForRecordedCommands(scene.MailClient(), 1));
    ASSERT_TRUE(scene.WaitForEnd());
    const std::vector<std::string> started = ReadRecordedCommands(scene.MailClient());
    ASSERT_EQ(1u, started.size());
    ReportMail mail;
    mail.strMailbox = "support@example.com";
    const std::string strSubject = call["subject"];
    mail.strAppName = strSubject.substr(0, strSubject.find(" Build: "));
    mail.strBuild = strSubject.substr(mail.strAppName.size() + 8, strSubject.size() - mail.strAppName.size() - 8 - 15);
    mail.strReportPath = scene.Folder() + "failure.log";
    EXPECT_EQ("\"" + scene.MailClient() + "\" \"" + BuildMailtoAddress(mail) + "\"", started[0]);
    EXPECT_NE(std::string::npos, started[0].find("R%26D%20%231%20100%25%2C%20x%3Dy")) << started[0];
}

TEST(FailureReportDlgTest, WithoutAMailClientTheDialogSaysSoAndStaysUntilDontSend)
{
    CCrashScene scene(true);
    scene.SetMapiResult(kMapiFailure);
    ASSERT_TRUE(scene.Handler().Remove());
    HWND hDialog = scene.Crash();
    ASSERT_NE(nullptr, hDialog);

    Driver::Click(::GetDlgItem(hDialog, IDOK));
    HWND hMessage = nullptr;
    ASSERT_TRUE(Driver::WaitFor([&]() {
        hMessage = Driver::FindTopWindow("#32770", "Error");
        return hMessage != nullptr && Driver::IsVisible(hMessage);
    }));
    EXPECT_TRUE(Contains(Driver::ReadChildTexts(hMessage), "Failed to open Mail Client."));
    EXPECT_FALSE(Driver::SaveScreenshot(hMessage, "FailureReportNoMailClient").empty());
    Driver::Click(::GetDlgItem(hMessage, IDOK));
    EXPECT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hMessage); }));
    EXPECT_TRUE(::IsWindow(hDialog));

    Driver::Click(::GetDlgItem(hDialog, IDCANCEL));
    ASSERT_TRUE(scene.WaitForEnd());
    EXPECT_EQ(1u, ReadMapiCalls(scene.Folder()).size());
    EXPECT_TRUE(ReadRecordedCommands(scene.MailClient()).empty());
}
