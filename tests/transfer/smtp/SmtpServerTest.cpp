// Mail through a real SMTP server (aiosmtpd, started by the test fixture) that demands AUTH LOGIN
// and records every message it accepts.

#include "transfer/CertificateTrust.h"
#include "transfer/SmtpSession.h"
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace
{
    const char USER[] = VK_SMTP_TEST_USER;
    const char PASSWORD[] = VK_SMTP_TEST_PASSWORD;

    // build/peers/smtp/<configuration>, found from build/bin where the test program is.
    std::string PeerFolder(const char* szConfiguration)
    {
        char szPath[MAX_PATH];
        ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
        // Two cuts at the last backslash: "...\build\bin\x.exe" loses the program name, then
        // "\bin", which leaves "...\build" for the peers folder to hang on.
        std::string strPath = szPath;
        strPath.erase(strPath.find_last_of('\\'));
        strPath.erase(strPath.find_last_of('\\'));
        return strPath + "\\peers\\smtp\\" + szConfiguration;
    }

    // The fixture writes the port it chose from its port base: wine does not pass variables
    // named VK_* on to Windows programs.
    unsigned short ServerPort(const char* szConfiguration)
    {
        // atoi stops at the first character that is no digit, so a line end after the number does
        // not matter.
        return (unsigned short)std::atoi(ReadWholeFile(PeerFolder(szConfiguration) + "\\port").c_str());
    }

    // The recorded message that holds the marker; other tests' messages are there too.
    std::string FindRecorded(const char* szConfiguration, const std::string& strMarker, int nWaitMs = 5000)
    {
        // Polls, since the message may reach the folder after the session has ended. The first
        // look comes at once, then one every 100 ms up to and including nWaitMs: 5000 gives 51
        // looks, 300 gives 4.
        const std::string strFolder = PeerFolder(szConfiguration) + "\\mail\\";
        for (int nWaited = 0; nWaited <= nWaitMs; nWaited += 100)
        {
            // The folder is listed anew in each round, so files that appear during the wait are
            // found too.
            WIN32_FIND_DATAA found;
            HANDLE hFind = ::FindFirstFileA((strFolder + "*.eml").c_str(), &found);
            if (hFind != INVALID_HANDLE_VALUE)
            {
                do
                {
                    std::string strData = ReadWholeFile(strFolder + found.cFileName);
                    if (strData.find(strMarker) != std::string::npos)
                    {
                        ::FindClose(hFind);
                        return strData;
                    }
                } while (::FindNextFileA(hFind, &found));
                ::FindClose(hFind);
            }
            ::Sleep(100);
        }
        // An empty string means that the marker did not show up in time. One test counts on that
        // as its good result.
        return "";
    }

    // Text that sets one message apart from those of other tests and earlier runs: test name,
    // process id and milliseconds since the system started. Report() puts it into the subject,
    // where FindRecorded() looks for it.
    std::string Marker(const char* szTest)
    {
        return std::string(szTest) + "-" + std::to_string(::GetCurrentProcessId()) + "-" +
               std::to_string(::GetTickCount64());
    }

    // The MIME boundary without its quotes, or an empty string when the text has none. The 10
    // added below is the length of boundary=" with its opening quote.
    std::string BoundaryOf(const std::string& strText)
    {
        size_t nStart = strText.find("boundary=\"");
        if (nStart == std::string::npos)
            return "";
        nStart += 10;
        return strText.substr(nStart, strText.find('"', nStart) - nStart);
    }

    // The search goes on behind the inserted text, so a replacement is not replaced again: with
    // "\r\n.." for "\r\n.", three dots at a line start become two, not one. strOld must not be
    // empty, as an empty text is found at every position and the loop would not end.
    void ReplaceAll(std::string& strText, const std::string& strOld, const std::string& strNew)
    {
        for (size_t nPos = 0; (nPos = strText.find(strOld, nPos)) != std::string::npos; nPos += strNew.size())
            strText.replace(nPos, strOld.size(), strNew);
    }

    // A file in the temp folder that lives as long as the object. Its name holds only the process
    // id, so no two objects may exist at the same time in one program: they would share one file,
    // and the first to go would delete it.
    class ScratchFile
    {
    public:
        explicit ScratchFile(const std::string& strContent)
        {
            char szTemp[MAX_PATH];
            ::GetTempPathA(MAX_PATH, szTemp);
            m_strPath = std::string(szTemp) + "SmtpServerTest." + std::to_string(::GetCurrentProcessId()) + ".dat";
            HANDLE hFile = ::CreateFileA(m_strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            DWORD dwDone = 0;
            ::WriteFile(hFile, strContent.data(), (DWORD)strContent.size(), &dwDone, nullptr);
            ::CloseHandle(hFile);
        }
        ~ScratchFile() { ::DeleteFileA(m_strPath.c_str()); }
        const std::string& Path() const { return m_strPath; }

    private:
        std::string m_strPath;
    };

    // Starts Winsock for each test and gives it back afterwards; Windows counts these calls, so
    // they have to stay paired.
    class SmtpServer : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            WSADATA data;
            ASSERT_EQ(0, ::WSAStartup(MAKEWORD(2, 2), &data));
        }
        void TearDown() override { ::WSACleanup(); }

        // Sets the session up but does not connect. A test may still change a setting before
        // Connect(), as the one with the changed certificate does with the host.
        static void Configure(CSmtpSession& session, const char* szConfiguration, const char* szPassword = PASSWORD)
        {
            session.SetHost("127.0.0.1");
            session.SetPort(ServerPort(szConfiguration));
            session.SetUser(USER);
            session.SetPassword(szPassword);
        }

        // A message with one recipient of each kind, To, Cc and Bcc, so the recorded envelope
        // shows whether all three are passed on.
        static CMailMessage Report(const std::string& strMarker)
        {
            CMailMessage message;
            message.m_from = CMailAddress("backup@example.com", "Backup Engine");
            message.m_to = CMailAddress("admin@example.com");
            message.AddCc(CMailAddress("cc@example.com"));
            message.AddBcc(CMailAddress("bcc@example.com"));
            message.m_strSubject = "Backup report " + strMarker;
            // The third body line is a single dot. In SMTP that ends the message, so it arrives
            // whole only if the sender doubles the dot and the server removes the extra one.
            message.AddPart(CMimePart("*** Backup Status: ***\r\nState:\t\tFinished\r\n.\r\nA line with a dot.\r\n",
                                      "text/plain", "iso-8859-1", 0));
            return message;
        }
    };
}

