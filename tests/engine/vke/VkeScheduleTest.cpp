// The real "vke.exe" fires a scheduled backup by itself: the user's program sets a one-time
// schedule a few seconds ahead and goes away; the backup runs with nobody connected, and a
// program that connects afterwards finds the set at the destination, the status and the log.

#include "VkeFirstStart.h"
#include "ScheduleTimes.h"
#include "model/TimeUtils.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace VkeTest;

namespace
{

const int SECONDS_AHEAD = 6;

SYSTEMTIME ToLocal(const SYSTEMTIME& stUtc)
{
    SYSTEMTIME stLocal = {};
    ::SystemTimeToTzSpecificLocalTime(nullptr, &stUtc, &stLocal);
    return stLocal;
}

class VkeSchedule : public CFirstStartTest
{
protected:
    VkeSchedule() : CFirstStartTest("vkeschedule") {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CFirstStartTest::SetUp());
        m_scratch.File("data\\first.txt", "Backed up on time.\r\n");
        m_scratch.File("data\\sub\\second.bin", PatternBytes(50000, 3));
        m_scratch.Folder("store");
    }
};

} // namespace

TEST_F(VkeSchedule, AOneTimeBackupRunsWithNoProgramConnected)
{
    CEngine engine;
    ASSERT_TRUE(engine.Start());

    const SYSTEMTIME stDue = UtcSecondsFromNow(SECONDS_AHEAD);
    {
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        CStaticProperties props;
        props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        props.host.strFolder = m_scratch.Path("store\\");
        props.source.AddRoot(m_scratch.Path("data"), false);
        props.schedule.bEnabled = true;
        props.schedule.schedule.nType = ScheduleInfo::Once;
        props.schedule.schedule.stStart = stDue;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, props));
        // The program closes its side of the channel as it goes.
    }
    ASSERT_TRUE(ReadTree(m_scratch.Path("store\\")).empty()) << "the backup ran before its time";

    // Both files at the destination tell that the backup has run; the status says it has ended.
    const std::string strData = m_scratch.Path("data\\");
    ASSERT_TRUE(WaitFor(
        [&] {
            FileTree stored = ReadTree(m_scratch.Path("store\\"));
            int nFound = 0;
            for (const auto& file : ReadTree(strData))
                for (const auto& copy : stored)
                    if (copy.first.size() > file.first.size() &&
                        copy.first.compare(copy.first.size() - file.first.size(), file.first.size(), file.first) == 0 &&
                        copy.second == file.second)
                        ++nFound;
            return nFound == 2;
        },
        OPERATION_TIMEOUT_MS));

    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    ASSERT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
    const COperationStatus status = client.Status();
    EXPECT_GE(CompareSystemTime(status.stStart, ToLocal(stDue)), 0);
    FileInfoReply roots;
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetFolderList, std::string(), roots));
    ASSERT_EQ(1u, roots.size());
    EXPECT_EQ(FILE_STATE_BACKED_UP, roots[0].nState);
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    EXPECT_NE(std::string::npos, strLog.find("Backup Started.")) << strLog;
    EXPECT_NE(std::string::npos, strLog.find("Backup finished successfully.")) << strLog;

    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}
