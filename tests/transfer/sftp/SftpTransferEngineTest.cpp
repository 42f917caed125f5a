// SFTP destinations through the transfer engine front, against real OpenSSH servers: every
// operation with every login, byte-for-byte copies, and failures that must stay failures.

#include "transfer/SftpTransferEngine.h"
#include "transfer/TransferEngine.h"

#include "tests/transfer/sftp/SftpTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
// Runs the engine against local SSH servers and judges each result from two sides: by the engine's
// return codes and log, and by reading the server's files straight from disk through
// sshd::LocalPath. The tests upload into remote folders with unique names, which the uploads
// themselves create, and failures are staged with a relay that cuts the connection, a stream that
// runs dry, or a Close from another thread. This object starts Winsock and names the known-hosts
// file before the first test runs; a test that names another file has to set this one back.
sshd::CSftpTestEnvironment g_environment;

// The framework builds a new fixture for each test, so the local folder and the log start fresh,
// and counts of log lines or local names hold for one test alone. Within a test, the engines given
// m_log share it and their lines pile up.
class SftpTransferEngineTest : public ::testing::Test, protected sshd::CLocalFiles
{
protected:
    SftpTransferEngineTest() : CLocalFiles("vk-sftp-local") {}
    // A fresh folder of this test under the server's data folder (not made yet).
    std::string RemoteFolder() { return sshd::ServerDataFolder() + "/" + sshd::UniqueName("xfer"); }
};

// The order of steps matters: the upload makes the folders that the listings need, the download
// needs the uploaded file, and the deletions undo it all. Steps that later ones build on use
// ASSERT, the others EXPECT, so one wrong value does not hide the rest.
TEST_F(SftpTransferEngineTest, EveryOperationWorksWithEachLogin)
{
    const struct
    {
        const char* szName;
        sshd::Login login;
    } cases[] = {
        {"password", sshd::LOGIN_PASSWORD},
        {"key", sshd::LOGIN_KEY},
        {"key with passphrase", sshd::LOGIN_KEY_WITH_PASSPHRASE},
        {"key and password", sshd::LOGIN_KEY_AND_PASSWORD},
    };
    // Keeps the logins apart on the local side: the first uses up1 and back1, the fourth up4 and
    // back4, each with bytes of its own seed. A download that wrote nothing could not pass on a
    // file left by the login before.
    unsigned nSeed = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        CTransferEngine engine;
        ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(c.login))) << m_log.All();
        std::string strHome;
        ASSERT_EQ(0, engine.GetHomeFolder(strHome));
        EXPECT_EQ(sshd::ServerDataFolder(), strHome);

        // Folders that do not exist yet are made on the way; the home folder stays.
        const std::string strRoot = RemoteFolder();
        const std::string strRemote = strRoot + "/a/b/c.bin";
        // 1572871 bytes, that is, three times 512 KB and 7 more: with a block of any power of two
        // from 8 bytes to 512 KB the last one is only partly filled, so a lost or padded tail
        // shows.
        const size_t nSize = 1536 * 1024 + 7;
        const std::string strLocal = MakeLocalFile("up" + std::to_string(nSeed), nSize, nSeed);
        CRecordingProgress upload;
        ASSERT_EQ(0, engine.UploadFile(&upload, strLocal, strRemote)) << m_log.All();
        EXPECT_EQ(nSize, upload.m_nDone.load());
        // Read from the server's disk, not through the engine, so that an error made alike in both
        // directions cannot cancel out. The comparison stands inside EXPECT_TRUE because EXPECT_EQ
        // would print both contents on a mismatch.
        EXPECT_TRUE(ReadWholeFile(sshd::LocalPath(strRemote)) == ReadWholeFile(strLocal));
        ASSERT_EQ(0, engine.GetHomeFolder(strHome));
        EXPECT_EQ(sshd::ServerDataFolder(), strHome);

        CFTPListing::FileInfo info;
        ASSERT_EQ(0, engine.GetFileInfo(strRemote, info));
        EXPECT_EQ("c.bin", info.strName);
        EXPECT_EQ(nSize, info.nSize);
        EXPECT_EQ(CFTPListing::TypeFile, info.nType);

        CFTPListing listing;
        // The folder is given with a slash at its end here and without one in the next listing;
        // both forms must list what is inside the folder.
        ASSERT_EQ(0, engine.GetList(strRoot + "/a/", listing));
        ASSERT_EQ(1u, listing.lstFolders.size());
        EXPECT_EQ("b", listing.lstFolders.front().strName);
        // Emptied, so that the count of files below can only come from the second listing.
        listing = CFTPListing();
        ASSERT_EQ(0, engine.GetList(strRoot + "/a/b", listing));
        ASSERT_EQ(1u, listing.lstFiles.size());
        EXPECT_EQ("c.bin", listing.lstFiles.front().strName);
        EXPECT_EQ(nSize, listing.lstFiles.front().nSize);

        // Into a local folder that does not exist yet.
        const std::string strBack = m_local.Path("back" + std::to_string(nSeed) + "\\deeper\\c.bin");
        CRecordingProgress download;
        ASSERT_EQ(0, engine.DownloadFile(&download, strBack, strRemote)) << m_log.All();
        EXPECT_EQ(nSize, download.m_nDone.load());
        EXPECT_TRUE(ReadWholeFile(strBack) == ReadWholeFile(strLocal));

        EXPECT_EQ(0, engine.DeleteFile(strRemote));
        // The code has to be the one for a missing file, not just any failure: it shows that the
        // deletion took effect and that the connection still answers.
        EXPECT_EQ(ERR_FILE_NOT_FOUND, engine.GetFileInfo(strRemote, info));
        // From the inside out, since an SFTP server removes only an empty folder: b held just the
        // deleted file, a held just b, and the root just a.
        EXPECT_EQ(0, engine.DeleteFolder(strRoot + "/a/b"));
        EXPECT_EQ(0, engine.DeleteFolder(strRoot + "/a/"));
        EXPECT_EQ(0, engine.DeleteFolder(strRoot));
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(sshd::LocalPath(strRoot).c_str()));
        EXPECT_EQ(0, engine.Close());
        ++nSeed;
    }
}

