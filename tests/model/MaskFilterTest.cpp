/*
 * Checks how CMaskFilter decides whether a path or a SourceInfo is taken, and how SplitString cuts
 * a text at its separators. The mode gives the masks their meaning: with bIncludeAll true they
 * name what is left out, with false they name what is taken. Filter and Split fold several steps
 * into one expression, so the tables below need only inputs and results.
 */
#include "model/MaskFilter.h"
#include "model/SourceInfo.h"

#include <gtest/gtest.h>

namespace
{
CMaskFilter Filter(bool bIncludeAll, const std::string& strMasks)
{
    CMaskFilter filter;
    filter.bIncludeAll = bIncludeAll;
    filter.SetMasks(strMasks);
    return filter;
}

StringList Split(const std::string& strText, const std::string& strSeparators)
{
    StringList lst;
    SplitString(strText, strSeparators, lst);
    return lst;
}
}

TEST(MaskFilter, NewFilterTakesEveryFile)
{
    CMaskFilter filter;
    EXPECT_TRUE(filter.bIncludeAll);
    EXPECT_TRUE(filter.lstMasks.empty());
    EXPECT_TRUE(filter.MatchPath("c:\\data\\a.tmp"));
}

TEST(MaskFilter, MatchPathByModeAndMasks)
{
    struct Case { bool bIncludeAll; const char* pszMasks; const char* pszPath; bool bExpected; };
    // Two rows differ only in the mode: without masks, true takes a.tmp and false rejects it. A
    // mask has to reach the end of the path, so "*.doc" takes report.doc but not report.docx, and
    // "?" stands for one character, so "*.?ak" finds old.bak.
    const Case cases[] = {
        {true, "", "c:\\data\\a.tmp", true},
        {false, "", "c:\\data\\a.tmp", false},
        {true, "*.tmp", "c:\\data\\a.tmp", false},
        {true, "*.tmp", "c:\\data\\a.txt", true},
        {false, "*.doc", "c:\\data\\report.doc", true},
        {false, "*.doc", "c:\\data\\report.docx", false},
        {true, "*.TMP", "c:\\data\\a.tmp", false},              // case does not matter
        {true, "a.txt", "c:\\data\\a.txt", true},               // the whole path is compared
        {true, "*\\cache\\*", "c:\\data\\cache\\x.bin", false},
        {true, "*.tmp; *.bak", "c:\\data\\old.bak", false},     // any mask counts
        {true, "*.?ak", "c:\\data\\old.bak", false},
        {true, "*.reg", "c:\\users\\me\\regfiles\\icq.reg", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bExpected, Filter(c.bIncludeAll, c.pszMasks).MatchPath(c.pszPath))
            << c.bIncludeAll << " [" << c.pszMasks << "] " << c.pszPath;
}

TEST(MaskFilter, FoldersAlwaysPassRegistryItemsGoByTheirFile)
{
    // This filter takes no file at all, so a folder that passes it shows that masks are not
    // applied to folders.
    CMaskFilter none = Filter(false, "");
    SourceInfo folder;
    folder.nType = SourceInfo::Folder;
    folder.strLocalPath = "c:\\data\\";
    EXPECT_TRUE(none.MatchSource(folder));

    SourceInfo reg;
    reg.nType = SourceInfo::Registry;
    // For a registry item the path of its .reg file is matched, so "*.reg" excludes it and "*.tmp"
    // does not.
    reg.strLocalPath = "c:\\appdata\\vaultkeep\\regfiles\\icq.reg";
    EXPECT_FALSE(Filter(true, "*.reg").MatchSource(reg));
    EXPECT_TRUE(Filter(true, "*.tmp").MatchSource(reg));

    SourceInfo file;
    file.nType = SourceInfo::File;
    file.strLocalPath = "c:\\data\\a.tmp";
    EXPECT_FALSE(Filter(true, "*.tmp").MatchSource(file));
}

TEST(MaskFilter, MaskTextRoundTrip)
{
    // Semicolons and commas both separate masks, blanks around a mask go, and empty segments
    // vanish. GetMasks joins the rest with "; ", whatever separators were typed.
    CMaskFilter filter = Filter(true, " *.tmp ;, *.bak;; ");
    EXPECT_EQ((StringList{"*.tmp", "*.bak"}), filter.lstMasks);
    EXPECT_EQ("*.tmp; *.bak", filter.GetMasks());
    EXPECT_EQ("", Filter(true, ";, ;").GetMasks());
    EXPECT_TRUE(Filter(true, ";, ;").lstMasks.empty());
}

TEST(MaskFilter, EqualityComparesModeAndMasksInOrder)
{
    EXPECT_EQ(Filter(true, "*.a;*.b"), Filter(true, "*.a, *.b"));
    EXPECT_NE(Filter(true, "*.a;*.b"), Filter(true, "*.b;*.a"));
    EXPECT_NE(Filter(true, "*.a"), Filter(false, "*.a"));
    // The list keeps the typed case, so these filters differ although matching ignores case.
    EXPECT_NE(Filter(true, "*.a"), Filter(true, "*.A"));
}

TEST(SplitString, CutsTrimsAndDropsEmptySegments)
{
    struct Case { const char* pszText; const char* pszSeparators; StringList expected; };
    const Case cases[] = {
        {"one, two;three", ";,", {"one", "two", "three"}},
        {"  a@x.org ; b@y.org,", ";,", {"a@x.org", "b@y.org"}},
        {"single", ";,", {"single"}},
        {"", ";,", {}},
        {" ; , ", ";,", {}},
        {"tab\there;x", ";", {"tab\there", "x"}},   // only blanks and separators are trimmed
        {"\ta ; b\t", ";", {"\ta", "b\t"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Split(c.pszText, c.pszSeparators)) << "[" << c.pszText << "]";

    // SplitString appends to the list and does not clear it, so a caller that reuses a list must
    // empty it first.
    StringList lst = {"kept"};
    SplitString("x;y", ";", lst);
    EXPECT_EQ((StringList{"kept", "x", "y"}), lst);
}
