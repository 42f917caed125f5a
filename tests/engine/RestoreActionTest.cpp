// The restore action through a real local-folder destination: every stored form a backup leaves
// (plain, zipped per file, per folder or for the whole set, encrypted or not) comes back byte for
// byte with its recorded time; damaged copies and a wrong password replace nothing; names that
// would lead out of the chosen folder are refused.
// First: it brings Winsock before any windows.h.
#include "RestoreTestSupport.h"

#include "engine/BackupLayout.h"
#include "engine/InitializeAction.h"
#include "engine/RestoreAction.h"
#include "engine/UnitializeAction.h"
#include "foundation/AppPaths.h"


#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{
// Stores a small set of files the way a backup would, restores it through the scripted actions and
// compares the result with the originals. CStoredSet writes the source files under one temporary
// folder and their stored copy under a second, and keeps the records, roots and size that the
// restore needs. PairsInto joins each record to a folder, MakeAction hands the pairs to a
// CRestoreAction, and RunRestore runs that action. The tests then read the target folder, the
// observer's reports and the log. The refusal test stops at Create, and the suffix test calls one
// path function.
const char PASSWORD[] = "restore-secret";

struct RestoreFile
{
    std::string strRelative;   // below the set's root folder "Docs"
    std::string strContent;
};

// Makes a record without looking at the disk, so the file need not exist. The time comes from
// nSeconds and not from the source file's own write time; a restored file is expected to carry the
// record's time.
CFileInfo MakeRecord(const std::string& strLocalPath, int nSeconds)
{
    CFileInfo info;
    info.strLocalPath = strLocalPath;
    info.strName = GetFileNamePart(strLocalPath);
    info.nType = 1;
    info.ftFile = WinFileTime(MakeRecordTime(nSeconds), false);
    return info;
}

// Runs initialise, the restore action and uninitialise against the folder destination.
void RunRestore(CRestoreTestContext& context, const std::string& strDestination, CRestoreAction* pRestore)
{
    HostInfo host;
    host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    host.strFolder = strDestination;
    CTopLevelScript* pScript = new CTopLevelScript(&context);
    CInitializeAction* pInit = new CInitializeAction(ACTION_LEVEL_OPERATION);
    pInit->Create(&context, host);
    pScript->AddAction(pInit);
    pScript->AddAction(pRestore);
    CUnitializeAction* pEnd = new CUnitializeAction(ACTION_LEVEL_LOW);
    pEnd->Create(&context, nullptr, false, "");
    pScript->AddAction(pEnd);
    // The script is expected to succeed even when the restore action fails, as with the damaged
    // copies, so a caller learns the outcome from the action's status or the observer.
    EXPECT_EQ(ERR_OK, pScript->Run(&context));
    pScript->Release();
}

// The files of one set as a backup with these options stores them: the stored file's name (in
// the destination folder) and, for archives, the roots whose names the entries carry.
class CStoredSet
{
public:
    // Needs at least one file. A set that is not zipped stores just the first file's content, and
    // the stored name is made from the first record, so several files belong in folder and
    // whole-set archives only.
    CStoredSet(const CTestTempFolder& origin, const CTestTempFolder& remote, int32_t nOptions,
               const std::string& strRootName, const std::vector<RestoreFile>& files)
        : m_nOptions(nOptions)
    {
        const std::string strRoot = origin.Path(strRootName + "\\");
        if (nOptions & BACKUP_SINGLE_ARCHIVE)
            lstRoots.push_back(RemovePathSeparator(strRoot, '\\'));
        ArchiveEntries entries;
        int nSeconds = 0;
        for (const RestoreFile& file : files)
        {
            origin.File(strRootName + "\\" + file.strRelative, file.strContent);
            // The step gives each file its own time, 61 for the first and 122 for the second, so
            // swapped times would show.
            CFileInfo record = MakeRecord(strRoot + file.strRelative, nSeconds += 61);
            // The entry names are built from the same lstRoots that MakeAction passes on, so that
            // the action can look for the names the archive really holds.
            entries.emplace_back(GetZipEntryName(record.strLocalPath, lstRoots), file.strContent);
            records.push_back(record);
        }
        // The remote folder's last component names folder archives; the set archive is "vkfiles".
        const std::string strRemoteFolder = (nOptions & BACKUP_SINGLE_ARCHIVE) ? "" : strRootName;
        strStoredName = GetStoredFileName(nOptions, strRemoteFolder, records.front().strLocalPath);
        strRemoteFile = remote.Path(strStoredName);
        // An encrypted set is first written in plain form below the origin folder and encrypted
        // from there, so that the remote folder holds only the finished copy. Zipping thus comes
        // before encryption, and a restore has to decrypt before it unzips.
        const std::string strPlain = (nOptions & BACKUP_ENCRYPT) ? origin.Path("plain.tmp") : strRemoteFile;
        if (IsZipped(nOptions))
            StoreArchive(strPlain, entries);
        else
            WriteWholeFile(strPlain, files.front().strContent);
        if (nOptions & BACKUP_ENCRYPT)
            StoreEncrypted(strPlain, strRemoteFile, PASSWORD);
        // Taken from the finished file, after any encryption. A test that cuts the file later
        // leaves this at the full size.
        nRemoteSize = QueryFileSize(strRemoteFile);
    }

