/*
 * Runs CSmtpSession against a scripted peer on a loopback port and checks both ends: return values
 * and hook calls on the client, recorded command lines on the server. A test builds the peer
 * first, because the session needs its port. The peer's Finish and Received wait until the client
 * has closed, so they come after Disconnect or a failed Connect; on an open session they would
 * block until the peer's receive timeout. Where a test does not disconnect, the session is still
 * destroyed before the peer, which lets the peer's thread end.
 */
#include "ScriptedSmtpPeer.h"

#include "transfer/SmtpSession.h"

#include "foundation/Base64.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace
{
    typedef CScriptedSmtpPeer Peer;
    typedef std::vector<Peer::Step> Steps;

    // Joins the parts into one flat list, so that single steps, command-and-answer pairs and whole
    // logins can be mixed in a script.
    Steps Script(std::initializer_list<Steps> parts)
    {
        Steps script;
        for (const Steps& part : parts)
            script.insert(script.end(), part.begin(), part.end());
        return script;
    }

    std::string Base64(const std::string& strText)
    {
        CBase64 base64;
        base64.Encode(strText.data(), strText.size());
        return base64.GetText();
    }

    std::string Computer()
    {
        char szName[MAX_COMPUTERNAME_LENGTH + 1] = {};
        DWORD dwSize = sizeof(szName);
        ::GetComputerNameA(szName, &dwSize);
        return szName;
    }

    const char USER[] = "reporter";
    const char PASSWORD[] = "Pa55:word";

    const Steps GREETING = {Peer::Send("220 scripted ESMTP\r\n")};
    const Steps EHLO_WITH_LOGIN = Peer::Answer("250-scripted\r\n250-AUTH LOGIN\r\n250 8BITMIME\r\n");
    // Three exchanges in order: AUTH LOGIN gets the user prompt, the user name gets the password
    // prompt, and the password gets szOutcome.
    Steps Login(const char* szUserPrompt = "VXNlcm5hbWU6", const char* szOutcome = "235 2.7.0 accepted\r\n")
    {
        return Script({Peer::Answer(std::string("334 ") + szUserPrompt + "\r\n"), Peer::Answer("334 UGFzc3dvcmQ6\r\n"),
                       Peer::Answer(szOutcome)});
    }

    // Records what the hooks are told.
    class CRecordingSession : public CSmtpSession
    {
    public:
        CRecordingSession(unsigned short nPort, const char* szUser = USER)
        {
            SetHost("127.0.0.1");
            SetPort(nPort);
            SetUser(szUser);
            SetPassword(PASSWORD);
        }
        // Disconnecting here, not in the base destructor, means that hooks called on the way out
        // still reach these overrides while their vectors exist.
        ~CRecordingSession() override { Disconnect(); }

        int OnError(int nCode, const std::string& strReply) override
        {
            errors.push_back(nCode);
            texts.push_back(strReply);
            return 0;
        }
        // Kept apart from errors because the two differ: a rejected recipient appears here alone
        // when the message still goes out, while a refused login appears in both.
        int OnReplyError(int nCode, const std::string& strReply) override
        {
            replyErrors.push_back(nCode);
            texts.push_back(strReply);
            return 0;
        }
        void OnReply(const char* szCommand, int nCode, const std::string& strReply) override
        {
            // The greeting answers no command, so a null pointer is stored as a placeholder. This
            // keeps commands and codes in step, with the greeting at index 0.
            commands.push_back(szCommand ? szCommand : "<greeting>");
            codes.push_back(nCode);
            texts.push_back(strReply);
        }
        bool OnSendProgress(const char*, int nSent, int nTotal) override
        {
            progress.push_back(nSent);
            progressTotal = nTotal;
            return true;
        }

        std::vector<int> errors, replyErrors, codes, progress;
        std::vector<std::string> commands, texts;
        int progressTotal = 0;
    };

    // A message with all that sending needs: a sender, one recipient and a text part. Tests then
    // change just what they examine.
    CMailMessage SimpleMessage()
    {
        CMailMessage message;
        message.m_from = CMailAddress("backup@example.com");
        message.m_to = CMailAddress("admin@example.com");
        message.m_strSubject = "Report";
        message.AddPart(CMimePart("All went well.\r\n", "text/plain", "iso-8859-1", 0));
        return message;
    }
}