TEST_F(SftpTransferEngineTest, LogTellsTheStepsAndNeverTheSecrets)
{
    {
        CTransferEngine engine;
        // This login sends a password and also unlocks a key file with a passphrase, so both
        // secrets pass through the engine and the search for them below means something.
        ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_KEY_AND_PASSWORD))) << m_log.All();
        const std::string strRoot = RemoteFolder();
        ASSERT_EQ(0, engine.UploadFile(nullptr, MakeLocalFile("log.txt", 10, 3), strRoot + "/log.txt"));
        CFTPListing::FileInfo info;
        // A lookup that must fail, so that the log also has to tell of a step the server refused.
        EXPECT_NE(0, engine.GetFileInfo(strRoot + "/missing.txt", info));
        EXPECT_EQ(0, engine.Close());
    }
    const std::string strAll = m_log.All();
    for (const char* szLine : {"Initializing SFTP Engine.", "Connecting to 127.0.0.1...", "Opening SFTP session...",
                               "Connected.", "Creating folder: ", "Folder created successfully.",
                               "Uploading file: ", "Upload completed successfully.", "Retrieving folder listing: ",
                               "The server has no such file or folder.", "SFTP engine closed.", "Connection closed."})
        EXPECT_TRUE(m_log.Contains(szLine)) << szLine << "\n" << strAll;
    // Which of the two lines appears depends on the tests run before: they share one known-hosts
    // file, so the first login to a server records its key and later ones find it there. Accepting
    // either lets this test run alone or in any order.
    EXPECT_TRUE(m_log.Contains("is now recorded in") || m_log.Contains("verified")) << strAll;
    // Each line is searched by itself, so that a failure names the very line that gave a secret
    // away or carries the wrong category.
    for (const CRecordingLog::Line& line : m_log.Lines())
    {
        EXPECT_EQ(LOG_CATEGORY_PROTOCOL, line.nCategory) << line.strText;
        EXPECT_EQ(std::string::npos, line.strText.find(sshd::Password())) << line.strText;
        EXPECT_EQ(std::string::npos, line.strText.find(sshd::Passphrase())) << line.strText;
    }
}

