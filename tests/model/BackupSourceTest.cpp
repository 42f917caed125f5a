/*
 * Checks which paths a backup source takes in, against a real folder tree that is built anew for
 * each test. Roots limit what can be included at all, marks keyed by lower-cased local path switch
 * parts below them on or off, and the filter's masks decide about files last. Most tests change
 * the source through AddRoot, Include or RemoveRoot and then compare the whole state, which the
 * fixture renders as short text. The later tests cover listing, path splitting, copying, the
 * filter and the path selection that edits a source.
 */
#include "model/BackupSource.h"
#include "model/PathSelection.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
// A small tree that shows every rule: nested folders, a file beside a longer-named file,
// neighbours whose names begin alike, and folders to exclude and include again.
class BackupSourceTest : public ::testing::Test
{
protected:
    BackupSourceTest() : tree("BackupSourceTest")
    {
        tree.File("Data\\Docs\\Sub\\deep.txt");
        tree.File("Data\\Docs\\report.doc");
        tree.File("Data\\Tmp\\Old\\x.doc");
        tree.File("Data\\Tmp\\x.doc");
        // "data\tmp2" begins with "data\tmp", so a comparison that ignores where a name ends would
        // apply the marks of Tmp here too.
        tree.File("Data\\Tmp2\\x.doc");
        tree.File("Data\\x.txt");
        tree.File("Data\\x.txt.bak");
        tree.File("P\\notes");
        // A folder whose name begins with the full name of the file beside it. As "-" sorts before
        // "\", its key also comes between "p\notes" and anything that would start with "p\notes\".
        tree.File("P\\notes-2006\\jan.txt");
        tree.File("P\\A\\a.txt");
        tree.File("P\\B\\b.txt");
        tree.File("List\\x");
        tree.File("List\\y");
        tree.Folder("List\\a");
        tree.Folder("List\\b");
    }

    // The lower-cased local form of a path in the tree.
    std::string L(const std::string& strRelative) const { return LowerPath(tree.Path(strRelative)); }

    // The local paths of the roots in list order, without the tree's own folder: "data\;p\a\;".
    // Every root has to lie inside the tree, as the cut is made by length alone.
    std::string Roots() const
    {
        std::string strText;
        for (const SourceInfo& root : source.m_lstRoots)
            strText += root.strLocalPath.substr(tree.Root().size()) + ";";
        return strText;
    }

    // The marks in key order, "+" for included and "-" for excluded: "data\+;data\tmp\-;".
    std::string Marks() const
    {
        std::string strText;
        for (const auto& mark : source.m_mapMarks)
            strText += mark.first.substr(tree.Root().size()) + (mark.second ? "+;" : "-;");
        return strText;
    }

    CTestTempFolder tree;
    CBackupSource source;
};

std::string Names(const SourceList& lst)
{
    std::string strNames;
    for (const SourceInfo& item : lst)
        strNames += item.strName + ";";
    return strNames;
}
}

TEST_F(BackupSourceTest, NewTreeIsEmptyAndIncludesNothing)
{
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_TRUE(source.m_mapMarks.empty());
    // The filter lets everything pass by default, so it is the lack of a root that keeps the path
    // out.
    EXPECT_TRUE(source.m_filter.bIncludeAll);
    EXPECT_FALSE(source.IsIncluded(L("Data\\")));
}

TEST_F(BackupSourceTest, AddRootMarksItIncludedAndRefusesWhatItAlreadyCovers)
{
    // The path is given without a final "\", yet root and mark are stored with one because Data is
    // a folder. That ending tells a folder's key from a file's.
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("Data"), true));
    EXPECT_EQ("data\\;", Roots());
    EXPECT_EQ("data\\+;", Marks());
    EXPECT_EQ(&source, source.m_lstRoots.front().pOwner);

    // Taken before the refused calls, to show that a failing AddRoot leaves both roots and marks
    // as they were.
    const std::string strRoots = Roots(), strMarks = Marks();
    EXPECT_EQ(ERR_ALREADY_IN_FORCE, source.AddRoot(tree.Path("DATA\\Docs"), true));
    EXPECT_EQ(ERR_ALREADY_IN_FORCE, source.AddRoot(tree.Path("data"), true));
    // A missing file in an existing folder and a path whose folder is missing give different
    // errors.
    EXPECT_EQ(ERR_FILE_NOT_FOUND, source.AddRoot(tree.Path("Data\\missing.txt"), true));
    EXPECT_EQ((ErrorID)0x80070003, source.AddRoot(tree.Path("Gone\\x"), true));
    EXPECT_EQ(strRoots, Roots());
    EXPECT_EQ(strMarks, Marks());
}