    // The pairs of a restore into the target folder, each file in its own sub-folder path.
    FileInfoPairList PairsInto(const std::string& strTarget) const
    {
        // The second half of a pair is a folder, and the tests append strName to it directly, so
        // the folder has to end in a separator.
        FileInfoPairList pairs;
        for (const CFileInfo& record : records)
            pairs.emplace_back(record, strTarget + GetFolderPart(GetZipEntryName(record.strLocalPath, {})));
        return pairs;
    }

    CBackupConfig Config(const std::string& strPassword = PASSWORD) const
    {
        CBackupConfig config;
        config.nOptions = m_nOptions;
        config.strPassword = strPassword;
        return config;
    }

    CRestoreAction* MakeAction(CRestoreTestContext& context, IOperationObserver* pObserver,
                               const FileInfoPairList& pairs, const CBackupConfig& config) const
    {
        CRestoreAction* pRestore = new CRestoreAction(&context, pObserver);
        EXPECT_EQ(ERR_OK, pRestore->Create(&context, config, strRemoteFile, nRemoteSize, pairs, lstRoots, ""));
        return pRestore;
    }

    std::vector<CFileInfo> records;
    StringList lstRoots;
    std::string strStoredName;
    std::string strRemoteFile;
    uint64_t nRemoteSize = 0;

private:
    int32_t m_nOptions;
};

bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

void ExpectNoTemporaryCopies(const CStoredSet& stored)
{
    // Rebuilds the name of the downloaded copy: process id, dash, stored name. With process 1234,
    // "1234-Docs.zip.enc" is looked for first and then its decrypted form "1234-docs.zip". Without
    // the suffix the second path is the same file in lower case.
    const std::string strDownloaded = GetTempFolder() + std::to_string(::GetCurrentProcessId()) + "-" + stored.strStoredName;
    EXPECT_FALSE(CTestTempFolder::Exists(strDownloaded)) << strDownloaded;
    EXPECT_FALSE(CTestTempFolder::Exists(GetDecryptedArchivePath(strDownloaded))) << strDownloaded;
}
} // namespace