TEST_F(SftpTransferEngineTest, ChangedHostKeyIsRefusedWithAClearLogLine)
{
    CTestTempFolder scratch("vk-xfer-tofu");
    const std::string strStore = scratch / "known_hosts";
    // A store of this test's own, empty at first, so that the login below writes the only record
    // and the doctored one stays out of the other tests' file.
    CSftpKnownHosts::SetDefaultFile(strStore);
    {
        CTransferEngine first;
        ASSERT_EQ(0, first.Create(nullptr, sshd::Destination(sshd::LOGIN_PASSWORD)));
    }
    // The first server's key recorded for the other server's port.
    const std::string strName = "[127.0.0.1]:" + std::to_string(sshd::Port());
    const std::string strRecords = ReadWholeFile(strStore);
    // The replacement below cuts the name off by its length, which is right only if the record
    // begins with it.
    ASSERT_EQ(0u, strRecords.find(strName));
    ASSERT_TRUE(WriteWholeFile(
        strStore, "[127.0.0.1]:" + std::to_string(sshd::OtherKeyPort()) + strRecords.substr(strName.size())));

    CTransferEngine engine;
    EXPECT_EQ(SFTP_E_HOST_KEY_CHANGED, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_PASSWORD, sshd::OtherKeyPort())));
    EXPECT_TRUE(m_log.Contains("WARNING: the host key of [127.0.0.1]:" + std::to_string(sshd::OtherKeyPort()) +
                               " has changed"))
        << m_log.All();
    EXPECT_FALSE(m_log.Contains("Connected."));
    // The reason names what SSH refused: a host key, not a certificate.
    EXPECT_TRUE(m_log.Contains("Reason: The server's host key is not the one trusted for it.")) << m_log.All();
    EXPECT_FALSE(m_log.Contains("certificate")) << m_log.All();
    // An engine whose Create failed must refuse work as well, so that a caller who overlooks the
    // first error sends nothing to the server with the wrong key.
    EXPECT_NE(0, engine.UploadFile(nullptr, MakeLocalFile("never.txt", 5, 4), RemoteFolder() + "/never.txt"));
    // The default file is set for the whole program, not for one engine; without this line the
    // later tests would go on with the doctored store.
    CSftpKnownHosts::SetDefaultFile(g_environment.m_strKnownHosts);
}

TEST_F(SftpTransferEngineTest, ServerGoneInTheMiddleOfATransferIsAFailure)
{
    const std::string strRoot = RemoteFolder();
    const std::string strLocal = MakeLocalFile("big.bin", 4 * 1024 * 1024, 5);
    {
        // The limit counts everything the client sends, the SSH login included, so a file of 4 MB
        // cannot pass 1 MB. This form of the relay takes a single connection and refuses the next,
        // so a repeated attempt cannot turn the failure into a success. The largest size_t leaves
        // the other direction without a limit.
        sshd::CRelay relay(sshd::Port(), 1024 * 1024, (size_t)-1);
        CTransferEngine engine;
        ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_PASSWORD, relay.Port())));
        ErrorID err = engine.UploadFile(nullptr, strLocal, strRoot + "/big.bin");
        EXPECT_TRUE(relay.Cut());
        EXPECT_NE(0, err);
        EXPECT_TRUE(m_log.Contains("Upload completed with error.")) << m_log.All();
    }
    {
        CTransferEngine engine;
        ASSERT_EQ(0, engine.Create(nullptr, sshd::Destination(sshd::LOGIN_PASSWORD)));
        // Uploaded again past the relay, so that the download below has a whole file of 4 MB to be
        // cut in.
        ASSERT_EQ(0, engine.UploadFile(nullptr, strLocal, strRoot + "/big.bin"));
    }
    // A download cut short leaves the old local file as it was, and no partial file beside it.
    CTestTempFolder restore("vk-sftp-restore");
    // In a folder of its own, because m_local already holds the upload's source under the same
    // name; here the names found at the end can only come from the download.
    const std::string strOld = restore.Path("big.bin");
    ASSERT_TRUE(WriteWholeFile(strOld, "the old content"));
    {
        sshd::CRelay relay(sshd::Port(), (size_t)-1, 1024 * 1024);
        CTransferEngine engine;
        ASSERT_EQ(0, engine.Create(nullptr, sshd::Destination(sshd::LOGIN_PASSWORD, relay.Port())));
        EXPECT_NE(0, engine.DownloadFile(nullptr, strOld, strRoot + "/big.bin"));
        EXPECT_TRUE(relay.Cut());
    }
    EXPECT_EQ("the old content", ReadWholeFile(strOld));
    EXPECT_EQ(std::vector<std::string>{"big.bin"}, restore.Names());
}

