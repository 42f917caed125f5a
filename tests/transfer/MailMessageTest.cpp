/*
 * Checks the mail text that CMailMessage::Compose writes, mostly byte by byte, since header order,
 * folding and boundaries are all part of the result. ReportMessage builds a plain message with a
 * fixed time; a test then changes fields or adds parts and attachments, calls Compose and takes
 * the text apart with HeaderBlock, BoundaryOf and DecodeBase64Lines. Attachments are real files
 * held by ScratchFile until the end of the test. Compose also acts on the message object: the
 * tests read m_nSubtype after it, and a second call on the same object gives another header order.
 */
#include "transfer/MailMessage.h"
#include "transfer/MimeEncoding.h"

#include "foundation/Base64.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace
{
    // A fixed moment, so the Date header can be compared as text. A SYSTEMTIME doesn't keep
    // weekday and date in step: whoever changes the day must change wDayOfWeek and the expected
    // "Mon" as well.
    SYSTEMTIME ReportTime()
    {
        SYSTEMTIME time = {};
        time.wYear = 2026;
        time.wMonth = 12;
        time.wDayOfWeek = 1;   // Monday
        time.wDay = 14;
        time.wHour = 9;
        time.wMinute = 5;
        time.wSecond = 3;
        return time;
    }

    // The shape of the engine's status report.
    CMailMessage ReportMessage(const char* szText, int nTimeZoneOffset = 100)
    {
        CMailMessage message;
        // The offset is a decimal number read as hours and minutes, so 100 means +0100 and 530
        // means +0530. It is not a count of minutes.
        message.SetTime(ReportTime(), nTimeZoneOffset);
        message.m_from = CMailAddress("backup@example.com");
        message.m_to = CMailAddress("admin@example.com");
        message.m_strSubject = "Backup report";
        message.AddPart(CMimePart(szText, "text/plain", "iso-8859-1", 0));
        return message;
    }

    // The 2 added to the position keeps the line break of the last header and leaves out the blank
    // line that ends the block.
    std::string HeaderBlock(const std::string& strText)
    {
        return strText.substr(0, strText.find("\r\n\r\n") + 2);
    }

    // Returns the text between the quotes of the first boundary parameter at or after nFrom, or an
    // empty string if there is none. Passing a position behind the outer boundary finds a nested
    // one.
    std::string BoundaryOf(const std::string& strText, size_t nFrom = 0)
    {
        size_t nStart = strText.find("boundary=\"", nFrom);
        if (nStart == std::string::npos)
            return "";
        // Skips the 10 characters of boundary=" to reach the value.
        nStart += 10;
        return strText.substr(nStart, strText.find('"', nStart) - nStart);
    }

    // A scratch file of its own for attachment tests, deleted at the end of the test.
    class ScratchFile
    {
    public:
        ScratchFile(const char* szName, const std::string& strContent)
        {
            char szTemp[MAX_PATH];
            ::GetTempPathA(MAX_PATH, szTemp);
            // The folder name depends on the process id alone, so files made in one test share a
            // folder. For the second file CreateDirectoryA fails because the folder exists, which
            // does no harm, and the result is ignored.
            m_strFolder = std::string(szTemp) + "MailMessageTest." + std::to_string(::GetCurrentProcessId());
            ::CreateDirectoryA(m_strFolder.c_str(), nullptr);
            m_strPath = m_strFolder + "\\" + szName;
            HANDLE hFile = ::CreateFileA(m_strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            DWORD dwDone = 0;
            ::WriteFile(hFile, strContent.data(), (DWORD)strContent.size(), &dwDone, nullptr);
            ::CloseHandle(hFile);
        }
        // RemoveDirectoryA fails while the folder still holds another scratch file, so the last
        // object to be destroyed is the one that removes it.
        ~ScratchFile()
        {
            ::DeleteFileA(m_strPath.c_str());
            ::RemoveDirectoryA(m_strFolder.c_str());
        }
        const std::string& Path() const { return m_strPath; }

    private:
        std::string m_strFolder;
        std::string m_strPath;
    };

    // The input may contain line breaks, as in a mail body. nLength comes from the caller and must
    // not be more than was decoded, because that many bytes are read from the buffer. Building the
    // string with a length keeps zero bytes in it.
    std::string DecodeBase64Lines(const std::string& strText, size_t nLength)
    {
        CBase64 base64;
        base64.Decode(strText.c_str());
        return std::string((const char*)base64.GetData(), nLength);
    }
}

TEST(MailMessage, ReportComposesToExactText)
{
    const char* szText = "*** Backup Status: ***\r\nState:\t\tFinished\r\nDescription:\tBackup finished with no errors.\r\n";
    CMailMessage message = ReportMessage(szText);
    std::string strText;
    ASSERT_EQ(ERR_OK, message.Compose(strText));
    // With a single part there is no boundary: the part's own headers close the message's header
    // block and its text follows the blank line. The Cc header is written even with no recipients,
    // and the hour has no leading zero.
    EXPECT_EQ(std::string("From: <backup@example.com>\r\n"
                          "Cc: \r\n"
                          "To: <admin@example.com>\r\n"
                          "Subject: Backup report\r\n"
                          "Date: Mon, 14 Dec 2026 9:05:03 +0100\r\n"
                          "Importance: Normal\r\n"
                          "X-Mailer: ") + CMailMessage::GetMailerName() + "\r\n"
              "X-MSMail-Priority: Normal\r\n"
              "X-Priority: 3 (Normal)\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/plain;\r\n\tcharset=\"iso-8859-1\"\r\n"
              "Content-Transfer-Encoding: 7bit\r\n"
              "\r\n" + szText,
              strText);
}

TEST(MailMessage, DateCarriesTimeZoneOffset)
{
    // nBias is the Windows bias in minutes, which is added to local time to get UTC, so its sign
    // is opposite to the offset in the mail. A bias of -330 is 5 hours 30 minutes east and becomes
    // 530; 210 is 3 hours 30 minutes west and becomes -330. Dividing by 60 alone would lose the
    // half hours.
    struct ZoneCase { long nBias; int nOffset; const char* szEnding; };
    const ZoneCase cases[] = {
        {-60, 100, " +0100"}, {0, 0, " -0000"}, {-330, 530, " +0530"}, {300, -500, " -0500"}, {210, -330, " -0330"},
    };
    for (const ZoneCase& c : cases)
    {
        EXPECT_EQ(c.nOffset, CMailMessage::TimeZoneOffsetFromBias(c.nBias)) << c.nBias;
        CMailMessage message = ReportMessage("x", c.nOffset);
        std::string strText;
        ASSERT_EQ(ERR_OK, message.Compose(strText));
        // The clock time is the same for each zone: the offset is added as text and the time is
        // not shifted by it. Zero is written as -0000.
        std::string strDateLine = "Date: Mon, 14 Dec 2026 9:05:03" + std::string(c.szEnding) + "\r\n";
        EXPECT_NE(std::string::npos, strText.find(strDateLine)) << c.nBias;
    }
}

TEST(MailMessage, SecondComposeKeepsOneOfEachHeaderAndCallersHeadersLast)
{
    CMailMessage message = ReportMessage("x");
    // Given without angle brackets; Compose adds them.
    message.m_strMessageID = "1234@example.com";
    message.m_headers.Add("X-Backup-Set", "Documents");
    std::string strFirst, strSecond;
    ASSERT_EQ(ERR_OK, message.Compose(strFirst));
    // Composes the same object again. A header added afresh on each call would now appear twice.
    ASSERT_EQ(ERR_OK, message.Compose(strSecond));

    const std::string strMailer = CMailMessage::GetMailerName();
    const std::string strCommon = "From: <backup@example.com>\r\nCc: \r\nTo: <admin@example.com>\r\n"
                                  "Subject: Backup report\r\nDate: Mon, 14 Dec 2026 9:05:03 +0100\r\n";
    // In the first text the caller's own header stands behind the headers Compose makes and before
    // those of the single part.
    EXPECT_EQ(strCommon + "Importance: Normal\r\nX-Mailer: " + strMailer + "\r\nX-MSMail-Priority: Normal\r\n"
              "X-Priority: 3 (Normal)\r\nMessage-ID: <1234@example.com>\r\nMIME-Version: 1.0\r\n"
              "X-Backup-Set: Documents\r\nContent-Type: text/plain;\r\n\tcharset=\"iso-8859-1\"\r\n"
              "Content-Transfer-Encoding: 7bit\r\n",
              HeaderBlock(strFirst));
    // The same headers, each once, but Message-ID and MIME-Version now come before Importance and
    // the X- headers that follow it. The caller's header keeps its place behind them. Code that
    // compares two composed texts must allow for this change of order.
    EXPECT_EQ(strCommon + "Message-ID: <1234@example.com>\r\nMIME-Version: 1.0\r\nImportance: Normal\r\n"
              "X-Mailer: " + strMailer + "\r\nX-MSMail-Priority: Normal\r\nX-Priority: 3 (Normal)\r\n"
              "X-Backup-Set: Documents\r\nContent-Type: text/plain;\r\n\tcharset=\"iso-8859-1\"\r\n"
              "Content-Transfer-Encoding: 7bit\r\n",
              HeaderBlock(strSecond));
}

TEST(MailMessage, AddressesWithNamesAndCcList)
{
    CMailMessage message = ReportMessage("x");
    message.m_from = CMailAddress("backup@example.com", "Backup Engine");
    message.m_to = CMailAddress("admin@example.com", "The \"Admin\" \\ Desk");
    message.AddCc(CMailAddress("a@example.com"));
    message.AddCc(CMailAddress("b@example.com", "Bea"));
    message.AddBcc(CMailAddress("hidden@example.com"));
    std::string strText;
    ASSERT_EQ(ERR_OK, message.Compose(strText));
    // Position 0 means that the message begins with these lines. An address without a name is
    // written in brackets alone, and further Cc entries go on new lines that start with a tab,
    // which marks them as part of the same header.
    EXPECT_EQ(0u, strText.find("From: \"Backup Engine\" <backup@example.com>\r\n"
                               "Cc: <a@example.com>,\r\n\t\"Bea\" <b@example.com>\r\n"
                               "To: \"The \\\"Admin\\\" \\\\ Desk\" <admin@example.com>\r\n"));
    // A Bcc recipient must not be seen by the others, so the address may not occur anywhere in the
    // text.
    EXPECT_EQ(std::string::npos, strText.find("hidden@example.com"));
}

TEST(MailMessage, LongCcListIsWrittenWhole)
{
    CMailMessage message = ReportMessage("x");
    std::string strExpected;
    // Eighty recipients make a Cc header of more than 6000 characters, so a length limit or a
    // fixed buffer on the way would show as missing text.
    for (int i = 0; i < 80; ++i)
    {
        std::string strAddress = "recipient" + std::to_string(i) + "@a-rather-long-domain-name.example.com";
        message.AddCc(CMailAddress(strAddress.c_str(), ("Recipient Number " + std::to_string(i)).c_str()));
        // The separator goes before each entry but the first, so the list ends without a comma.
        strExpected += (i ? ",\r\n\t" : "") + ("\"Recipient Number " + std::to_string(i) + "\" <" + strAddress + ">");
    }
    std::string strText;
    ASSERT_EQ(ERR_OK, message.Compose(strText));
    // Including the start of the To header in the search shows that nothing follows the last
    // recipient.
    EXPECT_NE(std::string::npos, strText.find("\r\nCc: " + strExpected + "\r\nTo: "));
}

TEST(MailMessage, LineBreaksInHeaderTextsAreRefused)
{
    // A line break inside a value would end its header, and the rest would be read as a header of
    // its own, here an extra Bcc.
    const char* szForged = "Report\r\nBcc: victim@example.com";
    // The lambdas capture nothing, so they fit a plain function pointer. Those that need a
    // different text ignore the second argument.
    struct Case { const char* szWhat; void (*apply)(CMailMessage&, const char*); };
    // Each entry spoils one field. A lone LF is refused like CR LF, and so is an address with a
    // closing bracket and no line break, because it would end the <...> form early. Bcc addresses
    // are checked too, although they are not written to the text.
    const Case cases[] = {
        {"subject", [](CMailMessage& m, const char* s) { m.m_strSubject = s; }},
        {"subject with bare LF", [](CMailMessage& m, const char*) { m.m_strSubject = "a\nBcc: x@example.com"; }},
        {"sender name", [](CMailMessage& m, const char* s) { m.m_from.strName = s; }},
        {"sender address", [](CMailMessage& m, const char* s) { m.m_from.strAddress = s; }},
        {"recipient name", [](CMailMessage& m, const char* s) { m.m_to.strName = s; }},
        {"recipient address", [](CMailMessage& m, const char*) { m.m_to.strAddress = "a@example.com>\r\nDATA"; }},
        {"address closing its brackets", [](CMailMessage& m, const char*) { m.m_to.strAddress = "a@example.com> NOTIFY=NEVER"; }},
        {"cc", [](CMailMessage& m, const char* s) { m.AddCc(CMailAddress("c@example.com", s)); }},
        {"bcc", [](CMailMessage& m, const char*) { m.AddBcc(CMailAddress("d@example.com\r\nRSET")); }},
        {"message id", [](CMailMessage& m, const char* s) { m.m_strMessageID = s; }},
        {"part charset", [](CMailMessage& m, const char* s) { m.m_parts[0].strCharset = s; }},
        {"attachment name", [](CMailMessage& m, const char* s) { m.AddAttachment(CMailAttachment("C:\\a.txt", nullptr, nullptr, 0, s)); }},
    };
    for (const Case& c : cases)
    {
        // A new message for each case, so that a refusal can come only from the field just
        // changed.
        CMailMessage message = ReportMessage("x");
        c.apply(message, szForged);
        std::string strText = "old";
        EXPECT_EQ(ERR_INVALID_ARG, message.Compose(strText)) << c.szWhat;
        // The old text must be gone after a refusal, so a caller that misses the error code has no
        // stale or half-made message to send.
        EXPECT_EQ("", strText) << c.szWhat;
    }
}

TEST(MailMessage, NonAsciiHeaderTextIsEncodedWords)
{
    CMailMessage message = ReportMessage("x");
    // E9 is the accented e in iso-8859-1, the charset named in the expected encoded word.
    message.m_strSubject = "Sauvegarde r\xE9ussie";
    message.m_from = CMailAddress("backup@example.com", "Andr\xE9 \"B\"");
    std::string strText;
    ASSERT_EQ(ERR_OK, message.Compose(strText));
    // In the Q form a blank becomes an underscore and a byte outside ASCII becomes = with two hex
    // digits, so "r\xE9ussie" is written r=E9ussie.
    EXPECT_NE(std::string::npos, strText.find("\r\nSubject: =?iso-8859-1?Q?Sauvegarde_r=E9ussie?=\r\n"));
    // The quotes in the name become =22, and the encoded word is not put in quotes itself: mail
    // readers don't decode encoded words inside a quoted string.
    EXPECT_EQ(0u, strText.find("From: =?iso-8859-1?Q?Andr=E9_=22B=22?= <backup@example.com>\r\n"));
}

TEST(MailMessage, LongSubjectsAreFoldedAtBlanks)
{
    CMailMessage message = ReportMessage("x");
    std::string strSubject;
    // Builds a subject of 273 characters: ten words of 6 with their blank, thirty of 7, and "end".
    // That is enough for several folds.
    for (int i = 0; i < 40; ++i)
        strSubject += "word" + std::to_string(i) + " ";
    strSubject += "end";
    message.m_strSubject = strSubject;
    std::string strText;
    ASSERT_EQ(ERR_OK, message.Compose(strText));
    size_t nStart = strText.find("Subject: ");
    // Runs from the header name to just before the line break in front of Date, so the folds
    // inside the subject are kept.
    std::string strHeader = strText.substr(nStart, strText.find("\r\nDate: ") - nStart);
    size_t nLineStart = 0;
    do
    {
        // The last line has no line break after it, so npos stands for the end of the header. It
        // also ends the loop below.
        size_t nEnd = strHeader.find("\r\n", nLineStart);
        size_t nLength = (nEnd == std::string::npos ? strHeader.size() : nEnd) - nLineStart;
        // 78 is the line length that the mail format recommends, not counting the line break.
        EXPECT_LE(nLength, 78u);
        if (nLineStart > 0)
        {
            // A continuation line has to begin with white space, or it would be read as a new
            // header. Here it is the subject's own blank, which moves to the start of the next
            // line.
            EXPECT_EQ(' ', strHeader[nLineStart]);
        }
        nLineStart = nEnd == std::string::npos ? nEnd : nEnd + 2;
    } while (nLineStart != std::string::npos);
    // Unfolding gives the subject back.
    std::string strUnfolded = strHeader.substr(9);
    // Taking out the line breaks alone must be enough. If folding added a blank or lost one, the
    // result would differ from the subject.
    for (size_t nPos; (nPos = strUnfolded.find("\r\n")) != std::string::npos;)
        strUnfolded.erase(nPos, 2);
    EXPECT_EQ(strSubject, strUnfolded);
}

TEST(MailMessage, TwoPartsAreAlternativesUnderOneBoundary)
{
    CMailMessage message = ReportMessage("plain");
    message.AddPart(CMimePart("<html>rich</html>", "text/html", "iso-8859-1", 1));
    std::string strText;
    ASSERT_EQ(ERR_OK, message.Compose(strText));
    const std::string strBoundary = BoundaryOf(strText);
    // The start checked next is 30 characters long, which leaves 8 after it.
    ASSERT_EQ(38u, strBoundary.size());
    EXPECT_EQ(0u, strBoundary.find("QV_NextPart_000_0002_01C3AA49."));
    // Read after Compose: two parts and no attachment make the message an alternative of the two.
    EXPECT_EQ(CMailMessage::SUBTYPE_ALTERNATIVE, message.m_nSubtype);
    EXPECT_NE(std::string::npos, strText.find("MIME-Version: 1.0\r\nContent-Type: multipart/alternative;\r\n"
                                              "\tboundary=\"" + strBoundary + "\"\r\n"));
    // The line break before each boundary belongs to the boundary, so "plain" is followed by no
    // line break of its own. The HTML part stands last, where mail readers look for the richest
    // version. Two more dashes after the boundary close the message.
    EXPECT_EQ("\r\n\r\nThis is a multipart message in MIME format\r\n"
              "\r\n--" + strBoundary + "\r\nContent-Type: text/plain;\r\n\tcharset=\"iso-8859-1\"\r\n"
              "Content-Transfer-Encoding: 7bit\r\n\r\nplain"
              "\r\n--" + strBoundary + "\r\nContent-Type: text/html;\r\n\tcharset=\"iso-8859-1\"\r\n"
              "Content-Transfer-Encoding: 7bit\r\n\r\n<html>rich</html>"
              "\r\n--" + strBoundary + "--\r\n",
              strText.substr(strText.find("\r\n\r\n") ));
}

TEST(MailMessage, AttachmentMakesMixedMessageWithFileAsBase64)
{
    std::string strContent;
    // Multiples of 7 cut to a byte give 200 different values, zero and bytes above 127 among them,
    // so the content can't go out as 7bit text.
    for (int i = 0; i < 200; ++i)
        strContent += (char)(i * 7);
    ScratchFile file("data.bin", strContent);
    CMailMessage message = ReportMessage("see attachment");
    message.AddAttachment(CMailAttachment(file.Path().c_str()));
    std::string strText;
    ASSERT_EQ(ERR_OK, message.Compose(strText));
    const std::string strBoundary = BoundaryOf(strText);
    EXPECT_EQ(CMailMessage::SUBTYPE_MIXED, message.m_nSubtype);
    EXPECT_NE(std::string::npos, strText.find("Content-Type: multipart/mixed;\r\n"));

    // No type was given for the file, so it goes out as application/octet-stream. Both name fields
    // hold the bare file name without its folder.
    const std::string strAttachmentHead = "\r\n--" + strBoundary + "\r\n"
        "Content-Type: application/octet-stream;\r\n\tname=\"data.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment;\r\n\tfilename=\"data.bin\"\r\n\r\n";
    size_t nHead = strText.find(strAttachmentHead);
    ASSERT_NE(std::string::npos, nHead);
    size_t nBody = nHead + strAttachmentHead.size();
    const std::string strClosing = "\r\n--" + strBoundary + "--\r\n";
    // Nothing may follow the closing boundary, so its last occurrence has to lie exactly at the
    // end of the text.
    ASSERT_EQ(strText.size() - strClosing.size(), strText.rfind(strClosing));
    std::string strEncoded = strText.substr(nBody, strText.size() - strClosing.size() - nBody);
    // Lines hold 76 characters, the most MIME allows for base64. 200 bytes become 268 characters,
    // which makes three full lines and one of 40.
    EXPECT_EQ(76u, strEncoded.find("\r\n"));
    EXPECT_EQ(strContent, DecodeBase64Lines(strEncoded, strContent.size()));
}

TEST(MailMessage, TwoPartsAndAttachmentNestAlternativeWithItsOwnBoundary)
{
    // Plain ASCII in a file without an extension: the type falls back to application/octet-stream,
    // but the content is sent unchanged as 7bit.
    ScratchFile file("notes", "short text\r\n");
    CMailMessage message = ReportMessage("plain");
    message.AddPart(CMimePart("<html>rich</html>", "text/html", "iso-8859-1", 0));
    message.AddAttachment(CMailAttachment(file.Path().c_str()));
    std::string strText;
    ASSERT_EQ(ERR_OK, message.Compose(strText));
    const std::string strOuter = BoundaryOf(strText);
    // The search starts behind the outer value, so it finds the boundary of the nested part.
    const std::string strInner = BoundaryOf(strText, strText.find(strOuter) + strOuter.size());
    ASSERT_FALSE(strInner.empty());
    // With equal boundaries, the closing line of the inner group would end the whole message
    // before the attachment.
    EXPECT_NE(strOuter, strInner);
    EXPECT_EQ(CMailMessage::SUBTYPE_MIXED, message.m_nSubtype);
    // The alternative group is closed before the attachment's boundary, so the file belongs to the
    // message and not to one of the text versions.
    EXPECT_EQ("\r\n\r\nThis is a multipart message in MIME format\r\n"
              "\r\n--" + strOuter + "\r\nContent-Type: multipart/alternative;\r\n\tboundary=\"" + strInner + "\"\r\n"
              "\r\n--" + strInner + "\r\nContent-Type: text/plain;\r\n\tcharset=\"iso-8859-1\"\r\n"
              "Content-Transfer-Encoding: 7bit\r\n\r\nplain"
              "\r\n--" + strInner + "\r\nContent-Type: text/html;\r\n\tcharset=\"iso-8859-1\"\r\n"
              "Content-Transfer-Encoding: 7bit\r\n\r\n<html>rich</html>"
              "\r\n--" + strInner + "--\r\n"
              "\r\n--" + strOuter + "\r\nContent-Type: application/octet-stream;\r\n\tname=\"notes\"\r\n"
              "Content-Transfer-Encoding: 7bit\r\n"
              "Content-Disposition: attachment;\r\n\tfilename=\"notes\"\r\n\r\nshort text\r\n"
              "\r\n--" + strOuter + "--\r\n",
              strText.substr(strText.find("\r\n\r\n")));
}

TEST(MailMessage, AttachmentContentTypeComesFromRegisteredExtension)
{
    // The process id keeps the extension apart from registered ones and from another run of the
    // test.
    const std::string strExtension = ".vkmailtest" + std::to_string(::GetCurrentProcessId());
    const std::string strKey = strExtension;
    HKEY hKey = nullptr;
    // Registers a type for the extension under HKEY_CLASSES_ROOT, so the test needs the right to
    // write there. The key is deleted right after Compose and before the text is checked.
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CLASSES_ROOT, strKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                nullptr, &hKey, nullptr));
    // An array and not a pointer, so sizeof counts the ending zero that a REG_SZ value should
    // include.
    const char szType[] = "text/x-vaultkeep";
    ::RegSetValueExA(hKey, "Content Type", 0, REG_SZ, (const BYTE*)szType, sizeof(szType));
    ::RegCloseKey(hKey);

    ScratchFile known(("log" + strExtension).c_str(), "abc");
    ScratchFile unknown("log.vkunknownextension", "abc");
    CMailMessage message = ReportMessage("x");
    // The final true asks for inline display, which changes the Content-Disposition expected
    // below.
    message.AddAttachment(CMailAttachment(known.Path().c_str(), nullptr, "iso-8859-1", 0, nullptr, true));
    message.AddAttachment(CMailAttachment(unknown.Path().c_str()));
    // The name given here replaces that of the file on disk, and its quotes are escaped in the
    // header.
    message.AddAttachment(CMailAttachment(known.Path().c_str(), nullptr, nullptr, 0, "Report \"final\".txt"));
    std::string strText;
    ASSERT_EQ(ERR_OK, message.Compose(strText));
    ::RegDeleteKeyA(HKEY_CLASSES_ROOT, strKey.c_str());

    EXPECT_NE(std::string::npos, strText.find("Content-Type: text/x-vaultkeep;\r\n\tcharset=\"iso-8859-1\";\r\n"
                                              "\tname=\"log" + strExtension + "\"\r\n"));
    EXPECT_NE(std::string::npos, strText.find("Content-Disposition: inline;\r\n\tfilename=\"log" + strExtension + "\""));
    EXPECT_NE(std::string::npos, strText.find("Content-Type: application/octet-stream;\r\n\tname=\"log.vkunknownextension\"\r\n"));
    EXPECT_NE(std::string::npos, strText.find("filename=\"Report \\\"final\\\".txt\""));
}