TEST(SmtpSession, RefusedEhloFallsBackToHeloWithoutLogin)
{
    Peer peer(Script({GREETING, Peer::Answer("500 unknown command\r\n"), Peer::Answer("250 hello\r\n")}));
    // A user name is set, so the missing AUTH LOGIN in the expected list shows that a session
    // opened with HELO does not try to log in.
    CRecordingSession session(peer.Port());
    ASSERT_TRUE(session.Connect());
    EXPECT_FALSE(session.IsExtended());
    session.Disconnect();
    const std::vector<std::string> expected = {"EHLO " + Computer(), "HELO " + Computer(), "QUIT"};
    EXPECT_EQ(expected, peer.Finish());
}

TEST(SmtpSession, NoLoginWithoutUserName)
{
    Peer peer(Script({GREETING, EHLO_WITH_LOGIN}));
    // The server offers AUTH LOGIN, so the empty user name is what keeps the login from starting.
    CRecordingSession session(peer.Port(), "");
    ASSERT_TRUE(session.Connect());
    EXPECT_TRUE(session.IsExtended());
    session.Disconnect();
    const std::vector<std::string> expected = {"EHLO " + Computer(), "QUIT"};
    EXPECT_EQ(expected, peer.Finish());
}

TEST(SmtpSession, LoginAnswersPromptsWhateverTheirCaseAndNeverShowsThePassword)
{
    // "dXNlcm5hbWU6" is "username:" in lower case.
    Peer peer(Script({GREETING, EHLO_WITH_LOGIN, Login("dXNlcm5hbWU6")}));
    CRecordingSession session(peer.Port());
    ASSERT_TRUE(session.Connect());
    session.Disconnect();
    const std::vector<std::string> expected = {"EHLO " + Computer(), "AUTH LOGIN", Base64(USER), Base64(PASSWORD),
                                               "QUIT"};
    EXPECT_EQ(expected, peer.Finish());
    EXPECT_TRUE(session.errors.empty());
    // The hooks may feed a log, so neither the plain password nor its Base64 form may reach them,
    // although the peer did receive the latter.
    for (const std::string& strShown : session.commands)
    {
        EXPECT_EQ(std::string::npos, strShown.find(Base64(PASSWORD)));
        EXPECT_EQ(std::string::npos, strShown.find(PASSWORD));
    }
    // Index 4 is the password line, after the greeting, EHLO, AUTH LOGIN and the user name.
    EXPECT_EQ(std::string("***\r\n"), session.commands[4]);
}

TEST(SmtpSession, UnknownPromptEndsLogin)
{
    Peer peer(Script({GREETING, EHLO_WITH_LOGIN, Peer::Answer("334 V2hvIGFyZSB5b3U/\r\n")}));
    CRecordingSession session(peer.Port());
    ASSERT_TRUE(session.Connect());
    // A failed login does not fail Connect; it is reported with the code of the prompt itself. The
    // braces matter: with parentheses the vector would hold 334 zeros.
    EXPECT_EQ(std::vector<int>{334}, session.errors);
}

TEST(SmtpSession, RefusedPasswordConnectsAndMailFromRetriesLoginOnce)
{
    const Steps refused = Login("VXNlcm5hbWU6", "535 5.7.8 bad credentials\r\n");
    const Steps required = Peer::Answer("530 5.7.0 authentication required\r\n");
    // The first refused login belongs to Connect. MAIL FROM then gets 530, which sets off one more
    // login; that is refused too, MAIL FROM is still repeated, and its second 530 is returned
    // without a third login.
    Peer peer(Script({GREETING, EHLO_WITH_LOGIN, refused, required, refused, required}));
    CRecordingSession session(peer.Port());
    ASSERT_TRUE(session.Connect());
    EXPECT_EQ(std::vector<int>{535}, session.replyErrors);
    EXPECT_EQ(std::vector<int>{535}, session.errors);
    CMailMessage message = SimpleMessage();
    EXPECT_EQ(530, session.SendMessage(message));
    session.Disconnect();
    const std::string strLogin[] = {"AUTH LOGIN", Base64(USER), Base64(PASSWORD)};
    std::vector<std::string> expected = {"EHLO " + Computer()};
    expected.insert(expected.end(), strLogin, strLogin + 3);
    expected.push_back("MAIL FROM: <backup@example.com>");
    expected.insert(expected.end(), strLogin, strLogin + 3);
    expected.push_back("MAIL FROM: <backup@example.com>");
    expected.push_back("QUIT");
    EXPECT_EQ(expected, peer.Finish());
}