TEST_F(SftpTransferEngineTest, CloseFromAnotherThreadEndsARunningUpload)
{
    const std::string strLocal = MakeLocalFile("long.bin", 48 * 1024 * 1024, 6);
    CTransferEngine engine;
    ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_PASSWORD)));
    CRecordingProgress progress;
    // Waits for the first bytes to be counted, so that Close meets a running transfer and not one
    // still being opened. The wait ends after 3000 rounds of 5 ms, about 15 seconds, so an upload
    // that never moves cannot hang the test.
    std::thread closer([&] {
        for (int i = 0; i < 3000 && progress.m_nDone == 0; ++i)
            Sleep(5);
        engine.Close();
    });
    ErrorID err = engine.UploadFile(&progress, strLocal, RemoteFolder() + "/long.bin");
    // Joined before the checks, as the thread uses the engine and the progress object of this
    // function, and a std::thread destroyed while still joinable ends the program.
    closer.join();
    EXPECT_NE(0, err);
    // Less than the 48 MB of the file: the upload really was broken off, and did not finish and
    // then report an error.
    EXPECT_LT(progress.m_nDone.load(), 48u * 1024 * 1024);
    CFTPListing listing;
    EXPECT_EQ(ERR_MISSING, engine.GetList(sshd::ServerDataFolder() + "/", listing));
}

// Gives its data and then fails, as a local file on a disk that goes bad in the middle.
class CFailingIn : public ISerialStream64In
{
public:
    explicit CFailingIn(size_t nGood) : m_nGood(nGood) {}
    ErrorID Read(void* pBuffer, Stream64::Size nWanted, Stream64::Size* pRead) override
    {
        // Never more than is left of the good bytes. With 10 good bytes and reads of 8, the calls
        // give 8, then 2, then nothing and the error.
        const size_t n = std::min((size_t)nWanted, m_nGood - m_nDone);
        memset(pBuffer, 'n', n);
        m_nDone += n;
        *pRead = n;
        // An empty read is reported as an error, so that running out of data cannot be taken for
        // the regular end of the file, which would make a short upload look complete.
        return n > 0 ? 0 : ERR_UNSPECIFIED;
    }
    size_t m_nGood, m_nDone = 0;
};

