/*
 * Pins down how the engine names things at a destination, by comparing strings alone: no file is
 * touched and no connection made. The first test derives a stored name from option bits and a
 * remote folder. The second goes between the three forms of a location: the set's folder, the full
 * remote path and the relative path kept in a record. The last goes backwards from a folder a user
 * typed to the one that holds the versions. Separators matter throughout, since the expected slash
 * or backslash depends on the function and the protocol.
 */
#include "engine/BackupLayout.h"

#include "foundation/BackupConfig.h"

#include <gtest/gtest.h>

namespace
{
// One row: option bits and a remote folder in, stored name out. The local file is the same for
// every row, so differences come from these two inputs alone.
struct NameCase
{
    int32_t nOptions;
    const char* pszRemoteFolder;
    const char* pszExpected;
};

TEST(BackupLayout, StoredNamesFollowTheOptions)
{
    // Without an archive of several files the local name stays and gains ".zip", then ".enc", in
    // that order. Folder and single archives are named after the last component of the remote
    // folder instead: "C:/dest/Docs/Sub/" gives "Sub.zip". Where there is no such component, "/"
    // and "" fall back to "vkfiles", and the drive root "C:\" becomes "disk_C". The full and
    // time-stamped bits leave the name alone.
    const NameCase cases[] = {
        {0, "C:/dest/Docs/", "report.doc"},
        {BACKUP_FULL | BACKUP_TIME_STAMPED, "C:/dest/Docs/", "report.doc"},
        {BACKUP_ZIP_FILES, "C:/dest/Docs/", "report.doc.zip"},
        {BACKUP_ENCRYPT, "C:/dest/Docs/", "report.doc.enc"},
        {BACKUP_ZIP_FILES | BACKUP_ENCRYPT, "C:/dest/Docs/", "report.doc.zip.enc"},
        {BACKUP_ZIP_FOLDERS, "C:/dest/Docs/Sub/", "Sub.zip"},
        {BACKUP_ZIP_FOLDERS | BACKUP_ENCRYPT, "C:\\dest\\Docs/", "Docs.zip.enc"},
        {BACKUP_SINGLE_ARCHIVE, "/", "vkfiles.zip"},
        {BACKUP_SINGLE_ARCHIVE | BACKUP_ENCRYPT, "/", "vkfiles.zip.enc"},
        {BACKUP_SINGLE_ARCHIVE, "/backup/2026-12-14/", "2026-12-14.zip"},
        {BACKUP_ZIP_FOLDERS, "", "vkfiles.zip"},
        {BACKUP_ZIP_FOLDERS, "C:\\", "disk_C.zip"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(c.pszExpected, GetStoredFileName(c.nOptions, c.pszRemoteFolder, "C:\\Data\\Docs\\report.doc"))
            << "options " << c.nOptions << " in " << c.pszRemoteFolder;
}

TEST(BackupLayout, SetFolderAndRecordPathsPerDestination)
{
    HostInfo ftp;
    ftp.nProtocol = HostInfo::PROTOCOL_FTP;
    ftp.strFolder = "/backup/";
    // With the flag off the version name is ignored, even though one is passed.
    EXPECT_EQ("/backup/", GetSetRemoteFolder(ftp, false, "2026-12-14"));
    EXPECT_EQ("/backup/2026-12-14\\", GetSetRemoteFolder(ftp, true, "2026-12-14"));

    // An upload's full path back to the record's relative path.
    EXPECT_EQ("Docs/a.txt", GetRecordRemotePath("/backup/Docs/a.txt", "/backup/", HostInfo::PROTOCOL_FTP));
    // Same upload as above, but an SFTP record is kept with backslashes while an FTP record keeps
    // its slashes.
    EXPECT_EQ("Docs\\a.txt", GetRecordRemotePath("/backup/Docs/a.txt", "/backup/", HostInfo::PROTOCOL_SFTP));
    // The prefix matches although one side uses slashes and the other backslashes.
    EXPECT_EQ("Docs\\Sub\\a.txt.zip",
              GetRecordRemotePath("C:/dest/v1/Docs/Sub/a.txt.zip", "C:\\dest\\v1\\", HostInfo::PROTOCOL_LOCAL));
    // A path that does not lie below the set's folder gives an empty record path.
    EXPECT_EQ("", GetRecordRemotePath("/b", "/backup/", HostInfo::PROTOCOL_FTP));

    // A folder's record path gains a closing separator, in the style its protocol uses for
    // records.
    EXPECT_EQ("Docs\\Sub\\", GetFolderRecordRemotePath("Docs/Sub", HostInfo::PROTOCOL_LOCAL));
    EXPECT_EQ("Docs/Sub/", GetFolderRecordRemotePath("Docs/Sub", HostInfo::PROTOCOL_FTP_EXPLICIT_SSL));

    EXPECT_EQ("/backup/Docs/a.txt", GetFullRemotePath(ftp, "", "Docs/a.txt"));
    EXPECT_EQ("/backup/v1/Docs/a.txt", GetFullRemotePath(ftp, "v1", "Docs/a.txt"));
    // With no folder set, the path starts at the version, without a leading separator.
    HostInfo top;
    EXPECT_EQ("v1\\a.txt", GetFullRemotePath(top, "v1", "a.txt"));

    // A folder stored without its closing separator is not a prefix of names.
    HostInfo bare = ftp;
    // Plain joining would turn "/vke" and "v1" into "/vkev1", so the missing separator has to be
    // supplied.
    bare.strFolder = "/vke";
    EXPECT_EQ("/vke/", GetSetRemoteFolder(bare, false, ""));
    EXPECT_EQ("/vke/2026-12-14\\", GetSetRemoteFolder(bare, true, "2026-12-14"));
    EXPECT_EQ("/vke/v1/Docs/a.txt", GetFullRemotePath(bare, "v1", "Docs/a.txt"));
    HostInfo local;
    local.strFolder = "D:\\Backup";
    EXPECT_EQ("D:\\Backup\\Docs\\a.txt", GetFullRemotePath(local, "", "Docs\\a.txt"));
}

// A restore asked from a typed folder: only a version folder that ends it is taken off, named as
// the destination names it, and the rest keeps the case the user typed.
TEST(BackupLayout, TheSetFolderHoldsOnlyAVersionFolderThatEndsTheTypedFolder)
{
    struct Case
    {
        HostInfo::ProtocolType nProtocol;
        const char* pszTyped;
        const char* pszVersion;
        // Equals the typed folder whenever nothing may be taken off.
        const char* pszExpected;
    };
    // A local version name matches regardless of case, so "V1" goes for "v1". It must be the whole
    // last component: "Set1-2024-05-01" stays. The typed closing separator is optional, and what
    // remains keeps its own, or is empty if the version was all there was.
    const Case cases[] = {
        {HostInfo::PROTOCOL_LOCAL, "C:\\Users\\owner\\Backups\\Set1\\2024-05-01\\", "2024-05-01",
         "C:\\Users\\owner\\Backups\\Set1\\"},
        {HostInfo::PROTOCOL_LOCAL, "C:\\Backups\\Set1\\2024-05-01", "2024-05-01", "C:\\Backups\\Set1\\"},
        {HostInfo::PROTOCOL_LOCAL, "C:\\Backups\\Set1\\V1\\", "v1", "C:\\Backups\\Set1\\"},
        // A version name that occurs higher up names no version folder there.
        {HostInfo::PROTOCOL_LOCAL, "C:\\Users\\owner\\Backups\\Set1\\2024-05-01\\", "users",
         "C:\\Users\\owner\\Backups\\Set1\\2024-05-01\\"},
        {HostInfo::PROTOCOL_LOCAL, "C:\\Backups\\Set1\\", "2024-05-01", "C:\\Backups\\Set1\\"},
        {HostInfo::PROTOCOL_LOCAL, "C:\\Backups\\Set1\\", "", "C:\\Backups\\Set1\\"},
        {HostInfo::PROTOCOL_LOCAL, "C:\\Backups\\Set1-2024-05-01\\", "2024-05-01", "C:\\Backups\\Set1-2024-05-01\\"},
        // Names that are no single folder below another.
        {HostInfo::PROTOCOL_LOCAL, "C:\\Backups\\..\\", "..", "C:\\Backups\\..\\"},
        {HostInfo::PROTOCOL_LOCAL, "C:\\Backups\\Set1\\", "Backups\\Set1", "C:\\Backups\\Set1\\"},
        {HostInfo::PROTOCOL_LOCAL, "C:\\", "C:", "C:\\"},
        // Servers: the typed case stays.
        {HostInfo::PROTOCOL_SFTP, "/home/owner/Backups/Set1/2024-05-01/", "2024-05-01", "/home/owner/Backups/Set1/"},
        {HostInfo::PROTOCOL_SFTP, "/home/owner/Backups/Set1/2024-05-01/", "home", "/home/owner/Backups/Set1/2024-05-01/"},
        {HostInfo::PROTOCOL_FTP, "/Backups/2024-05-01", "2024-05-01", "/Backups/"},
        // Servers compare names exactly: "set1" beside the typed "Set1" is another folder.
        {HostInfo::PROTOCOL_SFTP, "/srv/backups/Set1/", "set1", "/srv/backups/Set1/"},
        {HostInfo::PROTOCOL_FTP, "/Backups/V1/", "v1", "/Backups/V1/"},
        {HostInfo::PROTOCOL_FTP_EXPLICIT_SSL, "/Backups/v1/", "v1", "/Backups/"},
        {HostInfo::PROTOCOL_FTP, "2024-05-01/", "2024-05-01", ""},
    };
    for (const Case& c : cases)
    {
        // A fresh host for each row, so that no setting carries over from the row before.
        HostInfo host;
        host.nProtocol = c.nProtocol;
        host.strFolder = c.pszTyped;
        EXPECT_EQ(c.pszExpected, GetFolderHoldingVersion(host, c.pszVersion)) << c.pszTyped << " with " << c.pszVersion;
    }
}
}
