/*
 * Fixes the stored byte layout of a host record for versions 1 to 3, and the rules for
 * completeness and default ports that go with it. A sample record is written, compared with bytes
 * built by hand, and read back into a fresh record. Changing the order or type of a field breaks
 * these comparisons, as it would break data already stored.
 */
#include "foundation/HostInfo.h"

#include "RecordBytes.h"

#include <gtest/gtest.h>

namespace {

// The lambdas give the writer and the reader one common shape, stream, version and record, for the
// shared helpers to call.
auto g_write = [](ISerialStream64Out* p, int v, const HostInfo& r) { return WriteHostInfo(p, v, r); };
auto g_read = [](ISerialStream64In* p, int v, HostInfo& r) { return ReadHostInfo(p, v, r); };

// Every field differs from its default, so a field that is skipped in writing or reading shows up
// in the comparison.
HostInfo SampleHost()
{
    HostInfo info;
    info.nProtocol = HostInfo::PROTOCOL_SFTP;
    info.strUser = "user";
    info.strPassword = "pw";
    info.strHost = "host1";
    info.nPort = 22;
    info.strFolder = "/backup/";
    info.nAuthMethod = HostInfo::AUTH_BOTH;
    info.strPublicKeyFile = "id.pub";
    info.strPrivateKeyFile = "id";
    info.strPassphrase = "phrase";
    return info;
}

std::string SampleBytes(int nVersion)
{
    CByteBuilder b;
    // The leading 4 is PROTOCOL_SFTP. Versions 1 and 2 end after the folder and have identical
    // bytes.
    b.Int(4).Str("user").Str("pw").Str("host1").Int(22).Str("/backup/");
    if (nVersion >= 3)
        b.Int(2).Str("id.pub").Str("id").Str("phrase");
    return b;
}

} // namespace

TEST(HostInfoRecord, EveryVersionHasItsExactBytesAndReadsBack)
{
    for (int nVersion = 1; nVersion <= 3; ++nVersion)
    {
        SCOPED_TRACE(nVersion);
        const std::string strBytes = WrittenBytes(g_write, nVersion, SampleHost());
        EXPECT_EQ(SampleBytes(nVersion), strBytes);
        HostInfo read;
        EXPECT_EQ(ERR_OK, ReadBytesInto(g_read, nVersion, strBytes, read));
        HostInfo expected = SampleHost();
        if (nVersion < 3)
        {
            // The SFTP fields keep the reader's defaults.
            expected.nAuthMethod = HostInfo::AUTH_PASSWORD;
            expected.strPublicKeyFile.clear();
            expected.strPrivateKeyFile.clear();
            expected.strPassphrase.clear();
        }
        EXPECT_TRUE(expected == read);
        ExpectDamagedInputRefused<HostInfo>(g_read, nVersion, strBytes);
    }
    // An untouched record has protocol 1, port 21 and authentication 0, with every string empty.
    EXPECT_EQ(CByteBuilder().Int(1).Str("").Str("").Str("").Int(21).Str("").Int(0).Str("").Str("").Str("").Get(),
              WrittenBytes(g_write, 3, HostInfo()));
    ExpectWriteFailuresReported(g_write, 3, SampleHost());
}

TEST(HostInfoRecord, CompletenessDependsOnTheKindOfDestination)
{
    HostInfo folder;
    folder.strFolder = "\\\\server\\share";
    folder.nPort = 0;
    // A local folder needs neither host nor port, so port 0 does no harm here.
    EXPECT_TRUE(folder.IsComplete());
    folder.strFolder.clear();
    folder.strHost = "host1";
    folder.nPort = 21;
    // A host and port do not make up for the missing folder while the protocol is still local.
    EXPECT_FALSE(folder.IsComplete());

    HostInfo sftp;
    sftp.nProtocol = HostInfo::PROTOCOL_SFTP;
    sftp.strHost = "host1";
    sftp.nPort = 0;
    EXPECT_FALSE(sftp.IsComplete());
    sftp.nPort = 22;
    EXPECT_TRUE(sftp.IsComplete());
    sftp.strHost.clear();
    EXPECT_FALSE(sftp.IsComplete());
}

TEST(HostInfoRecord, DefaultPortsPerProtocol)
{
    // Each pair is a protocol number and its port. Unknown numbers such as 9 and -1 give 0, the
    // same answer as the local protocol 1.
    const int32_t ports[][2] = {{0, 21}, {1, 0}, {2, 990}, {3, 21}, {4, 22}, {9, 0}, {-1, 0}};
    for (const auto& p : ports)
        EXPECT_EQ(p[1], GetDefaultPort(p[0])) << p[0];
}
