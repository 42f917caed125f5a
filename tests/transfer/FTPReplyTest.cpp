// Command lines and the reply parser of the FTP control connection.
#include "transfer/FTPRequest.h"
#include "transfer/FTPResponse.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Takes the length from the buffer, not from a closing zero. The guard is for a buffer without
// data, since building a std::string from a null pointer is not allowed.
std::string Text(const CBuffer& buf) { return std::string(buf.GetData() ? buf.GetData() : "", buf.GetLength()); }

// Stores just the characters, without a closing zero, as bytes arrive from a connection.
CBuffer Bytes(const std::string& s)
{
    CBuffer buf;
    buf.Append(s.data(), (uint32_t)s.size());
    return buf;
}
} // namespace

// A null parameter and an empty one differ: LIST with nullptr gives "LIST\r\n", while "" still
// adds the blank and gives "LIST \r\n".
TEST(FTPRequest, CommandLinesOfEveryKind)
{
    struct Case { CFTPRequest::RequestType type; const char* param; const char* line; };
    const Case cases[] = {
        {CFTPRequest::REQ_USER, "bob", "USER bob\r\n"},
        {CFTPRequest::REQ_PASV, nullptr, "PASV\r\n"},
        {CFTPRequest::REQ_LIST, nullptr, "LIST\r\n"},
        {CFTPRequest::REQ_LIST, "", "LIST \r\n"},
        {CFTPRequest::REQ_STOR, "/a b/c.zip", "STOR /a b/c.zip\r\n"},
        {CFTPRequest::REQ_QUIT, nullptr, "QUIT\r\n"},
        {CFTPRequest::REQ_PROT, "P", "PROT P\r\n"},
        {CFTPRequest::REQ_PBSZ, "0", "PBSZ 0\r\n"},
        {CFTPRequest::REQ_TYPE, "I", "TYPE I\r\n"},
        {CFTPRequest::REQ_SIZE, "x", "SIZE x\r\n"},
    };
    for (const Case& c : cases)
    {
        CFTPRequest request;
        EXPECT_EQ(ERR_OK, request.Create(c.type, c.param)) << c.line;
        EXPECT_EQ(c.line, Text(request));
        EXPECT_TRUE(request.IsValid());
        EXPECT_EQ(c.type, request.type);
    }
}

// A line break inside a parameter would end the command early and make the server read the rest as
// a second command, such as DELE. A refused request must also hold no bytes, so that sending it by
// mistake sends nothing.
TEST(FTPRequest, LineBreaksInParametersAndOverlongLinesAreRefused)
{
    const std::string strLong(1100, 'a');
    const char* hostile[] = {"file\r\nDELE other", "file\nRMD /", "file\r", strLong.c_str()};
    for (const char* param : hostile)
    {
        CFTPRequest request;
        EXPECT_EQ(ERR_INVALID_ARG, request.Create(CFTPRequest::REQ_RETR, param));
        EXPECT_FALSE(request.IsValid());
        EXPECT_EQ(0u, request.GetLength());
    }
    CFTPRequest request;
    // 40 is not the number of a request type, so there is no command word to write and Create has
    // to refuse it.
    EXPECT_EQ(ERR_INVALID_ARG, request.Create((CFTPRequest::RequestType)40, "x"));
    // The longest line that fits is still sent whole.
    EXPECT_EQ(ERR_OK, request.Create(CFTPRequest::REQ_RETR, std::string(1023 - 7, 'b').c_str()));
    // "RETR " takes 5 bytes and the line break 2, so a parameter of 1023 - 7 = 1016 bytes fills
    // the line exactly. The same object was refused just before, which shows that a failed Create
    // does not spoil the next one.
    EXPECT_EQ(1023u, request.GetLength());
}