TEST(RestoreAction, EveryStoredFormComesBackWithItsTimes)
{
    const std::string strBig(200000, 'x');
    struct Case
    {
        int32_t nOptions;
        std::vector<RestoreFile> files;
    };
    const Case cases[] = {
        {0, {{"plain0.txt", "plain copy"}}},
        {BACKUP_ZIP_FILES, {{"zipped1.txt", strBig}}},
        {BACKUP_ENCRYPT, {{"secret4.txt", strBig + "tail"}}},
        {BACKUP_ZIP_FILES | BACKUP_ENCRYPT, {{"both5.doc", "zipped and encrypted"}}},
        {BACKUP_ZIP_FOLDERS, {{"f2a.txt", "first"}, {"f2b.txt", ""}}},
        {BACKUP_ZIP_FOLDERS | BACKUP_ENCRYPT, {{"f6a.txt", strBig}, {"f6b.txt", "second"}}},
        {BACKUP_SINGLE_ARCHIVE, {{"s8a.txt", "top"}, {"Sub\\s8b.txt", "below"}}},
        {BACKUP_SINGLE_ARCHIVE | BACKUP_ENCRYPT, {{"s12a.txt", "top"}, {"Sub\\Deeper\\s12b.txt", strBig}}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.nOptions);
        CTestTempFolder origin("restorefrom");
        CTestTempFolder remote("restoreremote");
        CTestTempFolder target("restoreto");
        const std::string strRootName = "Docs" + std::to_string(test.nOptions);
        CStoredSet stored(origin, remote, test.nOptions, strRootName, test.files);
        // An older copy of the first file is replaced.
        target.File(GetZipEntryName(stored.records.front().strLocalPath, {}), "old version");

        CRestoreTestContext context;
        CRecordingObserver observer;
        const FileInfoPairList pairs = stored.PairsInto(target.Path());
        RunRestore(context, remote.Path(), stored.MakeAction(context, &observer, pairs, stored.Config()));

        // One report per pair, in the order of the pairs. A mismatch has to stop the test here,
        // because the loop below moves the iterator once per pair and could run past the end.
        ASSERT_EQ(test.files.size(), observer.reports.size());
        auto report = observer.reports.begin();
        for (const FileInfoPair& pair : pairs)
        {
            const std::string strRestored = pair.second + pair.first.strName;
            EXPECT_EQ(ReadWholeFile(pair.first.strLocalPath), ReadWholeFile(strRestored)) << strRestored;
            EXPECT_TRUE(SameTime(pair.first.ftFile.time, ReadWriteTime(strRestored))) << strRestored;
            EXPECT_EQ(ACTION_FINISHED, report->state);
            EXPECT_EQ(pair.first.strLocalPath, report->strLocalFile);
            EXPECT_EQ(stored.strRemoteFile, report->strRemoteFile);
            // Each file of an archive reports the size of the whole stored file, not a share of
            // it.
            EXPECT_EQ(stored.nRemoteSize, report->nRemoteSize);
            ++report;
        }
        ExpectNoTemporaryCopies(stored);
    }
}

TEST(RestoreAction, DamagedCopiesAndWrongPasswordsReplaceNothing)
{
    struct Case
    {
        const char* pszName;
        int32_t nOptions;
        const char* pszPassword;
        size_t nTruncateTo;   // 0: the stored copy stays whole
    };
    const Case cases[] = {
        {"wrong password, one file", BACKUP_ENCRYPT, "not-the-password", 0},
        {"wrong password, archive", BACKUP_ZIP_FOLDERS | BACKUP_ENCRYPT, "not-the-password", 0},
        {"cut archive", BACKUP_ZIP_FILES, PASSWORD, 1000},
        {"cut encrypted file", BACKUP_ENCRYPT, PASSWORD, 70000},
        {"cut encrypted archive", BACKUP_ZIP_FILES | BACKUP_ENCRYPT, PASSWORD, 70000},
    };
    // The content must not compress well: the cuts at 1000 and 70000 bytes have to fall inside the
    // stored copy, zipped or not.
    const std::string strContent = MakeNoise(150000, 7);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        CTestTempFolder origin("damagedfrom");
        CTestTempFolder remote("damagedremote");
        CTestTempFolder target("damagedto");
        // The case's index, giving Cut0 to Cut4. The subtraction needs the loop to take the cases
        // by reference; a copy would not lie in the array.
        const std::string strRootName = "Cut" + std::to_string(&test - cases);
        CStoredSet stored(origin, remote, test.nOptions, strRootName, {{"d" + strRootName + ".bin", strContent}});
        // The cut comes after the set took its size, so the action is told the full size and meets
        // a shorter file.
        if (test.nTruncateTo != 0)
            TruncateFile(stored.strRemoteFile, test.nTruncateTo);
        const FileInfoPairList pairs = stored.PairsInto(target.Path());
        const std::string strExisting = pairs.front().second + pairs.front().first.strName;
        target.File(GetFileNamePart(strExisting), "the good copy");

        CRestoreTestContext context;
        CRecordingObserver observer;
        CRestoreAction* pRestore = stored.MakeAction(context, &observer, pairs, stored.Config(test.pszPassword));
        // RunRestore releases the script that holds the action; this extra reference keeps the
        // action's status readable afterwards.
        pRestore->AddRef();
        RunRestore(context, remote.Path(), pRestore);

        // The qualified call goes to the base class's GetStatus, whatever the derived class
        // declares under that name.
        EXPECT_EQ(ACTION_FAILED, pRestore->CScriptAction::GetStatus()->nState);
        pRestore->Release();
        EXPECT_EQ("the good copy", ReadWholeFile(strExisting));
        // A copy that is cut or cannot be decrypted gives no report at all, unlike a single file
        // missing from a readable archive, which the next test sees reported as failed.
        EXPECT_TRUE(observer.reports.empty());
        // Nothing half-written is left beside the good copy.
        EXPECT_EQ(1, CountFiles(target.Path()));
        ExpectNoTemporaryCopies(stored);
    }
}