TEST_F(SmtpServer, ReportWithAttachmentArrivesThroughLogin)
{
    // 31 is odd, so the products run through all 256 byte values before they repeat; zero bytes
    // and line ends are among them.
    std::string strContent;
    for (int i = 0; i < 5000; ++i)
        strContent += (char)((i * 31) & 0xFF);
    ScratchFile attachment(strContent);
    const std::string strMarker = Marker("attachment");
    CMailMessage message = Report(strMarker);
    message.AddAttachment(CMailAttachment(attachment.Path().c_str(), nullptr, nullptr, 0, "backup.log"));
    // Taken before sending, to compose the expected text from below.
    CMailMessage expectedMessage = message;

    CSmtpSession session;
    Configure(session, "plain");
    ASSERT_TRUE(session.Connect());
    EXPECT_TRUE(session.IsExtended());
    EXPECT_FALSE(session.IsSecure());   // this server offers no STARTTLS
    ASSERT_EQ(0, session.SendMessage(message)) << session.GetLastReply();
    session.Disconnect();

    std::string strRecorded = FindRecorded("plain", strMarker);
    ASSERT_FALSE(strRecorded.empty());
    // The server's X-Test lines end with the first empty line; the 4 steps over "\r\n\r\n" to
    // where the message itself starts.
    size_t nBody = strRecorded.find("\r\n\r\n") + 4;
    EXPECT_EQ(std::string("X-Test-Auth-User: ") + USER + "\r\n"
              "X-Test-TLS: no\r\n"
              "X-Test-Helo: " + [] { char sz[64] = {}; DWORD n = sizeof(sz); ::GetComputerNameA(sz, &n); return std::string(sz); }() + "\r\n"
              "X-Test-Mail-From: backup@example.com\r\n"
              "X-Test-Rcpt-To: admin@example.com, cc@example.com, bcc@example.com\r\n\r\n",
              strRecorded.substr(0, nBody));

    // The server got the composed text exactly, dot-stuffing undone; only the boundary's time differs.
    std::string strExpected;
    ASSERT_EQ(ERR_OK, expectedMessage.Compose(strExpected));
    // With the boundary made equal, the remaining text can be compared whole. The next step takes
    // back the doubled dots: the body line ".." becomes "." again.
    ReplaceAll(strExpected, BoundaryOf(strExpected), BoundaryOf(strRecorded));
    ReplaceAll(strExpected, "\r\n..", "\r\n.");
    strExpected += "\r\n";   // the end mark begins with a line end of its own
    EXPECT_EQ(strExpected, strRecorded.substr(nBody));
}

