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

TEST(ErrorID, UnknownCodeGivesCodeAlone)
{
    EXPECT_EQ("", GetSystemErrorText(ERR_BLOWFISH_KEY));
    EXPECT_EQ(" (A004A500h)", GetErrorText(ERR_BLOWFISH_KEY));
}