TEST(RestoreAction, FileMissingFromItsArchiveIsReportedFailedAndTheOthersRestored)
{
    CTestTempFolder origin("partialfrom");
    CTestTempFolder remote("partialremote");
    CTestTempFolder target("partialto");
    CStoredSet stored(origin, remote, BACKUP_ZIP_FOLDERS, "Partial", {{"kept.txt", "kept"}});
    FileInfoPairList pairs = stored.PairsInto(target.Path());
    // Asks for a file that was never put in the archive. Create still accepts the list, since the
    // name itself is fine; the gap shows only when the action unzips.
    pairs.emplace_back(MakeRecord(origin.Path("Partial\\gone.txt"), 5), target.Path());

    CRestoreTestContext context;
    CRecordingObserver observer;
    RunRestore(context, remote.Path(), stored.MakeAction(context, &observer, pairs, stored.Config()));

    EXPECT_EQ("kept", ReadWholeFile(target / "kept.txt"));
    ASSERT_EQ(2u, observer.reports.size());
    EXPECT_EQ(ACTION_FINISHED, observer.reports[0].state);
    EXPECT_EQ(ACTION_FAILED, observer.reports[1].state);
    EXPECT_EQ(origin.Path("Partial\\gone.txt"), observer.reports[1].strLocalFile);
    EXPECT_TRUE(context.log.Contains("Failed to unzip file: " + target / "gone.txt"));
    EXPECT_TRUE(context.log.Contains("Failed to restore file: " + target / "gone.txt"));
}