TEST_F(BackupSourceTest, AddingAParentRootSwallowsTheRootsBelowIt)
{
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("Data\\Docs"), false));
    ASSERT_EQ(ERR_OK, source.Include(tree.Path("Data\\Docs\\Sub\\"), false, false));
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("P\\A"), false));

    // The clean-up drops the root Data\Docs together with its marks "docs\+" and "docs\sub\-". If
    // the second one stayed, Sub would remain excluded under the new root. P\A is not below Data
    // and keeps both its root and its mark.
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("Data"), true));
    EXPECT_EQ("data\\;p\\a\\;", Roots());
    EXPECT_EQ("data\\+;p\\a\\+;", Marks());

    // Without clean-up the marks of the swallowed root stay.
    CBackupSource other;
    ASSERT_EQ(ERR_OK, other.AddRoot(tree.Path("Data\\Docs"), false));
    ASSERT_EQ(ERR_OK, other.AddRoot(tree.Path("Data"), false));
    // The root Data\Docs is gone all the same; only its mark remains beside that of Data.
    EXPECT_EQ(1u, other.m_lstRoots.size());
    EXPECT_EQ(2u, other.m_mapMarks.size());
}

// A root whose name is the beginning of a neighbour's name must not swallow the neighbour:
// the neighbour would silently drop out of the backup.
TEST_F(BackupSourceTest, NeighbourWithLongerNameStaysARoot)
{
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("P\\notes-2006"), true));
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("P\\notes"), true));
    EXPECT_EQ("p\\notes;p\\notes-2006\\;", Roots());
    EXPECT_TRUE(source.IsIncluded(L("P\\notes-2006\\jan.txt")));
    EXPECT_TRUE(source.IsIncluded(L("P\\notes")));

    // Excluding the file leaves the neighbour alone, and so does removing it.
    ASSERT_EQ(ERR_OK, source.Include(tree.Path("P\\notes"), false, true));
    EXPECT_FALSE(source.IsIncluded(L("P\\notes")));
    EXPECT_TRUE(source.IsIncluded(L("P\\notes-2006\\jan.txt")));
    // Excluding the file left it in the list of roots with a false mark. RemoveRoot takes away the
    // root and that mark, but not the neighbour's mark, whose key begins with the same text.
    ASSERT_EQ(ERR_OK, source.RemoveRoot(tree.Path("P\\notes")));
    EXPECT_EQ("p\\notes-2006\\;", Roots());
    EXPECT_EQ("p\\notes-2006\\+;", Marks());

    // The other order: the file first, then the neighbour is no part of it.
    CBackupSource other;
    ASSERT_EQ(ERR_OK, other.AddRoot(tree.Path("P\\notes"), true));
    EXPECT_EQ(ERR_OK, other.AddRoot(tree.Path("P\\notes-2006"), true));
    EXPECT_EQ(2u, other.m_lstRoots.size());
}

TEST_F(BackupSourceTest, FileRootCoversOnlyItself)
{
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("Data\\x.txt"), false));
    EXPECT_TRUE(source.IsIncluded(L("Data\\x.txt")));
    EXPECT_FALSE(source.IsIncluded(L("Data\\x.txt.bak")));
    // Success here means that x.txt did not count as covering x.txt.bak; otherwise the call would
    // return ERR_ALREADY_IN_FORCE.
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("Data\\x.txt.bak"), false));
    EXPECT_EQ(2u, source.m_lstRoots.size());
}

