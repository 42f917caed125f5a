// The feedback mail's link: each field percent-encoded, so that no text can end a field or add one.

#include "gui/app/HelpCommands.h"

#include <gtest/gtest.h>

TEST(HelpCommandsTest, EveryByteOutsideTheUnreservedOnesIsPercentEncoded)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Vaultkeep feedback", "Vaultkeep%20feedback"},
        {"Build: Dec 15 2026\r\nOS: Windows 10 (build 19045)",
         "Build%3A%20Dec%2015%202026%0D%0AOS%3A%20Windows%2010%20%28build%2019045%29"},
        {"a&cc=x@evil.example?b#c%d", "a%26cc%3Dx%40evil.example%3Fb%23c%25d"},
        {"<b>\"x\"</b>", "%3Cb%3E%22x%22%3C%2Fb%3E"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"\xe9\x80", "%E9%80"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, PercentEncode(c.first)) << c.first;
    EXPECT_EQ("mailto:s@x.example?subject=A%26B&body=1%0D%0A2", BuildFeedbackLink("s@x.example", "A&B", "1\r\n2"));
}