TEST(RestoreAction, CreateRefusesListsAndNamesItCannotRestoreSafely)
{
    CTestTempFolder target("refused");
    const CFileInfo good = MakeRecord(target / "good.txt", 1);
    struct Case
    {
        const char* pszName;
        int32_t nOptions;
        std::vector<std::string> names;   // record names; empty: no pairs at all
    };
    // Joined to the target folder, "..\..\evil.txt" climbs two levels, and "C:evil.txt" is
    // relative to the current folder of drive C. Windows has long taken names such as NUL, con.txt
    // and "COM1." for devices and not files. A list with one good and one bad name is refused
    // whole.
    const Case cases[] = {
        {"no files", BACKUP_ZIP_FOLDERS, {}},
        {"two files, no group archive", BACKUP_ZIP_FILES, {"good.txt", "other.txt"}},
        {"climbing name", 0, {"..\\..\\evil.txt"}},
        {"name with a folder", BACKUP_ENCRYPT, {"sub\\evil.txt"}},
        {"name with a slash", BACKUP_ZIP_FOLDERS, {"good.txt", "../evil.txt"}},
        {"drive-relative name", BACKUP_ZIP_FILES, {"C:evil.txt"}},
        {"parent alone", 0, {".."}},
        {"empty name", BACKUP_SINGLE_ARCHIVE, {""}},
        {"device name", 0, {"NUL"}},
        {"device name with an extension", BACKUP_ZIP_FILES, {"good.txt", "con.txt"}},
        {"device name with a trailing dot", BACKUP_ZIP_FOLDERS, {"COM1."}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        FileInfoPairList pairs;
        for (const std::string& strName : test.names)
        {
            CFileInfo record = good;
            // Only strName changes; strLocalPath still points to good.txt, so in the cases with
            // bad names the refusal has to come from the name.
            record.strName = strName;
            pairs.emplace_back(record, target.Path());
        }
        CRestoreTestContext context;
        CBackupConfig config;
        config.nOptions = test.nOptions;
        config.strPassword = PASSWORD;
        CRestoreAction* pRestore = new CRestoreAction(&context, nullptr);
        EXPECT_EQ(ERR_INVALID_ARG, pRestore->Create(&context, config, target / "stored", 10, pairs, {}, ""));
        pRestore->Release();
    }
}

TEST(RestoreAction, DecryptedArchiveLosesOnlyItsTrailingSuffix)
{
    // A path loses one ".enc" at its end, whatever its case, and comes back in lower case:
    // "a.enc.txt.enc" gives "a.enc.txt". A name that is nothing but the suffix stays, as cutting
    // it would leave an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Temp\\Docs.zip.enc", "c:\\temp\\docs.zip"},
        {"C:\\Temp\\a.enc.txt.enc", "c:\\temp\\a.enc.txt"},
        {"C:\\Temp\\VKFILES.ZIP.ENC", "c:\\temp\\vkfiles.zip"},
        {"C:\\Temp\\a.enc.zip", "c:\\temp\\a.enc.zip"},
        {".enc", ".enc"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(test.second, GetDecryptedArchivePath(test.first)) << test.first;
}

namespace
{
// The operation's progress as it stood when each step began (each step's first line).
class CProgressAtLines : public CRecordingLog
{
public:
    explicit CProgressAtLines(CBasicProgressControl& progress) : m_progress(progress) {}
    // Reads the fraction inside the log call, so it is the progress at the moment the line is
    // written and not after the step's later work. Only the first line with each prefix counts;
    // later ones do not overwrite it.
    void Write(int nKind, int nCategory, const char* pszText) override
    {
        CRecordingLog::Write(nKind, nCategory, pszText);
        const std::string strText = pszText != nullptr ? pszText : "";
        for (const char* pszStep : {"Decrypting file", "Unzipping file"})
            if (strText.compare(0, std::strlen(pszStep), pszStep) == 0 && m_fractions.count(pszStep) == 0)
                m_fractions[pszStep] = m_progress.GetFraction();
    }
    std::map<std::string, double> m_fractions;

private:
    CBasicProgressControl& m_progress;
};
} // namespace

// Once an encrypted archive is downloaded, its decryption and unzipping are still to come: the
// operation's progress counts them with the bytes they go through, and is far from full when
// they begin (it was full at once, however large the file).
TEST(RestoreAction, DecryptingAndUnzippingCountInTheProgressAfterTheDownload)
{
    CTestTempFolder origin("restorefrom");
    CTestTempFolder remote("restoreremote");
    CTestTempFolder target("restoreto");
    const std::string strBig(400000, 'x');
    CStoredSet stored(origin, remote, BACKUP_ZIP_FILES | BACKUP_ENCRYPT, "Docs", {{"large.txt", strBig}});
    // MakeRecord does not set this size. It has to be set before PairsInto copies the records, or
    // the action's copy would lack it.
    stored.records.front().nLocalSize = strBig.size();

    CRestoreTestContext context;
    CProgressAtLines log(context.progress);
    context.pLog = &log;
    CRecordingObserver observer;
    const FileInfoPairList pairs = stored.PairsInto(target.Path());
    RunRestore(context, remote.Path(), stored.MakeAction(context, &observer, pairs, stored.Config()));

    // Both steps must have been seen: reading a missing key through operator[] would create it as
    // 0.0, and the limits below would pass without a measurement.
    ASSERT_EQ(2u, log.m_fractions.size()) << log.All();
    EXPECT_LT(log.m_fractions["Decrypting file"], 0.5);
    EXPECT_LT(log.m_fractions["Unzipping file"], 0.5);
    EXPECT_EQ(strBig, ReadWholeFile(pairs.front().second + pairs.front().first.strName));
}
