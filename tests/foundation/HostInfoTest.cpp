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
    b.strPassphrase = "x";
    EXPECT_FALSE(a == b);
}

TEST(HostInfo, ServersUseSlashesFoldersBackslashes)
{
    struct Case { int nProtocol; char chSeparator; };
    const Case cases[] = {{0, '/'}, {1, '\\'}, {2, '/'}, {3, '/'}, {4, '/'}, {5, '\\'}, {-1, '\\'}};
    for (const Case& c : cases)
    {
        HostInfo info;
        info.nProtocol = (HostInfo::ProtocolType)c.nProtocol;
        EXPECT_EQ(c.chSeparator, info.GetPathSeparator()) << c.nProtocol;
    }
    HostInfo ftp;
    ftp.nProtocol = HostInfo::PROTOCOL_FTP;
    EXPECT_EQ("/backup//docs/a.zip", ftp.RemovePathSeparator("\\backup//docs\\a.zip/"));
    EXPECT_EQ("/backup/", ftp.AppendPathSeparator("\\backup"));
    HostInfo local;
    EXPECT_EQ("D:\\Backup\\old\\", local.AppendPathSeparator("D:/Backup/old"));
    EXPECT_EQ("", local.RemovePathSeparator("\\\\"));
}