// The mark that decides is the longest one that names the path itself or a folder above it. For
// Data\Tmp\Old\x.doc three marks apply, "data\" true, "data\tmp\" false and "data\tmp\old\" true,
// and the last one wins.
TEST_F(BackupSourceTest, NearestMarkDecides)
{
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("Data"), false));
    ASSERT_EQ(ERR_OK, source.Include(tree.Path("Data\\Tmp\\"), false, false));
    ASSERT_EQ(ERR_OK, source.Include(tree.Path("Data\\Tmp\\Old\\"), true, false));
    ASSERT_EQ(ERR_OK, source.Include(tree.Path("Data\\Docs"), false, false));   // written without "\"

    struct Case { const char* pszPath; bool bExpected; };
    // Docsx does not exist on disk, so the answer comes from the text of the path and the marks
    // alone.
    const Case cases[] = {
        {"Data\\", true},
        {"Data\\x.txt", true},
        {"Data\\Tmp\\", false},
        {"Data\\Tmp\\x.doc", false},
        {"Data\\Tmp\\Old\\x.doc", true},
        {"Data\\Tmp2\\x.doc", true},          // the "\" ends the mark
        {"Data\\Docs\\report.doc", false},
        {"Data\\Docs", false},
        {"Data\\Docsx\\a", true},             // a mark without "\" still ends at the name
        {"P\\A\\a.txt", false},               // outside every root
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bExpected, source.IsIncluded(L(c.pszPath))) << c.pszPath;

    // A true mark outside every root includes nothing.
    source.m_mapMarks[L("P\\")] = true;
    EXPECT_FALSE(source.IsIncluded(L("P\\A\\a.txt")));
}

TEST_F(BackupSourceTest, IncludeChangesOnlyWhatDiffersFromTheInheritedState)
{
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("Data"), false));
    ASSERT_EQ(ERR_OK, source.Include(tree.Path("Data\\Tmp\\Old\\"), false, false));
    const std::string strMarks = Marks();

    // Already included by inheritance: nothing to do, the excluded folder below stays excluded.
    EXPECT_EQ(ERR_ALREADY_IN_FORCE, source.Include(tree.Path("Data\\Tmp\\"), true, true));
    EXPECT_EQ(strMarks, Marks());
    EXPECT_FALSE(source.IsIncluded(L("Data\\Tmp\\Old\\x.doc")));

    // An own mark equal to the inherited state is dropped.
    source.m_mapMarks[L("Data\\Docs\\")] = true;
    // The return value is the same as for a call that changed nothing, although a mark has been
    // erased. A caller cannot conclude from it that the map is untouched.
    EXPECT_EQ(ERR_ALREADY_IN_FORCE, source.Include(tree.Path("DATA\\DOCS\\"), true, false));
    EXPECT_EQ(strMarks, Marks());

    // Recursive exclusion erases the marks below.
    ASSERT_EQ(ERR_OK, source.Include(tree.Path("Data\\Tmp\\"), false, true));
    // The mark of Tmp\Old is gone, as the exclusion of Tmp now covers it.
    EXPECT_EQ("data\\+;data\\tmp\\-;", Marks());

    // A root's own mark is always set; recursively it clears every mark below the root.
    ASSERT_EQ(ERR_OK, source.Include(tree.Path("Data\\"), true, true));
    EXPECT_EQ("data\\+;", Marks());
    // Nothing lies above a root from which it could inherit, so its exclusion is kept as a false
    // mark and the root itself stays.
    ASSERT_EQ(ERR_OK, source.Include(tree.Path("Data\\"), false, false));
    EXPECT_EQ("data\\-;", Marks());
}

TEST_F(BackupSourceTest, SelectionCombinesMarksAndMasks)
{
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("Data"), false));
    // With bIncludeAll still true, the masks name what to leave out. When it is false, they name
    // what to take.
    source.m_filter.SetMasks("*.doc");
    ASSERT_EQ(ERR_OK, source.Include(tree.Path("Data\\Tmp\\"), false, false));
    ASSERT_EQ(ERR_OK, source.Include(tree.Path("Data\\Tmp\\Old\\"), true, false));

    EXPECT_TRUE(source.IsPathSelected(L("Data\\x.txt"), false));
    EXPECT_FALSE(source.IsPathSelected(L("Data\\Docs\\report.doc"), false));   // masked
    EXPECT_TRUE(source.IsPathSelected(L("Data\\Docs\\"), true));               // folders pass masks
    EXPECT_TRUE(source.IsPathSelected(L("Data\\Tmp\\"), true));                // leads to an included folder
    EXPECT_FALSE(source.IsPathSelected(L("Data\\Tmp\\x.txt"), false));
    EXPECT_FALSE(source.IsPathSelected(L("P\\"), true));                        // outside every root

    SourceInfo doc;
    doc.nType = SourceInfo::File;
    doc.strLocalPath = L("Data\\Tmp\\Old\\x.doc");
    // The mark of Old includes the file but the mask leaves it out. Turning bIncludeAll off below
    // makes the same mask select it.
    EXPECT_FALSE(source.IsItemSelected(doc));
    source.m_filter.bIncludeAll = false;
    EXPECT_TRUE(source.IsItemSelected(doc));
    doc.strLocalPath = L("Data\\Tmp\\x.doc");
    // The mask matches, but the file lies under the false mark of Tmp. Marks and masks both have
    // to agree.
    EXPECT_FALSE(source.IsItemSelected(doc));
}

