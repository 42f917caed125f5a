/*
 * Writes the destination copy of a backup item into a memory stream, reads it back and compares
 * the two: the three secrets must be gone from the copy, the rest must have come through, and the
 * item written must still hold its own secrets. ItemWithSecrets runs twice, once for the item
 * written and once for the expected result, so it has to give equal settings both times.
 */
#include "engine/DestinationCopy.h"

#include "foundation/BufferStream.h"
#include "foundation/ConfigContainer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
CBackupItem ItemWithSecrets()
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
    for (const char* pszName : {"a.txt", "b.txt"})
    {
        SourceInfo file;
        file.nType = SourceInfo::File;
        file.strName = pszName;
        file.strPath = std::string("C:\\Data\\") + pszName;
        file.strLocalPath = LowerPath(file.strPath);
        file.bListed = true;
        file.nListedSize = 5;
        CFileInfo* pRecord = item.fileInfo.UpdateLocalFileInfo(file, nullptr);
        pRecord->strRemotePath = std::string("Data\\") + pszName;
        pRecord->nState = FILE_STATE_BACKED_UP;
    }
    item.stLastRun = SYSTEMTIME{2026, 12, 2, 15, 21, 0, 0, 0};
    return item;
}

TEST(DestinationCopy, CarriesEverythingButTheSecretsAndLeavesTheItemAsItWas)
{
    CBackupItem item = ItemWithSecrets();
    // Set on this item alone and not in ItemWithSecrets. The identity is no secret, so the copy
    // has to carry it.
    item.strIdentity = "0123456789abcdef0123456789abcdef";
    CBufferStream stream;
    ASSERT_EQ(ERR_OK, WriteDestinationCopy(&stream, item));
    // Writing leaves the position behind the last byte; without the rewind the read would start at
    // the end.
    stream.Seek(0, FILE_BEGIN);
    CBackupItem copy;
    ASSERT_EQ(ERR_OK, ReadConfigContainer(
                          &stream, [&copy](ISerialStream64In* p, int v) { return ReadSettingsRecord(p, v, copy); }));
    // The set finds its own copy by it.
    EXPECT_EQ(item.strIdentity, copy.strIdentity);

    EXPECT_EQ("", copy.props.host.strPassword);
    EXPECT_EQ("", copy.props.host.strPassphrase);
    EXPECT_EQ("", copy.props.actions.notification.strPassword);
    // Had the writer blanked the secrets in the item instead of in what it writes, these two would
    // be empty.
    EXPECT_EQ("host secret", item.props.host.strPassword);
    EXPECT_EQ("mail secret", item.props.actions.notification.strPassword);

    // Blank the three in the original, and nothing else may differ.
    CBackupItem expected = ItemWithSecrets();
    expected.props.host.strPassword.clear();
    expected.props.host.strPassphrase.clear();
    expected.props.actions.notification.strPassword.clear();
    EXPECT_TRUE(copy.props == expected.props);
    EXPECT_EQ(expected.props.host, copy.props.host);
    EXPECT_EQ(expected.props.actions, copy.props.actions);
    EXPECT_EQ(2u, copy.fileInfo.GetCount());
    EXPECT_TRUE(copy.fileInfo == item.fileInfo);
    // SYSTEMTIME has no comparison operator, but it is eight WORDs without padding, so comparing
    // its bytes is exact.
    EXPECT_EQ(0, std::memcmp(&item.stLastRun, &copy.stLastRun, sizeof(SYSTEMTIME)));
}
}   // namespace
