// The command line's grammar: option names, introducers, quotes and values, and the paths of a
// value.

#include "gui/app/CommandLine.h"
#include "gui/app/CommandLineActions.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Values = std::map<int, std::string>;
// Short names for the option ids that key the map Parse returns, so that a table row stays on one
// line.
const int I = CommandLineOption::Include;
const int E = CommandLineOption::Exclude;
const int B = CommandLineOption::Backup;
const int S = CommandLineOption::Stop;
const int O = CommandLineOption::Open;
const int H = CommandLineOption::Help;

// Builds a fresh option table and parser for each line, so no row sees what an earlier one left.
// The map keeps an option without a value under an empty text, which tells "/open" given from
// "/open" missing.
Values Parse(const std::string& strLine, bool* pFound = nullptr)
{
    CCommandLineOptions options;
    BuildCommandLineOptions(options);
    CCommandLineArgs args;
    const bool bFound = args.Parse(strLine.c_str(), options);
    if (pFound != nullptr)
        *pFound = bFound;
    return args.m_mapValues;
}

} // namespace

TEST(CommandLine, OptionsAndTheirValues)
{
    // Each row compares the whole map, so an option too many fails it as surely as a missing one.
    // Quotes decide where a value ends: in "/include C:\x\Backup /open" the bare backslash before
    // Backup introduces an option, which leaves "C:\x" as the value and adds BACKUP. The same path
    // in quotes stays whole, and the value keeps its quotes until SplitOptionValue takes them off.
    const struct
    {
        const char* pszLine;
        Values expected;
    } cases[] = {
        {"", {}},
        {"help", {}},                                             // no introducer: no option
        {"/help", {{H, ""}}},
        {"\\help", {{H, ""}}},
        {"-help", {{H, ""}}},
        {"/?", {{H, ""}}},
        {"-?", {{H, ""}}},
        {"/HELP", {{H, ""}}},
        {"/BaCkUp", {{B, ""}}},
        {"/  stop", {{S, ""}}},                                   // blanks after the introducer
        {"/include C:\\a", {{I, "C:\\a"}}},
        {"/include=C:\\a", {{I, "C:\\a"}}},
        {"/include = C:\\a  /open", {{I, "C:\\a"}, {O, ""}}},
        {"/backup /stop", {{B, ""}, {S, ""}}},
        {"/include C:\\a /include D:\\b", {{I, "C:\\a"}}},        // the first value stays
        {"/unknown C:\\a", {}},
        {"/include C:\\a /unknown", {{I, "C:\\a /unknown"}}},    // an unknown word is part of the value
        {"/include \"C:\\x\\Backup\" /open", {{I, "\"C:\\x\\Backup\""}, {O, ""}}},
        {"/include C:\\x\\Backup /open", {{I, "C:\\x"}, {B, ""}, {O, ""}}},
        {"/include C:\\ /open", {{I, "C:"}, {O, ""}}},            // the root's "\" is an introducer
        {"/include \"C:\\\" /open", {{I, "\"C:\\\""}, {O, ""}}},
        {"/include \"C:\\a\" \"D:\\my files\" /open", {{I, "\"C:\\a\" \"D:\\my files\""}, {O, ""}}},
        {"/include \"C:\\a -open", {{I, "\"C:\\a -open"}}},        // an unclosed quote swallows the rest
        {"/include C:\\it's-open", {{I, "C:\\it's"}, {O, ""}}},
        {"/open\"x\" /backup", {{B, ""}}},                       // a name running into a quote is no option
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Parse(c.pszLine)) << "[" << c.pszLine << "]";
    // Starts as true, so the line without options has to write false; the second call then has to
    // turn it back to true.
    bool bFound = true;
    Parse("just words", &bFound);
    EXPECT_FALSE(bFound);
    Parse("-stop", &bFound);
    EXPECT_TRUE(bFound);
}

TEST(CommandLine, ValuesSplitIntoPaths)
{
    using Paths = std::list<std::string>;
    // Either kind of quote encloses a path, and the other kind is plain text inside it. Two quoted
    // paths need no blank between them, and an empty pair of quotes yields no path. In "E:\x's
    // rest" the apostrophe ends the path "E:\x" and opens a quote that is never closed.
    const struct
    {
        const char* pszValue;
        Paths expected;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"C:\\a", {"C:\\a"}},
        {"C:\\a D:\\b", {"C:\\a", "D:\\b"}},
        {"C:\\a \"D:\\b c\" \"E:\\x's\"", {"C:\\a", "D:\\b c", "E:\\x's"}},
        {"'D:\\say \"hi\" now'", {"D:\\say \"hi\" now"}},
        {"E:\\x's rest", {"E:\\x"}},                               // an unclosed quote drops the rest
        {"\"C:\\a\"\"D:\\b\"", {"C:\\a", "D:\\b"}},
        {"  C:\\a    D:\\b  ", {"C:\\a", "D:\\b"}},
        {"\"\" C:\\a", {"C:\\a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, SplitOptionValue(c.pszValue)) << "[" << c.pszValue << "]";
}

TEST(CommandLine, ALongPathListIsNeitherCutNorOverrun)
{
    // Explorer hands over every selected path: far more than any fixed line buffer holds.
    std::string strLine = "/include ";
    std::list<std::string> expected;
    // Each entry takes 64 to 67 characters with its quotes and blank, so the line grows to about
    // 130,000. The blanks inside the paths make the quotes necessary.
    for (int i = 0; i < 2000; ++i)
    {
        const std::string strPath = "C:\\Documents and Settings\\user\\My Documents\\folder " + std::to_string(i) + "\\file.txt";
        strLine += "\"" + strPath + "\" ";
        expected.push_back(strPath);
    }
    strLine += " /open";
    const Values values = Parse(strLine);
    // Two entries mean that the "/open" behind the last path was still seen, so the line was read
    // to its end.
    ASSERT_EQ(2u, values.size());
    EXPECT_EQ(expected, SplitOptionValue(values.at(I)));
}

TEST(CommandLine, NamesAreNormalisedAndTheHelpListsEveryName)
{
    const struct
    {
        const char* pszName;
        const char* pszNormal;
    } cases[] = {{"  /HeLp ", "help"}, {"--?", "?"}, {"/-\\ ", ""}, {"\\Include\\", "include"}, {"a-b", "a-b"}};
    for (const auto& c : cases)
    {
        // A copy is needed because the name is changed in place. Blanks and introducers go from
        // both ends and capitals become small, but the hyphen inside "a-b" stays.
        std::string strName = c.pszName;
        NormalizeOptionName(strName);
        EXPECT_EQ(c.pszNormal, strName);
    }
    CCommandLineOptions options;
    BuildCommandLineOptions(options);
    EXPECT_EQ(H, options.FindOption("?"));
    // Names match as a whole: "opens" does not find OPEN, and -1 stands for no such option.
    EXPECT_EQ(-1, options.FindOption("opens"));
    EXPECT_EQ("Command Line Options:\n"
              "vk.exe [PARAM [value] ...]\n"
              "\n"
              "/INCLUDE - <path> Includes provided path into backup set.\n"
              "/EXCLUDE - <path> Excludes provided path from backup set.\n"
              "/BACKUP - Starts backup operation.\n"
              "/STOP - Stops any current operation.\n"
              "/OPEN - Open Vaultkeep after processing command line operations.\n"
              "/HELP - Show help screen.\n"
              "/? - Show help screen.",
              GetCommandLineHelpText());
}