TEST_F(BackupSourceTest, HasSubItemsLooksAtAndBelowThePath)
{
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("Data"), false));
    EXPECT_TRUE(source.HasSubItems(L("Data\\"), SubItemIncluded));   // its own true mark counts
    EXPECT_FALSE(source.HasSubItems(L("Data\\"), SubItemExcluded));
    ASSERT_EQ(ERR_OK, source.Include(tree.Path("Data\\Tmp\\Old\\"), false, false));
    EXPECT_TRUE(source.HasSubItems(L("Data\\Tmp\\"), SubItemExcluded));
    // The true mark of Data lies above Tmp, and marks above the path do not count.
    EXPECT_FALSE(source.HasSubItems(L("Data\\Tmp\\"), SubItemIncluded));
    EXPECT_FALSE(source.HasSubItems(L("Data\\Tm"), SubItemExcluded));   // not a component of the mark
}

TEST_F(BackupSourceTest, RemoveRootTriesBothSpellingsAndErasesItsMarks)
{
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("Data"), false));
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("P\\A"), false));
    ASSERT_EQ(ERR_OK, source.Include(tree.Path("Data\\Tmp\\"), false, false));
    // The root is stored as "data\", so it is found only with the "\" added and the case ignored.
    // Its own mark and the one for Tmp go with it.
    EXPECT_EQ(ERR_OK, source.RemoveRoot(tree.Path("DATA")));
    EXPECT_EQ("p\\a\\;", Roots());
    EXPECT_EQ("p\\a\\+;", Marks());
    // Removing what is no root succeeds as well, so ERR_OK does not prove that a root was removed.
    EXPECT_EQ(ERR_OK, source.RemoveRoot(tree.Path("nothing")));
    EXPECT_EQ("p\\a\\;", Roots());
}

TEST_F(BackupSourceTest, ChildrenListFoldersFirstEachInDescendingOrder)
{
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("List"), false));
    SourceList lst;
    ASSERT_EQ(ERR_OK, source.GetChildren(tree.Path("List"), lst, false));
    // Both groups run backwards by name, folders b and a before files y and x. Callers get the
    // list in this order and not in the usual ascending one.
    EXPECT_EQ("b;a;y;x;", Names(lst));

    ASSERT_EQ(ERR_OK, source.Include(tree.Path("List\\a\\"), false, false));
    // The file's mark has no final "\", unlike the folder's above. Both drop out when only
    // included children are asked for.
    ASSERT_EQ(ERR_OK, source.Include(tree.Path("List\\y"), false, false));
    SourceList lstIncluded;
    ASSERT_EQ(ERR_OK, source.GetChildren(tree.Path("List\\"), lstIncluded, true));
    EXPECT_EQ("b;x;", Names(lstIncluded));

    SourceList lstMissing;
    EXPECT_EQ(ERR_FILE_NOT_FOUND, source.GetChildren(tree.Path("Missing"), lstMissing, false));
}