TEST(MailMessage, MissingAttachmentIsLeftOut)
{
    CMailMessage message = ReportMessage("body");
    message.AddAttachment(CMailAttachment("C:\\no\\such\\folder\\file.txt"));
    std::string strText;
    // A missing file doesn't fail the message: Compose reports success and the rest still goes
    // out.
    ASSERT_EQ(ERR_OK, message.Compose(strText));
    const std::string strBoundary = BoundaryOf(strText);
    EXPECT_EQ(std::string::npos, strText.find("file.txt"));
    // The message stays multipart and is properly closed. The 8 counts the characters around the
    // boundary: two line breaks of 2 and two pairs of dashes.
    EXPECT_EQ(strText.size() - strBoundary.size() - 8, strText.rfind("\r\n--" + strBoundary + "--\r\n"));
}

TEST(MailMessage, AttachmentWithZeroBytesIsNotCutThere)
{
    std::string strContent = "text before a zero byte";
    // Appended as a single character, because a string literal with a zero inside would be cut at
    // that point when assigned.
    strContent += '\0';
    strContent += "and the rest after it";
    ScratchFile file("mostly.txt", strContent);
    CMailMessage message = ReportMessage("x");
    // The file is declared as text/plain, yet the zero byte in it has to force base64: the
    // declared type doesn't decide the encoding.
    message.AddAttachment(CMailAttachment(file.Path().c_str(), "text/plain", "iso-8859-1", 0));
    std::string strText;
    ASSERT_EQ(ERR_OK, message.Compose(strText));
    // Searching from the file name skips the blank line after the message's own headers and the
    // one of the first part. The 4 steps over the line breaks to the body.
    size_t nBody = strText.find("\r\n\r\n", strText.find("filename=\"mostly.txt\"")) + 4;
    ASSERT_NE(std::string::npos, strText.find("Content-Transfer-Encoding: base64\r\nContent-Disposition"));
    std::string strEncoded = strText.substr(nBody, strText.find("\r\n--", nBody) - nBody);
    // Compares the full length, so text that stops at the zero byte fails.
    EXPECT_EQ(strContent, DecodeBase64Lines(strEncoded, strContent.size()));
}
