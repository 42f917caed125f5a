#include "engine/DestinationCopy.h"

#include <gtest/gtest.h>

namespace
{
TEST(DestinationCopy, CarriesEverythingButTheSecrets)
{
    CBackupItem item;
    item.props.host.nProtocol = HostInfo::PROTOCOL_SFTP;
    item.props.host.strHost = "127.0.0.1";
    item.props.host.strUser = "backup";
    item.props.host.strPassword = "host secret";
    item.props.host.strPassphrase = "key secret";
    item.props.host.strPrivateKeyFile = "C:\\keys\\id";
    item.props.actions.notification.strUser = "mailer";
    item.props.actions.notification.strPassword = "mail secret";
    item.props.config.nOptions = 0x24;
    item.fileInfo.SetLastTimeStamp("2026-12-14");

    CBackupItem copy = MakeDestinationCopy(item);
    EXPECT_EQ("", copy.props.host.strPassword);
    EXPECT_EQ("", copy.props.host.strPassphrase);
    EXPECT_EQ("", copy.props.actions.notification.strPassword);

    // Blank the three in the original, and nothing else may differ.
    item.props.host.strPassword.clear();
    item.props.host.strPassphrase.clear();
    item.props.actions.notification.strPassword.clear();
    EXPECT_TRUE(copy.props == item.props);
    EXPECT_EQ(item.props.host, copy.props.host);
    EXPECT_EQ(item.props.actions, copy.props.actions);
    EXPECT_TRUE(copy.fileInfo == item.fileInfo);
}
}