TEST_F(BackupSourceTest, CrackPathFromRootGivesEveryLevel)
{
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("Data"), false));
    SourceList lst;
    // The result runs from the root down to the path: Data, Data\Docs, Data\Docs\Sub.
    ASSERT_EQ(ERR_OK, source.CrackPathFromRoot(tree.Path("DATA\\Docs\\Sub"), lst));
    ASSERT_EQ(3u, lst.size());
    auto it = lst.begin();
    EXPECT_EQ(L("Data\\"), it->strLocalPath);
    ++it;
    // strPath keeps the letter case of the argument, while strLocalPath is lower-cased. The
    // relative path starts below the root and ends in "\" for a folder; the name does not.
    EXPECT_EQ(tree.Path("DATA\\Docs\\"), it->strPath);
    EXPECT_EQ("Docs\\", it->strRelativePath);
    ++it;
    EXPECT_EQ(L("Data\\Docs\\Sub\\"), it->strLocalPath);
    EXPECT_EQ("Sub", it->strName);

    SourceList lstRoot;
    ASSERT_EQ(ERR_OK, source.CrackPathFromRoot(tree.Path("Data"), lstRoot));
    EXPECT_EQ(1u, lstRoot.size());

    SourceList lstOutside;
    EXPECT_EQ(ERR_INVALID_ARG, source.CrackPathFromRoot(tree.Path("P\\A"), lstOutside));
    // A path outside the roots must not leave some of its levels in the list.
    EXPECT_TRUE(lstOutside.empty());
}

TEST_F(BackupSourceTest, CopyPointsRootsAtTheCopy)
{
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("Data"), false));
    source.m_filter.SetMasks("*.tmp");
    // Each root points back at the source that holds it. A plain member-by-member copy would leave
    // these pointers on the original, and they would dangle once it is gone.
    CBackupSource copy(source);
    EXPECT_EQ(&copy, copy.m_lstRoots.front().pOwner);
    // Equal although the owners differ, so the owner takes no part in the comparison.
    EXPECT_EQ(source, copy);
    CBackupSource assigned;
    assigned = source;
    EXPECT_EQ(&assigned, assigned.m_lstRoots.front().pOwner);
    EXPECT_EQ(source, assigned);

    // The item comes from the copy, so a root is recognised by its content and not by its address
    // or owner.
    EXPECT_TRUE(source.IsRoot(copy.m_lstRoots.front()));
    assigned.m_mapMarks[L("Data\\")] = false;
    EXPECT_NE(source, assigned);
    copy.m_filter.SetMasks("*.bak");
    EXPECT_NE(source, copy);

    source.Clear();
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_TRUE(source.m_mapMarks.empty());
    // Clear empties roots and marks but keeps the masks.
    EXPECT_EQ("*.tmp", source.m_filter.GetMasks());
}

TEST_F(BackupSourceTest, FilterMatchesAllWhenEmptyElseItsSelection)
{
    CBackupFilter filter;
    SourceInfo item;
    item.nType = SourceInfo::File;
    item.strLocalPath = L("P\\A\\a.txt");
    // A filter without roots matches everything, the opposite of a source without roots, which
    // includes nothing. The first root added narrows it to what lies below.
    EXPECT_TRUE(filter.Match(item));
    ASSERT_EQ(ERR_OK, filter.AddRoot(tree.Path("Data\\Docs"), false));
    EXPECT_FALSE(filter.Match(item));
    item.strLocalPath = L("Data\\Docs\\report.doc");
    EXPECT_TRUE(filter.Match(item));
}

TEST_F(BackupSourceTest, PathSelectionTurnsSiblingsIntoOneExcludedRootWithIncludes)
{
    CPathSelection selection(source);
    // A and B share the parent P, so P becomes one root with a false mark and each of the two gets
    // a true mark. List has no selected sibling and becomes an included root of its own.
    selection.Apply({tree.Path("P\\B"), tree.Path("P\\A"), tree.Path("List")});
    EXPECT_EQ("list\\;p\\;", Roots());
    // The marks for A and B carry no final "\", which still covers the files below them.
    EXPECT_EQ("list\\+;p\\-;p\\a+;p\\b+;", Marks());
    EXPECT_TRUE(source.IsIncluded(L("P\\A\\a.txt")));
    EXPECT_FALSE(source.IsIncluded(L("P\\notes")));
}

TEST_F(BackupSourceTest, PathSelectionKeepsAParentThatWasSelected)
{
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("P"), false));
    CPathSelection selection(source);
    selection.Apply({tree.Path("P\\A"), tree.Path("P\\B")});
    // P was a root before, so it keeps its included state. Turning it into an excluded root, as in
    // the test above, would drop P\notes from the backup.
    EXPECT_EQ("p\\;", Roots());
    EXPECT_TRUE(source.IsIncluded(L("P\\notes")));
}
