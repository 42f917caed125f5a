/*
 * Checks how Windows error numbers become ErrorID codes and how a code becomes text for the user.
 * GetErrorText gives a sentence followed by what FormatErrorCode returns, which begins with a
 * space, as in " (80070005h)". The sentence comes from the program for codes it gives its own
 * meaning, from the system for others such as access denied, and is "Unknown error." as a last
 * resort. The tests cover the conversion first, then the exact texts, then rules that hold over a
 * list of codes.
 */
#include "foundation/ErrorID.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

// The input is a signed long, so a code that is already converted arrives as a negative number.
struct ConversionCase { long nInput; ErrorID nExpected; };

TEST(ErrorID, ConvertsWindowsErrorsIntoHresultForm)
{
    // A positive number keeps its low 16 bits under 0x80070000: 10060 is 0x274C and becomes
    // 0x8007274C. Zero stays 0, so success is not turned into an error.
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
    // Converting a last error of 0 would give 0, which reads as success although the caller's
    // operation failed; a general failure code takes its place.
    EXPECT_EQ(ERR_UNSPECIFIED, LastErrorID());
    ::SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(ERR_ACCESS_DENIED, LastErrorID());
}

TEST(ErrorID, TextIsSystemMessageWithoutLineEndFollowedByCode)
{
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores the address of a new buffer here,
    // hence the cast of a char** to LPSTR. The buffer has to be released with LocalFree.
    char* pSystem = nullptr;
    ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, 0x80070005, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), (LPSTR)&pSystem, 0, nullptr);
    // Stops here on failure, because building a std::string from a null pointer is undefined.
    ASSERT_NE(nullptr, pSystem);
    std::string strSystem = pSystem;
    ::LocalFree(pSystem);
    // System messages end with a line break, which would otherwise stand between the sentence and
    // the code.
    while (!strSystem.empty() && (strSystem.back() == '\n' || strSystem.back() == '\r'))
        strSystem.pop_back();
    // An empty system text would make the comparison below pass on the code alone.
    ASSERT_FALSE(strSystem.empty());

    EXPECT_EQ(strSystem + " (80070005h)", GetErrorText(ERR_ACCESS_DENIED));
}

// A log line's reason is never empty: where the system has no text for a code, the program gives
// its own, and a code that nobody knows still says so.
TEST(ErrorID, EveryCodeHasAText)
{
    // The last entry is a bare number, not one of the named codes. A new named code belongs both
    // here and in the list of EveryCodeIsASentenceBeforeTheCode.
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
        // Must end the test on failure: with a text shorter than the code, the subtraction below
        // would wrap round and substr would throw.
        ASSERT_GT(strText.size(), strCode.size()) << strCode;
        EXPECT_EQ(strCode, strText.substr(strText.size() - strCode.size()));
        // The code part starts with a space, so a space in first place would mean that no words
        // come before it.
        EXPECT_NE(' ', strText[0]) << strText;
    }
    // The system's own text stays first choice.
    EXPECT_EQ(GetSystemErrorText(ERR_ACCESS_DENIED) + " (80070005h)", GetErrorText(ERR_ACCESS_DENIED));
    // An empty system text is the signal that the program has to supply its own words.
    EXPECT_EQ("", GetSystemErrorText(ERR_BLOWFISH_KEY));
    // 56 characters are 448 bits, the longest key Blowfish takes.
    EXPECT_EQ("The password is empty or longer than 56 characters. (A004A500h)", GetErrorText(ERR_BLOWFISH_KEY));
    EXPECT_EQ("Unknown error. (A004AFFFh)", GetErrorText((ErrorID)0xA004AFFF));
}

// Pairs a code with the whole expected text, including the code in brackets at its end.
struct ErrorTextCase
{
    ErrorID nCode;
    const char* pszText;
};

// A code that the program gives a meaning of its own is told in the program's words, before the
// code: the system's text for the same number says something else (another facility's meaning,
// or a bare "failed"), and a user would read the code alone.
TEST(ErrorID, TheProgramsOwnCodesAreToldInItsWordsBeforeTheCode)
{
    const ErrorTextCase cases[] = {
        {ERR_UNSPECIFIED, "The operation failed. (80004005h)"},
        {ERR_NOT_OPEN, "The object is not open or not connected, or another operation is running. (80040007h)"},
        {ERR_NOT_IMPLEMENTED, "The operation is not implemented. (80004001h)"},
        {ERR_UNEXPECTED, "An unexpected failure occurred. (8000FFFFh)"},
        {ERR_SHORT_TRANSFER, "Fewer bytes were transferred than expected. (80000002h)"},
        {ERR_MISSING, "The item or object needed for the operation is not there. (80000006h)"},
        {ERR_END_OF_DATA, "The data ended before it was complete. (80070026h)"},
        {ERR_PEER_CLOSED, "The other side closed the connection. (80070027h)"},
        {ERR_NO_CHANGES, "No changes were found. (80070028h)"},
        {ERR_SOCKET_TIMEOUT, "The server sent nothing and took nothing for the whole time-out. (8007274Ch)"},
        {ERR_NOT_SUPPORTED_DATA, "The data or its format version is not supported. (80004021h)"},
    };
    // The system's text is printed on failure, which shows at once whether it was used in place of
    // the program's own.
    for (const ErrorTextCase& c : cases)
        EXPECT_EQ(c.pszText, GetErrorText(c.nCode)) << "system: \"" << GetSystemErrorText(c.nCode) << "\"";
}

// Every code the program returns reads as a sentence that names the fault, then the code.
TEST(ErrorID, EveryCodeIsASentenceBeforeTheCode)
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
                             ERR_SSH_HOST_KEY_CHANGED};
    // Texts that say nothing about the fault. They are compared as whole sentences, so a longer
    // one that merely contains "Error" passes.
    const std::string generic[] = {"Unknown error.", "Call failed.", "Unspecified error", "Error"};
    for (ErrorID nCode : codes)
    {
        const std::string strCode = FormatErrorCode(nCode);
        const std::string strText = GetErrorText(nCode);
        ASSERT_GT(strText.size(), strCode.size()) << strCode;
        // Cutting off the code with its leading space leaves the bare sentence: "No changes were
        // found. (80070028h)" becomes "No changes were found."
        const std::string strSentence = strText.substr(0, strText.size() - strCode.size());
        // The test for empty comes first because back() on an empty string is undefined.
        EXPECT_TRUE(!strSentence.empty() && strSentence.back() == '.') << strText;
        EXPECT_NE(' ', strSentence[0]) << strText;
        for (const std::string& strGeneric : generic)
            EXPECT_NE(strGeneric, strSentence) << strText;
    }
}