// A reply is complete once a line has its code followed by a blank; "230-" opens a multi-line
// reply that needs "230 " to end it. Parse then removes that one reply, so "226 Complete" stays
// behind for the next call. An incomplete reply leaves the buffer untouched and the code at 0.
TEST(FTPResponse, RepliesAreTakenWholeFromWhatHasArrived)
{
    struct Case
    {
        const char* received;
        bool complete;
        int code;
        const char* text;
        const char* whole;
        const char* left;
    };
    const Case cases[] = {
        {"230-Welcome\r\n", false, 0, "", "", "230-Welcome\r\n"},
        {"230-Welcome\r\n230 Done\r\n", true, 230, "Done\r\n", "230-Welcome\r\n230 Done\r\n", ""},
        {"150 Opening\r\n226 Complete\r\n", true, 150, "Opening\r\n", "150 Opening\r\n", "226 Complete\r\n"},
        {"213 1234\r\n", true, 213, "1234\r\n", "213 1234\r\n", ""},
        {"42 short code\n", true, 42, "short code\n", "42 short code\n", ""},
        {"123\r\n", false, 0, "", "", "123\r\n"},
        {"220-multi\r\n text without code\r\n220 end\r\n", true, 220, "end\r\n",
         "220-multi\r\n text without code\r\n220 end\r\n", ""},
        {"1234567890 too many digits\r\n", false, 0, "", "", "1234567890 too many digits\r\n"},
        // Inside a multi-line reply only the opening code and a blank end it.
        {"230-Quota:\r\n100 MB free\r\n230 Done\r\n", true, 230, "Done\r\n",
         "230-Quota:\r\n100 MB free\r\n230 Done\r\n", ""},
        {"211-Status\r\n211-more\r\n226 not yet\r\n", false, 0, "", "", "211-Status\r\n211-more\r\n226 not yet\r\n"},
        {"", false, 0, "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.received);
        CBuffer buf = Bytes(c.received);
        CFTPResponse response;
        EXPECT_EQ(c.complete, response.Parse(buf));
        EXPECT_EQ(c.code, response.code);
        if (c.complete)
        {
            // The text is what follows the code on the last line, with its line break; wholeText
            // holds every line of the reply.
            EXPECT_EQ(c.text, response.text);
            EXPECT_EQ(c.whole, response.wholeText);
        }
        EXPECT_EQ(c.left, Text(buf));
    }
}

// Parse keeps no state between calls: the first call leaves its bytes in the buffer, and the
// second reads the reply again from its first line. Taking bytes out before the reply is complete
// would lose "230-first".
TEST(FTPResponse, AReplyInPiecesIsParsedAgainWhenTheRestArrives)
{
    CBuffer buf = Bytes("230-first\r\n");
    CFTPResponse response;
    EXPECT_FALSE(response.Parse(buf));
    buf.Append("230 last\r\n", 10);
    EXPECT_TRUE(response.Parse(buf));
    EXPECT_EQ(230, response.code);
    EXPECT_EQ("last\r\n", response.text);
    EXPECT_EQ("230-first\r\n230 last\r\n", response.wholeText);
    EXPECT_TRUE(buf.IsEmpty());
}

// Codes from the 100, 200 and 300 classes are no error. Code 500 has an error of its own, while
// 421, 501 and 550 share the general one, as do 0 and 42, which belong to no reply class.
TEST(FTPResponse, ErrorCodesByReplyClass)
{
    struct Case { int code; ErrorID expected; };
    const Case cases[] = {{0, ERR_FTP_REPLY}, {42, ERR_FTP_REPLY}, {125, ERR_OK}, {226, ERR_OK},   {350, ERR_OK},
                          {421, ERR_FTP_REPLY}, {500, ERR_FTP_NOT_UNDERSTOOD}, {501, ERR_FTP_REPLY}, {550, ERR_FTP_REPLY}};
    for (const Case& c : cases)
    {
        CFTPResponse response;
        response.code = c.code;
        EXPECT_EQ(c.expected, response.GetErrorCode(CFTPRequest::REQ_CWD)) << c.code;
    }
}