// Names in a server folder, without "." and "..".
std::vector<std::string> RemoteNames(const std::string& strFolder)
{
    // Reads the folder on disk instead of asking the engine, so temporary files show up too. A
    // folder that cannot be opened gives an empty list, and the order is that of the file system;
    // callers that compare the result expect a single name.
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((sshd::LocalPath(strFolder) + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    // The first entry came with FindFirstFileA, so it is handled before FindNextFileA is asked for
    // another.
    do
        if (strcmp(data.cFileName, ".") != 0 && strcmp(data.cFileName, "..") != 0)
            names.push_back(data.cFileName);
    while (FindNextFileA(h, &data));
    FindClose(h);
    return names;
}

TEST_F(SftpTransferEngineTest, FailedUploadKeepsThePreviousCopy)
{
    const std::string strRoot = RemoteFolder();
    const std::string strTarget = strRoot + "/backup.zip";
    {
        CTransferEngine engine;
        ASSERT_EQ(0, engine.Create(nullptr, sshd::Destination(sshd::LOGIN_PASSWORD)));
        ASSERT_EQ(0, engine.UploadFile(nullptr, MakeLocalFile("old.zip", 1000, 11), strTarget));
    }
    // Taken from the server's disk while the copy is known to be good; both failures below are
    // measured against it.
    const std::string strOld = ReadWholeFile(sshd::LocalPath(strTarget));
    const std::string strNew = MakeLocalFile("new.zip", 4 * 1024 * 1024, 12);

    // The server is gone in the middle: what it got stays in a temporary file it cannot clear.
    {
        sshd::CRelay relay(sshd::Port(), 1024 * 1024, (size_t)-1);
        CTransferEngine engine;
        ASSERT_EQ(0, engine.Create(nullptr, sshd::Destination(sshd::LOGIN_PASSWORD, relay.Port())));
        EXPECT_NE(0, engine.UploadFile(nullptr, strNew, strTarget));
        EXPECT_TRUE(relay.Cut());
    }
    EXPECT_TRUE(ReadWholeFile(sshd::LocalPath(strTarget)) == strOld);

    // The local side fails while the connection stays: the temporary file is cleared too.
    for (const std::string& strName : RemoteNames(strRoot))
        if (strName != "backup.zip")
            DeleteFileA(sshd::LocalPath(strRoot + "/" + strName).c_str());
    {
        CSftpTransferEngine engine;
        ASSERT_EQ(0, engine.Create(nullptr, sshd::Destination(sshd::LOGIN_PASSWORD)));
        // The stream fails only after 3 MB, with the upload well under way, and the connection
        // stays up, so the engine can still clean up on the server.
        CFailingIn failing(3 * 1024 * 1024);
        EXPECT_NE(0, engine.Upload(nullptr, strTarget, &failing));
        EXPECT_TRUE(ReadWholeFile(sshd::LocalPath(strTarget)) == strOld);
        EXPECT_EQ(std::vector<std::string>{"backup.zip"}, RemoteNames(strRoot));
        // The connection still works.
        EXPECT_EQ(0, engine.UploadFile(nullptr, strNew, strTarget));
    }
    EXPECT_TRUE(ReadWholeFile(sshd::LocalPath(strTarget)) == ReadWholeFile(strNew));
}

TEST_F(SftpTransferEngineTest, UploadReplacesAnExistingFileWholeOnEveryServer)
{
    const struct
    {
        const char* szName;
        unsigned nPort;
    } cases[] = {
        {"server with atomic rename", sshd::Port()},
        {"server that renames only onto a free name", sshd::NoAtomicRenamePort()},
    };
    unsigned nSeed = 20;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        CTransferEngine engine;
        ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_PASSWORD, c.nPort))) << m_log.All();
        const std::string strRoot = RemoteFolder();
        const std::string strTarget = strRoot + "/set.zip";
        // The first upload creates the file and the others replace it with shorter ones. Written
        // in place, 5 bytes over 70000 would leave 69995 old bytes behind; the size of 0 checks
        // that an empty file replaces a full one too.
        for (size_t nSize : {(size_t)70000, (size_t)5, (size_t)0})
        {
            ++nSeed;
            const std::string strLocal = MakeLocalFile("v" + std::to_string(nSeed), nSize, nSeed);
            ASSERT_EQ(0, engine.UploadFile(nullptr, strLocal, strTarget)) << m_log.All();
            EXPECT_TRUE(ReadWholeFile(sshd::LocalPath(strTarget)) == ReadWholeFile(strLocal));
            // One name only: neither a temporary file nor an old copy moved aside may remain, also
            // on the server that cannot rename onto a name in use.
            EXPECT_EQ(std::vector<std::string>{"set.zip"}, RemoteNames(strRoot));
        }
    }
}

