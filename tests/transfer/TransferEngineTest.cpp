/*
 * Drives CTransferEngine, the front that stands between callers and a protocol's implementation.
 * Most tests use TestFront, which makes RecordingEngine objects that write each call they get into
 * a shared CallLog and answer with a preset result. The log then shows which calls reached an
 * implementation, in what order and with which paths. The tests on local folders use the plain
 * CTransferEngine instead, and the last one checks its effect on real files in a temporary folder.
 */
#include "transfer/TransferEngine.h"

#include "tests/support/FolderContents.h"
#include "tests/support/TempFolder.h"
#include "transfer/AbandonedPartials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// What the front handed to its implementation, in call order.
struct CallLog
{
    // Entries read "id:Call arguments", such as "1:UploadFile local|/a", or just "1:Close" where
    // there are no arguments.
    std::vector<std::string> calls;
    int nDeleted = 0;
};

// Keeps only a reference to the log, which must outlive it because even the destructor writes an
// entry.
class RecordingEngine : public ITransferEngine
{
public:
    RecordingEngine(CallLog& log, int nId, ErrorID nResult) : m_log(log), m_nId(nId), m_nResult(nResult) {}
    // The "~" entry puts deletion into the same sequence as the calls, so a test can tell whether
    // Close came before it.
    ~RecordingEngine() override { Add("~", ""); ++m_log.nDeleted; }

    ErrorID Create(ILog*, const HostInfo& info) override { return Add("Create", info.strHost); }
    ErrorID Close() override { return Add("Close", ""); }
    ErrorID UploadFile(IProgressHandler* p, const std::string& l, const std::string& r) override
    {
        // The handler shows up only as a mark that a non-null pointer arrived, since its address
        // would differ from run to run.
        return Add("UploadFile", (p ? "handler|" : "") + l + "|" + r);
    }
    ErrorID DownloadFile(IProgressHandler* p, const std::string& l, const std::string& r) override
    {
        return Add("DownloadFile", (p ? "handler|" : "") + l + "|" + r);
    }
    ErrorID GetFileInfo(const std::string& r, CFTPListing::FileInfo& info) override
    {
        // Written whatever the result is, so a test can see that the caller's own object reached
        // the implementation.
        info.strName = "filled";
        return Add("GetFileInfo", r);
    }
    ErrorID DeleteFile(const std::string& r) override { return Add("DeleteFile", r); }
    ErrorID DeleteFolder(const std::string& r) override { return Add("DeleteFolder", r); }
    ErrorID GetList(const std::string& r, CFTPListing&) override { return Add("GetList", r); }
    ErrorID GetHomeFolder(std::string& f) override { f = "/home"; return Add("GetHomeFolder", ""); }

private:
    // Logs first, then gives the one result set at construction, so with a failing result every
    // operation fails but is still recorded.
    ErrorID Add(const char* szCall, const std::string& strArgs)
    {
        m_log.calls.push_back(std::to_string(m_nId) + ":" + szCall + (strArgs.empty() ? "" : " " + strArgs));
        return m_nResult;
    }
    CallLog& m_log;
    int m_nId;
    ErrorID m_nResult;
};

// The front with recording implementations for the known protocols.
class TestFront : public CTransferEngine
{
public:
    explicit TestFront(CallLog& log, ErrorID nResult = ERR_OK) : m_log(log), m_nResult(nResult) {}
    // Numbers the implementations from 1. A refused protocol does not use up a number.
    int nMade = 0;

protected:
    // The caller owns the object returned; the "1:~" entries in the tests show the front deleting
    // it.
    ITransferEngine* MakeImplementation(HostInfo::ProtocolType nProtocol) override
    {
        if (nProtocol < 0 || nProtocol > 4)
            return nullptr;
        return new RecordingEngine(m_log, ++nMade, m_nResult);
    }

private:
    CallLog& m_log;
    ErrorID m_nResult;
};

// Takes a plain int so that tests can also pass protocols nobody implements, such as 5 or 9.
HostInfo Host(int nProtocol, const char* szHost = "h")
{
    HostInfo info;
    info.nProtocol = (HostInfo::ProtocolType)nProtocol;
    info.strHost = szHost;
    return info;
}

// A braced list is evaluated from left to right, so Close runs first and the other seven
// operations are asked of an engine that has already been closed. Create is left to the caller.
std::vector<ErrorID> AllOperations(ITransferEngine& engine)
{
    CFTPListing listing;
    CFTPListing::FileInfo info;
    std::string strFolder;
    return {engine.Close(), engine.UploadFile(nullptr, "l", "r"), engine.DownloadFile(nullptr, "l", "r"),
            engine.GetFileInfo("r", info), engine.DeleteFile("r"), engine.DeleteFolder("r"),
            engine.GetList("r", listing), engine.GetHomeFolder(strFolder)};
}

} // namespace