TEST(SmtpSession, RejectedToWithAcceptedCcStillSendsData)
{
    Peer peer(Script({GREETING, Peer::Answer("250 ok\r\n"), Peer::Answer("250 sender ok\r\n"),
                      Peer::Answer("550 5.1.1 no such user\r\n"), Peer::Answer("251 will forward\r\n"),
                      Peer::Answer("354 go ahead\r\n"), {Peer::Data(), Peer::Send("250 queued\r\n")}}));
    CRecordingSession session(peer.Port(), "");
    ASSERT_TRUE(session.Connect());
    CMailMessage message = SimpleMessage();
    message.AddCc(CMailAddress("cc@example.com"));
    // Taken before sending, so that the expected text is composed from a message SendMessage has
    // not touched.
    CMailMessage copy = message;
    EXPECT_EQ(0, session.SendMessage(message));
    EXPECT_EQ(std::vector<int>{550}, session.replyErrors);
    EXPECT_TRUE(session.errors.empty());
    session.Disconnect();
    const std::vector<std::string>& received = peer.Finish();
    // EHLO, MAIL FROM, two RCPT TO, DATA, the message text as one entry, and QUIT.
    ASSERT_EQ(7u, received.size());
    EXPECT_EQ("RCPT TO: <admin@example.com>", received[2]);
    EXPECT_EQ("RCPT TO: <cc@example.com>", received[3]);
    EXPECT_EQ("DATA", received[4]);
    std::string strComposed;
    copy.Compose(strComposed);
    // The comparison starts at the Subject header and leaves out what stands before it. The peer
    // records message data with its end mark, so the mark is added to the expected text.
    EXPECT_EQ(strComposed.substr(strComposed.find("Subject:")) + "\r\n.\r\n",
              received[5].substr(received[5].find("Subject:")));
}

TEST(SmtpSession, EveryRecipientRejectedReturnsLastRejectionWithoutData)
{
    Peer peer(Script({GREETING, Peer::Answer("250 ok\r\n"), Peer::Answer("250 sender ok\r\n"),
                      Peer::Answer("550 no such user\r\n"), Peer::Answer("553 not allowed\r\n"),
                      Peer::Answer("554 no\r\n")}));
    CRecordingSession session(peer.Port(), "");
    ASSERT_TRUE(session.Connect());
    CMailMessage message = SimpleMessage();
    message.AddCc(CMailAddress("cc@example.com"));
    message.AddBcc(CMailAddress("bcc@example.com"));
    // The codes are 550, 553 and 554 in the order To, Cc, Bcc. The last one is returned and is the
    // sole entry in errors; DATA must not follow, since nobody would receive the text.
    EXPECT_EQ(554, session.SendMessage(message));
    EXPECT_EQ(std::vector<int>{554}, session.errors);
    session.Disconnect();
    EXPECT_FALSE(peer.Received("DATA"));
    EXPECT_TRUE(peer.Received("RCPT TO: <bcc@example.com>"));
}

TEST(SmtpSession, UnfitMessagesSendNothing)
{
    Peer peer(Script({GREETING, Peer::Answer("250 ok\r\n")}));
    CRecordingSession session(peer.Port(), "");
    ASSERT_TRUE(session.Connect());

    // The four messages go through one open session, so the peer's record at the end, just EHLO
    // and QUIT, covers them all.
    CMailMessage noSender = SimpleMessage();
    noSender.m_from.strAddress.clear();
    EXPECT_EQ(-1, session.SendMessage(noSender));
    CMailMessage noRecipient = SimpleMessage();
    noRecipient.m_to.strAddress.clear();
    EXPECT_EQ(-1, session.SendMessage(noRecipient));
    // A line break would put a command of the sender's making on the wire.
    CMailMessage smuggling = SimpleMessage();
    smuggling.m_from.strAddress = "backup@example.com>\r\nRCPT TO: <victim@example.com";
    EXPECT_EQ(-1, session.SendMessage(smuggling));
    // The line break would turn the rest of the subject into a Bcc header of its own.
    CMailMessage forgedHeader = SimpleMessage();
    forgedHeader.m_strSubject = "Report\r\nBcc: victim@example.com";
    EXPECT_EQ(-1, session.SendMessage(forgedHeader));

    session.Disconnect();
    const std::vector<std::string> expected = {"EHLO " + Computer(), "QUIT"};
    EXPECT_EQ(expected, peer.Finish());
}

