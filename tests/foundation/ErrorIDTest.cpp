#include "foundation/ErrorID.h"

#include <gtest/gtest.h>
#include <windows.h>

struct ConversionCase { long nInput; ErrorID nExpected; };

TEST(ErrorID, ConvertsWindowsErrorsIntoHresultForm)
{
    const ConversionCase cases[] = {
        {5, (ErrorID)0x80070005},
        {0, 0},
        {(long)0x80070002, (ErrorID)0x80070002},   // already converted: unchanged
        {0x12345, (ErrorID)0x80072345},            // only the low 16 bits are kept
        {10060, (ErrorID)0x8007274C},
    };
    for (const ConversionCase& c : cases)
        EXPECT_EQ(c.nExpected, ErrorFromWin32(c.nInput)) << std::hex << c.nInput;
}

TEST(ErrorID, FailedCallWithoutLastErrorIsStillAFailure)
{
    ::SetLastError(0);
    EXPECT_EQ(ERR_UNSPECIFIED, LastErrorID());
    ::SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(ERR_ACCESS_DENIED, LastErrorID());
}

TEST(ErrorID, TextIsSystemMessageWithoutLineEndFollowedByCode)
{
    char* pSystem = nullptr;
    ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, 0x80070005, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), (LPSTR)&pSystem, 0, nullptr);
    ASSERT_NE(nullptr, pSystem);
    std::string strSystem = pSystem;
    ::LocalFree(pSystem);
    while (!strSystem.empty() && (strSystem.back() == '\n' || strSystem.back() == '\r'))
        strSystem.pop_back();
    ASSERT_FALSE(strSystem.empty());

    EXPECT_EQ(strSystem + " (80070005h)", GetErrorText(ERR_ACCESS_DENIED));
}

// A log line's reason is never empty: where the system has no text for a code, the program gives
// its own, and a code that nobody knows still says so.
TEST(ErrorID, EveryCodeHasAText)
{
    const ErrorID codes[] = {ERR_SHORT_TRANSFER, ERR_MISSING, ERR_NOT_IMPLEMENTED, ERR_UNSPECIFIED,
                             ERR_NOT_SUPPORTED_DATA, ERR_UNEXPECTED, ERR_NOT_OPEN, ERR_FILE_NOT_FOUND,
                             ERR_ACCESS_DENIED, ERR_INVALID_DATA, ERR_END_OF_DATA, ERR_PEER_CLOSED,
                             ERR_NO_CHANGES, ERR_NOT_SUPPORTED, ERR_INVALID_ARG, ERR_CANCELLED,
                             ERR_CONNECTION_LOST, ERR_NO_CONNECTION, ERR_ALREADY_IN_FORCE, ERR_SOCKET_WAIT_FAILED,
                             ERR_SOCKET_TIMEOUT, ERR_ZIP_BAD_NAME, ERR_ZIP_WRITE, ERR_UNZIP_BAD_PATH,
                             ERR_UNZIP_READ, ERR_ACTION_ARGUMENTS, ERR_FTP_GREETING, ERR_FTP_REPLY,
                             ERR_FTP_NOT_UNDERSTOOD, ERR_FTP_OTHER_FOLDER, ERR_BLOWFISH_KEY, ERR_PASSWORD_MISMATCH,
                             ERR_DESTINATION_NOT_SET, ERR_OUTSIDE_DESTINATION, ERR_LINK_IN_DESTINATION,
                             ERR_SSH_HOST_KEY_CHANGED,
                             (ErrorID)0x800B010B};
    for (ErrorID nCode : codes)
    {
        const std::string strCode = FormatErrorCode(nCode);
        const std::string strText = GetErrorText(nCode);
        ASSERT_GT(strText.size(), strCode.size()) << strCode;
        EXPECT_EQ(strCode, strText.substr(strText.size() - strCode.size()));
        EXPECT_NE(' ', strText[0]) << strText;
    }
    // The system's own text stays first choice.
    EXPECT_EQ(GetSystemErrorText(ERR_ACCESS_DENIED) + " (80070005h)", GetErrorText(ERR_ACCESS_DENIED));
    EXPECT_EQ("", GetSystemErrorText(ERR_BLOWFISH_KEY));
    EXPECT_EQ("The password is empty or longer than 56 characters. (A004A500h)", GetErrorText(ERR_BLOWFISH_KEY));
    EXPECT_EQ("Unknown error. (A004AFFFh)", GetErrorText((ErrorID)0xA004AFFF));
}