TEST(TransferEngine, WithoutImplementationEveryOperationIsNotOpen)
{
    CTransferEngine empty;
    for (ErrorID r : AllOperations(empty))
        EXPECT_EQ(ERR_NOT_OPEN, r);

    // The second way to have no implementation: Create was called, but with an unknown protocol.
    // The host is remembered all the same.
    CTransferEngine unknown;
    EXPECT_EQ(ERR_NOT_OPEN, unknown.Create(nullptr, Host(5)));
    EXPECT_EQ(5, unknown.GetHostInfo().nProtocol);
    for (ErrorID r : AllOperations(unknown))
        EXPECT_EQ(ERR_NOT_OPEN, r);
}

TEST(TransferEngine, CreateAgainClosesAndDeletesTheFirstImplementation)
{
    CallLog log;
    {
        TestFront front(log);
        EXPECT_EQ(ERR_OK, front.Create(nullptr, Host(0, "first")));
        EXPECT_EQ(ERR_OK, front.Create(nullptr, Host(4, "second")));
        EXPECT_EQ("second", front.GetHostInfo().strHost);
        // Protocol 9 gets no implementation, yet the second one is closed and deleted before
        // Create fails. Without this call the log would lack "2:Close", as destruction alone does
        // not close.
        EXPECT_EQ(ERR_NOT_OPEN, front.Create(nullptr, Host(9)));
    }
    const std::vector<std::string> expected = {"1:Create first", "1:Close", "1:~", "2:Create second", "2:Close", "2:~"};
    EXPECT_EQ(expected, log.calls);
}

TEST(TransferEngine, FailedCreateKeepsTheImplementationAndResultsPassUnchanged)
{
    CallLog log;
    // Compared as a whole value, so a front that turned failures into a code of its own would be
    // noticed.
    const ErrorID nFailure = (ErrorID)0xA004A400;
    {
        TestFront front(log, nFailure);
        EXPECT_EQ(nFailure, front.Create(nullptr, Host(0)));
        for (ErrorID r : AllOperations(front))
            EXPECT_EQ(nFailure, r);
    }
    // Destruction deletes without closing; the only Close is the one AllOperations made.
    EXPECT_EQ(1, (int)std::count(log.calls.begin(), log.calls.end(), "1:Close"));
    EXPECT_EQ("1:~", log.calls.back());
}

TEST(TransferEngine, RemotePathsTakeTheDestinationsForm)
{
    struct Case { int nProtocol; const char* szOperation; std::string strPath; const char* szPassed; };
    // Protocol 1 gets backslashes, the others slashes. File operations drop separators at the end,
    // both of them in "/backup/a.zip//"; DeleteFolder makes sure of one there; GetList leaves the
    // end as given. Doubled separators inside a path stay, and an empty folder becomes a single
    // separator.
    const Case cases[] = {
        {0, "UploadFile", "\\backup//docs\\a.zip/", "1:UploadFile local|/backup//docs/a.zip"},
        {2, "DownloadFile", "/backup/a.zip//", "1:DownloadFile local|/backup/a.zip"},
        {3, "GetFileInfo", "\\a\\b", "1:GetFileInfo /a/b"},
        {4, "DeleteFile", "/a/b/", "1:DeleteFile /a/b"},
        {4, "DeleteFolder", "/backup/old", "1:DeleteFolder /backup/old/"},
        {1, "DeleteFolder", "D:/Backup/old", "1:DeleteFolder D:\\Backup\\old\\"},
        {1, "UploadFile", "D:/Backup/a.zip", "1:UploadFile local|D:\\Backup\\a.zip"},
        {0, "GetList", "/backup/docs", "1:GetList /backup/docs"},
        {0, "GetList", "/backup/docs/", "1:GetList /backup/docs/"},
        {0, "GetList", "\\backup\\docs\\", "1:GetList /backup/docs/"},
        {0, "GetList", "", "1:GetList /"},
        {1, "GetList", "D:/Backup", "1:GetList D:\\Backup"},
        {1, "GetList", "", "1:GetList \\"},
        {0, "DeleteFolder", "", "1:DeleteFolder /"},
    };
    for (const Case& c : cases)
    {
        // A new log and front for each case, so that the implementation's number is 1 throughout
        // the table.
        CallLog log;
        TestFront front(log);
        front.Create(nullptr, Host(c.nProtocol));
        const std::string strBefore = c.strPath;
        const std::string op = c.szOperation;
        CFTPListing listing;
        CFTPListing::FileInfo info;
        if (op == "UploadFile") front.UploadFile(nullptr, "local", c.strPath);
        else if (op == "DownloadFile") front.DownloadFile(nullptr, "local", c.strPath);
        else if (op == "GetFileInfo") front.GetFileInfo(c.strPath, info);
        else if (op == "DeleteFile") front.DeleteFile(c.strPath);
        else if (op == "DeleteFolder") front.DeleteFolder(c.strPath);
        else if (op == "GetList") front.GetList(c.strPath, listing);
        // An upload first lists its folder once, for partial files left there.
        const bool bListsFirst = op == "UploadFile";
        // Create is entry 0 and the operation comes last, with an upload's listing between them at
        // index 1. The assertion stops the test before that index is read from a log that is too
        // short.
        ASSERT_EQ(bListsFirst ? 3u : 2u, log.calls.size()) << op;
        if (bListsFirst)
        {
            // The folder is the target's path up to and including its last separator:
            // "D:/Backup/a.zip" gives "D:\Backup\".
            EXPECT_EQ(c.nProtocol == 1 ? "1:GetList D:\\Backup\\" : "1:GetList /backup//docs/", log.calls[1]);
        }
        EXPECT_EQ(c.szPassed, log.calls.back()) << op << " " << c.strPath;
        EXPECT_EQ(strBefore, c.strPath);
    }
}