TEST(SmtpSession, LongTextGoesOutInChunksWithProgress)
{
    CMailMessage message = SimpleMessage();
    message.m_parts[0].SetData("");
    std::string strText;
    message.Compose(strText);
    std::string strBody;
    // Composing with an empty body gives the size of the headers. Lines of 48 characters plus CR
    // LF then add 50 bytes at a time while they fit, and at most 49 y fill the rest to reach 3000.
    // The lines stay short so that folding adds no bytes; the size check below confirms it.
    while (strText.size() + strBody.size() + 50 <= 3000)
        strBody += std::string(48, 'x') + "\r\n";
    strBody += std::string(3000 - strText.size() - strBody.size(), 'y');
    message.m_parts[0].SetData(strBody);
    message.Compose(strText);
    ASSERT_EQ(3000u, strText.size());

    Peer peer(Script({GREETING, Peer::Answer("250 ok\r\n"), Peer::Answer("250 ok\r\n"), Peer::Answer("250 ok\r\n"),
                      Peer::Answer("354 go ahead\r\n"), {Peer::Data(), Peer::Send("250 queued\r\n")}}));
    CRecordingSession session(peer.Port(), "");
    ASSERT_TRUE(session.Connect());
    EXPECT_EQ(0, session.SendMessage(message));
    // The values are running totals: two chunks of 1024 and a last one of 957. The total is 3005
    // because the five bytes of the end mark count as well.
    EXPECT_EQ((std::vector<int>{1024, 2048, 3005}), session.progress);
    EXPECT_EQ(3005, session.progressTotal);
}

TEST(SmtpSession, ReplySplitAcrossReadsGivesCodeOfWholeLine)
{
    // The first read may deliver just "2", which must not be taken for a reply code. The EHLO
    // reply pauses after a 250- line, and the session has to wait for the line with a blank after
    // the code, which ends the reply.
    Peer peer(Script({{Peer::Send("2"), Peer::Pause(200), Peer::Send("20 slow greeting\r\n")},
                      {Peer::Line(), Peer::Send("250-first\r\n"), Peer::Pause(300), Peer::Send("250-second\r\n250 last\r\n")},
                      Peer::Answer("250 sender ok\r\n")}));
    CRecordingSession session(peer.Port(), "");
    ASSERT_TRUE(session.Connect());
    EXPECT_EQ("250-first\r\n250-second\r\n250 last", session.GetLastReply());
    // The late lines of the EHLO reply are not the answer to MAIL FROM.
    EXPECT_EQ(0, session.MailFrom("backup@example.com"));
    EXPECT_EQ("250 sender ok", session.GetLastReply());
}

TEST(SmtpSession, RejectedMessageAfterSlowMultiLineRepliesIsNotCountedAsSent)
{
    // If a reply were left half read, its late line would pass for the answer to the next command.
    // A leftover 250 or 354 could then hide the final 554 and make a refused message look sent.
    Peer peer(Script({GREETING, Peer::Answer("250 ok\r\n"), Peer::Answer("250 sender ok\r\n"),
                      {Peer::Line(), Peer::Send("250-recipient ok\r\n"), Peer::Pause(300), Peer::Send("250 really\r\n")},
                      {Peer::Line(), Peer::Send("354-go ahead\r\n"), Peer::Pause(300), Peer::Send("354 end with .\r\n")},
                      {Peer::Data(), Peer::Pause(100), Peer::Send("554 5.7.1 message refused\r\n")}}));
    CRecordingSession session(peer.Port(), "");
    ASSERT_TRUE(session.Connect());
    CMailMessage message = SimpleMessage();
    EXPECT_EQ(554, session.SendMessage(message));
    EXPECT_EQ(std::vector<int>{554}, session.errors);
}

TEST(SmtpSession, SilentServerTimesOutAndClosesWithoutQuit)
{
    Peer peer(Script({GREETING, Peer::Answer("250 ok\r\n"), {Peer::Silence()}}));
    CRecordingSession session(peer.Port(), "");
    session.SetReplyTimeout(1);
    ASSERT_TRUE(session.Connect());
    CMailMessage message = SimpleMessage();
    ULONGLONG nStart = ::GetTickCount64();
    EXPECT_EQ(-1, session.SendMessage(message));
    // The timeout is one second; the bound is a little lower to allow for the coarse steps of the
    // tick count.
    EXPECT_GE(::GetTickCount64() - nStart, 900u);
    EXPECT_EQ(std::vector<int>{-1}, session.errors);
    EXPECT_FALSE(session.IsDialogueOpen());
    session.Disconnect();
    // The silent peer goes on recording lines until the client closes, so a QUIT would show up
    // here. After a timeout the dialogue counts as closed and none is sent.
    EXPECT_FALSE(peer.Received("QUIT"));
}