// Close clears what the uploads remember of their folder while they write it: both under one
// lock. A long folder name keeps the remembered text on the heap, where a race would show.
TEST_F(SftpTransferEngineTest, CloseFromAnotherThreadDuringARunOfUploadsIntoOneFolder)
{
    const std::string strLocal = MakeLocalFile("small.bin", 2000, 13);
    const std::string strFolder = RemoteFolder() + "/" + std::string(120, 'f');
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        SCOPED_TRACE(nRound);
        CTransferEngine engine;
        ASSERT_EQ(0, engine.Create(nullptr, sshd::Destination(sshd::LOGIN_PASSWORD)));
        // Atomic because both threads use it during the run. The plain errLast belongs to the
        // uploader until join, after which this thread may read it.
        std::atomic<int> nDone{0};
        ErrorID errLast = 0;
        std::thread uploader([&] {
            // Runs until the first failure, writing four names in turn, so the uploads stay in one
            // folder and mostly replace files. The bound of 10000 only keeps the loop from running
            // for ever.
            for (int i = 0; i < 10000 && errLast == 0; ++i)
                if ((errLast = engine.UploadFile(nullptr, strLocal, strFolder + "/" + std::to_string(i % 4))) == 0)
                    ++nDone;
        });
        // Close comes after at least 3, 8 and 13 finished uploads in the three rounds, so it falls
        // at different points of the run. The wait gives up after about 6 seconds.
        for (int i = 0; i < 3000 && nDone < 3 + nRound * 5; ++i)
            Sleep(2);
        engine.Close();
        uploader.join();
        // The uploader must have been stopped by an error from Close, not by reaching its last
        // round.
        EXPECT_NE(0, errLast);
        EXPECT_GE(nDone.load(), 3 + nRound * 5);
    }
    CTransferEngine engine;
    ASSERT_EQ(0, engine.Create(nullptr, sshd::Destination(sshd::LOGIN_PASSWORD)));
    // A new engine can still write into the same folder: the interrupted runs left nothing there
    // that stands in the way.
    EXPECT_EQ(0, engine.UploadFile(nullptr, strLocal, strFolder + "/after"));
}

TEST_F(SftpTransferEngineTest, FailuresKeepTheirCodesAndLeaveLocalFilesAlone)
{
    CTransferEngine engine;
    ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_KEY)));
    const std::string strRoot = RemoteFolder();
    const std::string strOld = MakeLocalFile("keep.txt", 100, 7);
    const std::string strOldContent = ReadWholeFile(strOld);
    CFTPListing::FileInfo info;

    EXPECT_EQ(ERR_FILE_NOT_FOUND, engine.UploadFile(nullptr, m_local.Path("no-such-file"), strRoot + "/x"));
    // Two ways to the same code: here the folder exists and the file is refused, in the next call
    // the missing folder "new" cannot be made.
    EXPECT_EQ(ERR_ACCESS_DENIED, engine.UploadFile(nullptr, strOld, sshd::ServerDataFolder() + "/readonly/keep.txt"));
    EXPECT_EQ(ERR_ACCESS_DENIED,
              engine.UploadFile(nullptr, strOld, sshd::ServerDataFolder() + "/readonly/new/keep.txt"));
    EXPECT_EQ(ERR_FILE_NOT_FOUND, engine.GetFileInfo(strRoot + "/missing", info));
    EXPECT_EQ(ERR_FILE_NOT_FOUND, engine.DownloadFile(nullptr, strOld, strRoot + "/missing"));
    EXPECT_EQ(strOldContent, ReadWholeFile(strOld));
    EXPECT_EQ(1u, m_local.Names().size()) << "no partial download is left behind";
    const size_t nLines = m_log.Lines().size();
    // A local name without a folder is turned down before anything is logged, which the unchanged
    // number of lines shows.
    EXPECT_EQ(ERR_INVALID_ARG, engine.DownloadFile(nullptr, "bare.txt", sshd::ServerDataFolder() + "/readonly/present.txt"));
    EXPECT_EQ(nLines, m_log.Lines().size());
    // The refused deletion must leave the file in place, as the download below fetches it.
    EXPECT_EQ(ERR_ACCESS_DENIED, engine.DeleteFile(sshd::ServerDataFolder() + "/readonly/present.txt"));

    // A read-only local file is replaced by a download.
    SetFileAttributesA(strOld.c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_EQ(0, engine.DownloadFile(nullptr, strOld, sshd::ServerDataFolder() + "/readonly/present.txt"));
    EXPECT_EQ("read-only content\n", ReadWholeFile(strOld));
}