TEST(TransferEngine, OtherArgumentsAndResultsPassThrough)
{
    // Does nothing; it only supplies a handler pointer that is not null.
    struct NullProgress : IProgressHandler
    {
        void SetProgress(uint64_t) override {}
        void SetTotal(uint64_t) override {}
        uint64_t GetProgress() override { return 0; }
        uint64_t GetTotal() override { return 0; }
        void Begin() override {}
        void End() override {}
        void SetText(const std::string&) override {}
    } progress;
    CallLog log;
    TestFront front(log);
    front.Create(nullptr, Host(0));
    // The local path mixes both separators on purpose: only remote paths are converted.
    front.DownloadFile(&progress, "C:/Local Path\\x.zip", "/r");
    EXPECT_EQ("1:DownloadFile handler|C:/Local Path\\x.zip|/r", log.calls.back());
    CFTPListing::FileInfo info;
    EXPECT_EQ(ERR_OK, front.GetFileInfo("/r", info));
    EXPECT_EQ("filled", info.strName);
    std::string strHome;
    EXPECT_EQ(ERR_OK, front.GetHomeFolder(strHome));
    EXPECT_EQ("/home", strHome);
}

TEST(TransferEngine, LocalFolderDestinationIsServedByTheFront)
{
    CTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, Host(1)));
    // Starts filled, so that the empty result proves the front cleared it.
    std::string strHome = "x";
    EXPECT_EQ(ERR_OK, engine.GetHomeFolder(strHome));
    EXPECT_EQ("", strHome);
    EXPECT_EQ(ERR_OK, engine.Close());
}

// A copy into a local or network folder that was cut (the engine killed, the power gone) leaves
// its partial file beside the target, named with this program's tag; the next upload into that
// folder removes it, and only it: a user's file named alike, another computer's partial file and
// one of another folder stay.
TEST(TransferEngine, UploadIntoALocalFolderRemovesOnlyItsOwnCutCopiesThere)
{
    CTestTempFolder scratch("leftovers");
    scratch.File("source.txt", "new copy");
    const std::string strOwn = CAbandonedPartials::OwnerTag();
    // The form is target name, owner tag, two hexadecimal numbers, then ".vkpart". The second name
    // belongs to a target this test never uploads, so the clean-up must go by the tag and not by
    // the file being written.
    const std::string cut[] = {"a.txt." + strOwn + "-1a2b-3.vkpart", "b c.enc." + strOwn + "-5f-10.vkpart"};
    // Near misses: no tag, a different tag, the own tag without its numbers, or a further ending
    // after ".vkpart".
    const std::string kept[] = {"vkc1A2B.tmp",
                                "vkcf.tmp",
                                "VKC00FF.TMP",
                                "report.vkpart",
                                "report.doc",
                                "a.txt.0123456789abcdef-1a2b-3.vkpart",
                                "a.txt.1a-2b-3c.vkpart",
                                "a.txt." + strOwn + ".vkpart",
                                "a.txt." + strOwn + "-1-2.vkpart.txt"};
    for (const std::string& strName : cut)
        scratch.File("store\\data\\" + strName, "half a copy");
    for (const std::string& strName : kept)
        scratch.File("store\\data\\" + strName, "the user's");
    // Carries the own tag but lies one level above the upload's folder, so it shows that the
    // clean-up does not reach the parent.
    scratch.File("store\\" + cut[0], "in another folder");

    CTransferEngine engine;
    HostInfo host;
    host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    host.strFolder = scratch.Path("store\\");
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, host));
    ASSERT_EQ(ERR_OK, engine.UploadFile(nullptr, scratch.Path("source.txt"), scratch.Path("store\\data\\a.txt")));
    // A file that is there already is replaced through a partial file of its own, which goes.
    ASSERT_EQ(ERR_OK, engine.UploadFile(nullptr, scratch.Path("source.txt"), scratch.Path("store\\data\\a.txt")));
    EXPECT_EQ(ERR_OK, engine.Close());

    // The source file lies outside "store", so it is not expected here. The two names in cut must
    // be missing below "data".
    std::vector<std::string> expected = {"store\\data\\a.txt", "store\\" + cut[0]};
    for (const std::string& strName : kept)
        expected.push_back("store\\data\\" + strName);
    std::vector<std::string> found;
    for (const std::string& strFile : ListFilesBelow(scratch.Path("store\\")))
        found.push_back("store\\" + strFile);
    // Only which files exist matters, so both lists are put into the same order before they are
    // compared.
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(expected, found);
}
