// What the session reads out of PWD and PASV replies.
#include "transfer/FTPSession.h"

#include <gtest/gtest.h>

namespace
{
// Sets only the whole text and the code, leaving the text member empty. atoi stops at the blank
// after the digits, so "257 \"/\"" gives 257.
CFTPResponse Reply(const char* szWhole)
{
    CFTPResponse response;
    response.wholeText = szWhole;
    response.code = atoi(szWhole);
    return response;
}
} // namespace

// Whatever form the server uses, the folder comes back with forward slashes and one closing slash,
// so a file name can be appended directly. Inside quotes a doubled quote stands for one, so four
// in a row give two. An empty path becomes "/", and a reply without quotes gives the text after
// the code.
TEST(FTPSessionParse, FoldersOfPwdReplies)
{
    CFTPSession session;
    struct Case { const char* reply; const char* folder; };
    const Case cases[] = {
        {"257 \"/data/backup\" is the current directory\r\n", "/data/backup/"},
        {"257 \"/\" is cwd\r\n", "/"},
        {"257 \"\"\r\n", "/"},
        {"257 \"C:\\Backup\"\r\n", "C:/Backup/"},
        {"257 \"/say \"\"hi\"\"\" ok\r\n", "/say \"hi\"/"},
        {"257 \"/four\"\"\"\"q\"\r\n", "/four\"\"q/"},
        {"257 /no/quotes\r\n", "/no/quotes/"},
        {"257 \"/first\"\r\n257 \"/second\"\r\n", "/first/"},
    };
    for (const Case& c : cases)
    {
        std::string strFolder;
        EXPECT_EQ(ERR_OK, session.ParsePWDResponse(Reply(c.reply), strFolder));
        EXPECT_EQ(c.folder, strFolder) << c.reply;
    }
}

// The six numbers are found with or without brackets, and blanks between them are skipped. They
// are read as decimal: 010 is 10, not octal 8. Five numbers, or one too large for an int, fail the
// reply.
TEST(FTPSessionParse, AddressesOfPassiveReplies)
{
    CFTPSession session;
    struct Case { const char* reply; ErrorID result; int t[6]; };
    const Case cases[] = {
        {"227 Entering Passive Mode (192,168,1,10,19,137).\r\n", ERR_OK, {192, 168, 1, 10, 19, 137}},
        {"227 Entering Passive Mode ( 10, 0, 0,1,  4,1)\r\n", ERR_OK, {10, 0, 0, 1, 4, 1}},
        {"227 =127,0,0,1,200,10\r\n", ERR_OK, {127, 0, 0, 1, 200, 10}},
        {"227 ok 127,0,0,010,1,2.\r\n", ERR_OK, {127, 0, 0, 10, 1, 2}},
        {"227 Entering Passive Mode (192,168,1,10,19)\r\n", ERR_FTP_REPLY, {}},
        {"227 nothing here\r\n", ERR_FTP_REPLY, {}},
        {"227 (1,2,3,4,5,99999999999)\r\n", ERR_FTP_REPLY, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reply);
        int t[6] = {};
        ASSERT_EQ(c.result, session.ParsePASVReply(Reply(c.reply), t));
        // The numbers are compared only for rows that must succeed; a failed row promises nothing
        // about them.
        for (int i = 0; c.result == ERR_OK && i < 6; ++i)
            EXPECT_EQ(c.t[i], t[i]);
    }
    UINT nIP = 1;
    int nPort = 1;
    ASSERT_EQ(ERR_OK, session.ParsePASVReply(Reply("227 (192,168,1,10,19,137)\r\n"), nIP, nPort));
    // The first number goes into the lowest byte: 192, 168, 1 and 10 are C0, A8, 01 and 0A. The
    // port is 19 * 256 + 137 = 5001.
    EXPECT_EQ(0x0A01A8C0u, nIP);
    EXPECT_EQ(5001, nPort);
    // 300 does not fit in one byte, so no port can be built from it.
    EXPECT_EQ(ERR_FTP_REPLY, session.ParsePASVReply(Reply("227 (1,2,3,4,5,300)\r\n"), nIP, nPort));
}

// Close on a session that was never opened succeeds, so cleanup code may call it without asking
// first. A request must report ERR_NOT_OPEN at once.
TEST(FTPSessionParse, ARequestWithoutConnectionFailsAndCloseIsHarmless)
{
    CFTPSession session;
    EXPECT_EQ(ERR_OK, session.Close());
    EXPECT_FALSE(session.IsConnected());
    CFTPResponse response;
    EXPECT_EQ(ERR_NOT_OPEN, session.SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_PWD, nullptr), response));
}