TEST_F(SftpTransferEngineTest, EveryOperationAfterCloseFailsWithoutLogging)
{
    CSftpTransferEngine engine;
    ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_PASSWORD)));
    EXPECT_EQ(0, engine.Close());
    EXPECT_EQ(0, engine.Close());
    // Counted after both calls of Close, so that their own lines do not matter and any later line
    // comes from an operation on the closed engine.
    const size_t nLines = m_log.Lines().size();
    const std::string strLocal = MakeLocalFile("after.txt", 10, 8);
    CFTPListing listing;
    CFTPListing::FileInfo info;
    std::string strDir;
    EXPECT_EQ(ERR_MISSING, engine.UploadFile(nullptr, strLocal, sshd::ServerDataFolder() + "/after.txt"));
    EXPECT_EQ(ERR_MISSING, engine.DownloadFile(nullptr, m_local.Path("back.txt"), sshd::ServerDataFolder() + "/after.txt"));
    EXPECT_EQ(ERR_MISSING, engine.GetFileInfo(sshd::ServerDataFolder() + "/after.txt", info));
    EXPECT_EQ(ERR_MISSING, engine.DeleteFile(sshd::ServerDataFolder() + "/after.txt"));
    EXPECT_EQ(ERR_MISSING, engine.DeleteFolder(sshd::ServerDataFolder() + "/x/"));
    EXPECT_EQ(ERR_MISSING, engine.GetList(sshd::ServerDataFolder() + "/", listing));
    EXPECT_EQ(ERR_MISSING, engine.ChangeDir("/"));
    EXPECT_EQ(ERR_MISSING, engine.GetCurrentDir(strDir));
    EXPECT_EQ(ERR_MISSING, engine.GetLastError());
    EXPECT_EQ(nLines, m_log.Lines().size()) << m_log.All();
    // The exception among these calls: the home folder is still given after Close, so it has to
    // come from what the engine kept, not from the server.
    EXPECT_EQ(0, engine.GetHomeFolder(strDir));
    EXPECT_EQ(sshd::ServerDataFolder(), strDir);
}
}

namespace
{
// Uploads into one folder check it once; a folder that vanished in between is made again.
TEST_F(SftpTransferEngineTest, RunOfUploadsIntoOneFolderSurvivesTheFolderGoing)
{
    CTransferEngine engine;
    ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_KEY)));
    const std::string strRoot = RemoteFolder();
    const std::string strFolder = strRoot + "/run";
    const std::string strFirst = MakeLocalFile("first.bin", 20000, 9);
    const std::string strSecond = MakeLocalFile("second.bin", 30000, 10);
    ASSERT_EQ(0, engine.UploadFile(nullptr, strFirst, strFolder + "/1.bin")) << m_log.All();
    // The second upload goes into the folder the first one made, so the engine has it in memory
    // when it disappears below.
    ASSERT_EQ(0, engine.UploadFile(nullptr, strSecond, strFolder + "/2.bin")) << m_log.All();
    EXPECT_TRUE(ReadWholeFile(sshd::LocalPath(strFolder + "/2.bin")) == ReadWholeFile(strSecond));

    // Gone behind the engine's back, as another client would remove it.
    ASSERT_TRUE(DeleteFileA(sshd::LocalPath(strFolder + "/1.bin").c_str()));
    ASSERT_TRUE(DeleteFileA(sshd::LocalPath(strFolder + "/2.bin").c_str()));
    // Windows removes only an empty folder, hence the two files go first. The root stays, so just
    // one level has to be made again.
    ASSERT_TRUE(RemoveDirectoryA(sshd::LocalPath(strFolder).c_str()));
    ASSERT_EQ(0, engine.UploadFile(nullptr, strFirst, strFolder + "/3.bin")) << m_log.All();
    EXPECT_TRUE(ReadWholeFile(sshd::LocalPath(strFolder + "/3.bin")) == ReadWholeFile(strFirst));
    // The retry says why it happened.
    EXPECT_TRUE(m_log.Contains("The folder " + strFolder + " is gone; it is created again and the upload retried."))
        << m_log.All();

    // Removed through the engine itself, and the whole root with it.
    EXPECT_EQ(0, engine.DeleteFile(strFolder + "/3.bin"));
    EXPECT_EQ(0, engine.DeleteFolder(strFolder));
    EXPECT_EQ(0, engine.DeleteFolder(strRoot));
    // Now both levels are missing and the engine removed them itself; whatever it remembers of the
    // folder must not keep it from making the whole path again.
    ASSERT_EQ(0, engine.UploadFile(nullptr, strSecond, strFolder + "/4.bin")) << m_log.All();
    EXPECT_TRUE(ReadWholeFile(sshd::LocalPath(strFolder + "/4.bin")) == ReadWholeFile(strSecond));
    EXPECT_EQ(0, engine.DeleteFile(strFolder + "/4.bin"));
    EXPECT_EQ(0, engine.DeleteFolder(strFolder));
    EXPECT_EQ(0, engine.DeleteFolder(strRoot));
}
}