TEST_F(SmtpServer, WrongPasswordLeavesMessageUnsent)
{
    const std::string strMarker = Marker("wrong-password");
    CMailMessage message = Report(strMarker);
    CSmtpSession session;
    Configure(session, "plain", "not the password");
    ASSERT_TRUE(session.Connect());   // a refused login does not fail the connection
    // SendMessage returns 0 on success and here the server's reply code: 530 asks for
    // authentication first.
    EXPECT_EQ(530, session.SendMessage(message));
    session.Disconnect();
    // The message should never appear, so the whole wait is always spent; hence the short one.
    EXPECT_EQ("", FindRecorded("plain", strMarker, 300));
}

TEST_F(SmtpServer, StartTlsComesBeforeTheLogin)
{
    const unsigned short nPort = ServerPort("starttls");
    // The test server makes a new certificate each time it starts.
    CCertificateTrust::Forget("127.0.0.1", nPort);
    const std::string strMarker = Marker("starttls");
    // Base64 turns three bytes of 0x7F into "f39/", which makes the start of the encoded
    // attachment easy to recognise below.
    ScratchFile attachment(std::string(3000, '\x7F') + "end");
    CMailMessage message = Report(strMarker);
    message.AddAttachment(CMailAttachment(attachment.Path().c_str(), nullptr, nullptr, 0, "backup.log"));
    CSmtpSession session;
    Configure(session, "starttls");
    ASSERT_TRUE(session.Connect()) << session.GetLastReply();
    EXPECT_TRUE(session.IsSecure());
    ASSERT_EQ(0, session.SendMessage(message)) << session.GetLastReply();
    session.Disconnect();

    std::string strRecorded = FindRecorded("starttls", strMarker);
    ASSERT_FALSE(strRecorded.empty());
    // Position 0 ties the match to the server's own lines at the top of the record.
    EXPECT_EQ(0u, strRecorded.find(std::string("X-Test-Auth-User: ") + USER + "\r\nX-Test-TLS: yes\r\n"));
    EXPECT_NE(std::string::npos, strRecorded.find("filename=\"backup.log\"\r\n\r\nf39/f39/"));

    // The certificate is remembered: the next session meets the same one and goes on.
    CSmtpSession again;
    // No Forget() in between: this connection has to pass with what the first one stored.
    Configure(again, "starttls");
    EXPECT_TRUE(again.Connect());
    EXPECT_TRUE(again.IsSecure());
    again.Disconnect();
    // A later run meets a new certificate on the same host and port, so the entry must not stay
    // behind.
    CCertificateTrust::Forget("127.0.0.1", nPort);
}

TEST_F(SmtpServer, ChangedCertificateStopsTheSessionBeforeTheLogin)
{
    // By another name than the test above, whose remembered certificate it must not disturb.
    const unsigned short nPort = ServerPort("starttls");
    // Stores an entry for this host and port that the server's certificate does not match.
    CCertificateTrust::Set("localhost", nPort, std::string(64, '0'));
    CSmtpSession session;
    Configure(session, "starttls");
    session.SetHost("localhost");
    // Unlike a refused login, which still lets Connect() succeed, a certificate mismatch makes it
    // fail and leaves no connection open.
    EXPECT_FALSE(session.Connect());
    EXPECT_FALSE(session.IsConnected());
    CCertificateTrust::Forget("localhost", nPort);
}
