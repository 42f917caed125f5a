/*
 * Covers how a destination record compares, which path separator it uses, when it may be written
 * to and how its folder path is completed. The protocol steers nearly all of this: local folders
 * use backslashes and need a full path, while servers use slashes and need a host and a port. The
 * tables pair an input with its expected outcome, so a new protocol or path form calls for a new
 * row.
 */
#include "foundation/HostInfo.h"

#include <gtest/gtest.h>

TEST(HostInfo, DefaultsAndEqualityOverAllFields)
{
    HostInfo a;
    EXPECT_EQ(HostInfo::PROTOCOL_LOCAL, a.nProtocol);
    EXPECT_EQ(21, a.nPort);
    EXPECT_EQ(HostInfo::AUTH_PASSWORD, a.nAuthMethod);

    HostInfo b = a;
    EXPECT_TRUE(a == b);
    b.strHost = "Server";
    a.strHost = "server";
    EXPECT_TRUE(a != b);   // case counts
    b.strHost = a.strHost;
    // The host names agree again, so the passphrase alone makes the records differ.
    b.strPassphrase = "x";
    EXPECT_FALSE(a == b);
}

TEST(HostInfo, ServersUseSlashesFoldersBackslashes)
{
    struct Case { int nProtocol; char chSeparator; };
    // Protocol 1 is the local one. Numbers outside the known range, 5 and -1, fall back to the
    // backslash as well.
    const Case cases[] = {{0, '/'}, {1, '\\'}, {2, '/'}, {3, '/'}, {4, '/'}, {5, '\\'}, {-1, '\\'}};
    for (const Case& c : cases)
    {
        HostInfo info;
        info.nProtocol = (HostInfo::ProtocolType)c.nProtocol;
        EXPECT_EQ(c.chSeparator, info.GetPathSeparator()) << c.nProtocol;
    }
    HostInfo ftp;
    ftp.nProtocol = HostInfo::PROTOCOL_FTP;
    // Backslashes turn into slashes and the closing separator goes, but the doubled slash inside
    // the path is kept.
    EXPECT_EQ("/backup//docs/a.zip", ftp.RemovePathSeparator("\\backup//docs\\a.zip/"));
    EXPECT_EQ("/backup/", ftp.AppendPathSeparator("\\backup"));
    HostInfo local;
    EXPECT_EQ("D:\\Backup\\old\\", local.AppendPathSeparator("D:/Backup/old"));
    // The input is two backslashes, and both are removed. Stripping does not stop after one
    // separator.
    EXPECT_EQ("", local.RemovePathSeparator("\\\\"));
}

// An operation writes only to a folder with a full path or to a named server: anything else
// would lead into the program's working folder.
TEST(HostInfo, UsableDestinationsHaveAFullFolderOrAServer)
{
    struct Case
    {
        HostInfo::ProtocolType nProtocol;
        const char* pszFolder;
        const char* pszHost;
        int32_t nPort;
        bool bUsable;
    };
    // The refused local paths all lean on something outside the record: the working folder
    // (store\), the current drive (\store\) or the current folder of a drive (C: and C:store).
    // Three backslashes name no server. A server needs a host and a port that fits, so 0 and 70000
    // fail, while its folder may be empty. Protocol 5 is refused although its folder and host
    // would each do.
    const Case cases[] = {
        {HostInfo::PROTOCOL_LOCAL, "", "", 21, false},
        {HostInfo::PROTOCOL_LOCAL, "store\\", "", 21, false},
        {HostInfo::PROTOCOL_LOCAL, "\\store\\", "", 21, false},
        {HostInfo::PROTOCOL_LOCAL, "C:", "", 21, false},
        {HostInfo::PROTOCOL_LOCAL, "C:store", "", 21, false},
        {HostInfo::PROTOCOL_LOCAL, "\\\\\\", "", 21, false},
        {HostInfo::PROTOCOL_LOCAL, "C:\\", "", 0, true},
        {HostInfo::PROTOCOL_LOCAL, "d:/Backup", "", 0, true},
        {HostInfo::PROTOCOL_LOCAL, "\\\\server\\share\\", "", 0, true},
        {HostInfo::PROTOCOL_FTP, "/backup/", "", 21, false},
        {HostInfo::PROTOCOL_FTP, "/backup/", "host1", 0, false},
        {HostInfo::PROTOCOL_FTP, "", "host1", 21, true},
        {HostInfo::PROTOCOL_FTP_IMPLICIT_SSL, "x", "host1", 990, true},
        {HostInfo::PROTOCOL_FTP_EXPLICIT_SSL, "", "host1", 70000, false},
        {HostInfo::PROTOCOL_SFTP, "/home/u/", "host1", 22, true},
        {(HostInfo::ProtocolType)5, "C:\\", "host1", 21, false},
    };
    for (const Case& c : cases)
    {
        HostInfo info;
        info.nProtocol = c.nProtocol;
        info.strFolder = c.pszFolder;
        info.strHost = c.pszHost;
        info.nPort = c.nPort;
        EXPECT_EQ(c.bUsable, info.IsUsable()) << c.nProtocol << " '" << c.pszFolder << "' '" << c.pszHost << "'";
    }
}

// A folder stored without its closing separator is a folder all the same; one stored with it
// (as earlier builds stored every folder) stays exactly as it is.
TEST(HostInfo, FolderPathAlwaysEndsWithASeparator)
{
    struct Case
    {
        HostInfo::ProtocolType nProtocol;
        const char* pszFolder;
        const char* pszExpected;
    };
    // Either kind of separator counts as closing, so "/vke\" gains nothing. An empty folder stays
    // empty, because adding a slash would turn it into the server's root.
    const Case cases[] = {
        {HostInfo::PROTOCOL_FTP, "/vke", "/vke/"},
        {HostInfo::PROTOCOL_FTP, "/vke/", "/vke/"},
        {HostInfo::PROTOCOL_FTP, "/vke\\", "/vke\\"},
        {HostInfo::PROTOCOL_FTP, "", ""},
        {HostInfo::PROTOCOL_SFTP, "backups", "backups/"},
        {HostInfo::PROTOCOL_FTP_EXPLICIT_SSL, "/", "/"},
        {HostInfo::PROTOCOL_LOCAL, "D:\\Backup", "D:\\Backup\\"},
        {HostInfo::PROTOCOL_LOCAL, "D:\\Backup\\", "D:\\Backup\\"},
        {HostInfo::PROTOCOL_LOCAL, "\\\\server\\share", "\\\\server\\share\\"},
    };
    for (const Case& c : cases)
    {
        HostInfo info;
        info.nProtocol = c.nProtocol;
        info.strFolder = c.pszFolder;
        EXPECT_EQ(c.pszExpected, info.GetFolderPath()) << c.pszFolder;
        // The separator is added to the returned path only; the stored folder must stay as it was
        // entered.
        EXPECT_EQ(c.pszFolder, info.strFolder);
    }
}