namespace
{
// Blanks belong to a name wherever they stand: the listing gives the server's names exactly, and
// those names reach the same files again.
TEST_F(SftpTransferEngineTest, NamesWithBlanksAtEitherEndAreListedFetchedAndDeletedAsTheyAre)
{
    CTransferEngine engine;
    ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_KEY)));
    const std::string strRoot = RemoteFolder();
    const std::vector<std::string> names = {" lead.txt", "  two blanks", "trail.txt ", " both ", "plain.txt"};
    for (size_t i = 0; i < names.size(); ++i)
    {
        // Seeds 41 to 45 give sizes of 141 to 145 bytes, so each file can be told by its size and
        // its content. The local copies have plain names, as Windows drops a blank at the end of a
        // file name.
        const unsigned nSeed = 41 + (unsigned)i;
        ASSERT_EQ(0, engine.UploadFile(nullptr, MakeLocalFile("n" + std::to_string(nSeed), 100 + nSeed, nSeed),
                                       strRoot + "/" + names[i]))
            << m_log.All();
    }
    ASSERT_EQ(0, engine.UploadFile(nullptr, MakeLocalFile("in-folder", 10, 1), strRoot + "/ folder/x.txt"));

    CFTPListing listing;
    ASSERT_EQ(0, engine.GetList(strRoot + "/", listing));
    std::vector<std::string> listed;
    for (const CFTPListing::FileInfo& info : listing.lstFiles)
        listed.push_back(info.strName);
    std::vector<std::string> expected = names;
    // The server may list in any order, so both sides are sorted before they are compared.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, listed);
    ASSERT_EQ(1u, listing.lstFolders.size());
    EXPECT_EQ(" folder", listing.lstFolders.front().strName);
    EXPECT_EQ(CFTPListing::TypeFolder, listing.lstFolders.front().nType);

    for (const CFTPListing::FileInfo& info : listing.lstFiles)
    {
        SCOPED_TRACE("[" + info.strName + "]");
        // The place in the list leads back to the seed: "trail.txt " is at 2, so its size is 143
        // and its source n43. A name not in the list gives 5 and an expected size of 146, which no
        // upload has.
        const size_t nIndex = std::find(names.begin(), names.end(), info.strName) - names.begin();
        EXPECT_EQ(100u + 41 + nIndex, info.nSize);
        const std::string strBack = m_local.Path("back" + std::to_string(nIndex));
        ASSERT_EQ(0, engine.DownloadFile(nullptr, strBack, strRoot + "/" + info.strName)) << m_log.All();
        EXPECT_TRUE(ReadWholeFile(strBack) == ReadWholeFile(m_local.Path("n" + std::to_string(41 + nIndex))));
        EXPECT_EQ(0, engine.DeleteFile(strRoot + "/" + info.strName));
    }
    // Each deletion removed its own file; a name trimmed on the way would have missed its file and
    // left it here.
    EXPECT_EQ(std::vector<std::string>{" folder"}, RemoteNames(strRoot));
}
}