TEST(SmtpSession, GreetingFailuresEndConnect)
{
    struct Case { const char* szWhat; Steps script; int nReported; };
    // A refusal is reported with its own code, and a greeting that never completes with -1. In the
    // last case the script is empty, so the peer accepts the connection and sends nothing.
    const Case cases[] = {
        {"not ready", {Peer::Send("554 go away\r\n")}, 554},
        {"line without end", {Peer::Send(std::string(3000, 'x'))}, -1},
        {"closed at once", {}, -1},
    };
    for (const Case& c : cases)
    {
        Steps script = c.script;
        // Without this step the peer would go on to answer further lines with 221 or 502. Now it
        // stays quiet, and the session has to end the connection itself.
        script.push_back(Peer::Silence());
        Peer peer(script);
        CRecordingSession session(peer.Port(), "");
        session.SetReplyTimeout(2);
        EXPECT_FALSE(session.Connect()) << c.szWhat;
        EXPECT_FALSE(session.IsConnected()) << c.szWhat;
        EXPECT_EQ(std::vector<int>{c.nReported}, session.errors) << c.szWhat;
    }
}

TEST(SmtpSession, UnreachableServerFailsConnectQuietly)
{
    CRecordingSession session(1, "");
    // The .invalid domain is reserved, so this name does not resolve and Connect fails before any
    // connection is made.
    session.SetHost("no-such-host.invalid");
    EXPECT_FALSE(session.Connect());
    Peer peer({});   // a port that is then closed again
    unsigned short nPort = peer.Port();
    {
        // The peer's thread waits in accept, and Finish would wait for it forever. Connecting and
        // closing at once lets the thread run out; Finish then closes the listener, which leaves
        // nPort with nobody listening.
        SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);   // lets the peer's accept end
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(nPort);
        ::connect(s, (sockaddr*)&address, sizeof(address));
        ::closesocket(s);
    }
    peer.Finish();
    CRecordingSession closed(nPort, "");
    EXPECT_FALSE(closed.Connect());
    // Neither a failed name lookup nor a refused connection calls OnError; the return value alone
    // tells the caller.
    EXPECT_TRUE(session.errors.empty());
    EXPECT_TRUE(closed.errors.empty());
}

TEST(SmtpSession, RefusedStartTlsEndsConnectBeforeAnyLogin)
{
    Peer peer(Script({GREETING, Peer::Answer("250-scripted\r\n250-STARTTLS\r\n250 AUTH LOGIN\r\n"),
                      Peer::Answer("454 4.7.0 TLS not available\r\n")}));
    CRecordingSession session(peer.Port());
    EXPECT_FALSE(session.Connect());
    EXPECT_EQ(std::vector<int>{454}, session.errors);
    // AUTH LOGIN was offered and a user name is set, yet no login follows the refusal, because it
    // would send the password unencrypted. The plain dialogue is still intact, so QUIT goes out.
    const std::vector<std::string> expected = {"EHLO " + Computer(), "STARTTLS", "QUIT"};
    EXPECT_EQ(expected, peer.Finish());
}

TEST(SmtpSession, FailedTlsHandshakeEndsConnectWithoutLoginOrQuit)
{
    // The peer agrees to STARTTLS and then answers the handshake with plain text.
    Peer peer(Script({GREETING, Peer::Answer("250-scripted\r\n250-STARTTLS\r\n250 AUTH LOGIN\r\n"),
                      Peer::Answer("220 go ahead\r\n"), {Peer::Pause(100), Peer::Send("250 not a TLS record\r\n")},
                      {Peer::Silence()}}));
    CRecordingSession session(peer.Port());
    session.SetReplyTimeout(5);
    EXPECT_FALSE(session.Connect());
    EXPECT_FALSE(session.IsSecure());
    EXPECT_EQ(std::vector<int>{-1}, session.errors);
    const std::vector<std::string>& received = peer.Finish();
    // After STARTTLS the client sends binary handshake bytes, and the peer records them as a line
    // if they happen to contain CR LF. The number of entries can therefore vary, so the test
    // checks the second one and then looks for forbidden commands instead of comparing the whole
    // list.
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ("STARTTLS", received[1]);
    for (const std::string& strLine : received)
    {
        EXPECT_NE("AUTH LOGIN", strLine);
        EXPECT_NE("QUIT", strLine);
    }
}
