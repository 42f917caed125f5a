// The status poller against a scripted engine: which answers reach the listener, and what a
// failed status request leaves behind.

#include "gui/app/OperationStatusPoller.h"

#include "ScriptedEngineRun.h"
#include "tests/foundation/RecordBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

class CRecordingListener : public IStatusListener
{
public:
    void OnStateChanged(int nOldState, int nNewState) override { m_calls.push_back(std::make_pair(nOldState, nNewState)); }
    std::vector<std::pair<int, int>> m_calls;
};

std::string StatusBytes(int nState, double dProgress, const std::string& strText = std::string(),
                        const SYSTEMTIME& stFinish = SYSTEMTIME{})
{
    COperationStatus status;
    status.nState = nState;
    status.dProgress = dProgress;
    status.strStatus = strText;
    status.stFinish = stFinish;
    status.nElapsedSeconds = 12;
    status.nRemainingSeconds = 345;
    CBufferStream stream;
    WriteOperationStatus(&stream, 3, status);
    return StreamBytes(stream);
}

} // namespace

TEST(OperationStatusPoller, OnlyStateAndProgressChangesOfARunningOperationReachTheListenerAndAFailedPollIsNotIdle)
{
    const std::string strPrefix = "VaultkeepTest_Poller_" + std::to_string(::GetCurrentProcessId()) + "_";
    CScriptedEngine engine(strPrefix);
    engine.Reply(StatusBytes(OPERATION_READY, 0));                       // first poll, at the start
    engine.Reply(StatusBytes(OPERATION_BACKUP, 0.25));
    engine.Reply(StatusBytes(OPERATION_BACKUP, 0.26));
    engine.Reply(StatusBytes(OPERATION_BACKUP, 0.26, "Uploading a.txt"));  // text alone: nobody told
    engine.Control(0x80004005);                                          // a failed request
    engine.Reply(StatusBytes(OPERATION_BACKUP, 0.26));
    engine.Reply(StatusBytes(OPERATION_FINISHED, 1.0, "Done", SYSTEMTIME{2026, 12, 1, 14, 22, 5, 6, 0}));
    ASSERT_TRUE(engine.Start());

    CEngineClient client;
    client.m_channel.SetObjectNamePrefix(strPrefix);
    ASSERT_EQ(ERR_OK, client.m_channel.Open(true));
    COperationStatusPoller poller;
    EXPECT_FALSE(poller.IsEngineIdle());  // nothing known before the first answer
    CRecordingListener listener;
    poller.StartPolling(&client, &listener);
    EXPECT_TRUE(listener.m_calls.empty());
    EXPECT_TRUE(poller.IsEngineIdle());
    EXPECT_EQ("Ready", poller.m_strState);
    EXPECT_EQ("N/A", poller.m_strFinished);
    EXPECT_EQ("12 seconds", poller.m_strElapsed);
    EXPECT_EQ("345 seconds", poller.m_strLeft);

    EXPECT_EQ(ERR_OK, poller.PollStatus());
    EXPECT_EQ(ERR_OK, poller.PollStatus());
    EXPECT_EQ(ERR_OK, poller.PollStatus());
    using Calls = std::vector<std::pair<int, int>>;
    EXPECT_EQ((Calls{{0, 1}, {1, 1}}), listener.m_calls);
    EXPECT_EQ("Backing up...", poller.m_strState);
    EXPECT_EQ("Uploading a.txt", poller.m_strStatusText);
    EXPECT_EQ(26, poller.m_nProgress);
    EXPECT_FALSE(poller.IsEngineIdle());

    EXPECT_EQ((ErrorID)0x80004005, poller.PollStatus());
    EXPECT_EQ((Calls{{0, 1}, {1, 1}}), listener.m_calls);
    EXPECT_EQ(OPERATION_BACKUP, poller.GetStatus().nState);
    EXPECT_EQ("Uploading a.txt", poller.m_strStatusText);
    EXPECT_FALSE(poller.IsEngineIdle());

    EXPECT_EQ(ERR_OK, poller.PollStatus());
    EXPECT_EQ(ERR_OK, poller.PollStatus());
    EXPECT_EQ((Calls{{0, 1}, {1, 1}, {1, 6}}), listener.m_calls);
    EXPECT_TRUE(poller.IsEngineIdle());
    EXPECT_EQ("Finished", poller.m_strState);
    EXPECT_NE("N/A", poller.m_strFinished);
    EXPECT_EQ(100, poller.m_nProgress);

    // An engine that is gone is not idle either.
    engine.Kill();
    client.m_channel.Close();
    EXPECT_EQ(ERR_NOT_OPEN, poller.PollStatus());
    EXPECT_FALSE(poller.IsEngineIdle());
}

TEST(OperationStatusPoller, StateTexts)
{
    const char* const texts[] = {"Ready", "Backing up...", "Restoring...", "Refreshing...", "Verifying...",
                                 "Cleaning up...", "Finished", "Error", "Canceled"};
    for (int i = 0; i < 9; ++i)
        EXPECT_STREQ(texts[i], GetOperationStateText(i));
    EXPECT_STREQ("", GetOperationStateText(9));
    EXPECT_STREQ("", GetOperationStateText(-1));
}

// A backup that starts and ends between two polls leaves the state as it was (Finished) but its
// finish time, text and figures new: the listener hears of it, so that the pads and the set view
// are read again. The same answer again tells nobody.
TEST(OperationStatusPoller, AnOperationBetweenTwoPollsOfAnIdleEngineReachesTheListener)
{
    const std::string strPrefix = "VaultkeepTest_PollerBetween_" + std::to_string(::GetCurrentProcessId()) + "_";
    CScriptedEngine engine(strPrefix);
    const SYSTEMTIME stFinish = {2026, 12, 3, 16, 12, 24, 43, 0};
    engine.Reply(StatusBytes(OPERATION_FINISHED, 1.0, "Refresh finished with no errors."));
    engine.Reply(StatusBytes(OPERATION_FINISHED, 1.0, "Backup finished with no errors.", stFinish));
    engine.Reply(StatusBytes(OPERATION_FINISHED, 1.0, "Backup finished with no errors.", stFinish));
    ASSERT_TRUE(engine.Start());

    CEngineClient client;
    client.m_channel.SetObjectNamePrefix(strPrefix);
    ASSERT_EQ(ERR_OK, client.m_channel.Open(true));
    COperationStatusPoller poller;
    CRecordingListener listener;
    poller.StartPolling(&client, &listener);
    using Calls = std::vector<std::pair<int, int>>;
    EXPECT_EQ((Calls{{0, 6}}), listener.m_calls);

    EXPECT_EQ(ERR_OK, poller.PollStatus());
    EXPECT_EQ((Calls{{0, 6}, {6, 6}}), listener.m_calls);
    EXPECT_NE("N/A", poller.m_strFinished);

    EXPECT_EQ(ERR_OK, poller.PollStatus());
    EXPECT_EQ((Calls{{0, 6}, {6, 6}}), listener.m_calls);
}

namespace
{
// Records the status text that the poller still holds each time it announces another answer.
class CAnnouncementListener : public IStatusListener
{
public:
    explicit CAnnouncementListener(const COperationStatusPoller& poller) : m_poller(poller) {}
    void OnStateChanged(int, int) override {}
    void OnAnswerComing() override { m_kept.push_back(m_poller.m_strStatusText); }
    std::vector<std::string> m_kept;

private:
    const COperationStatusPoller& m_poller;
};
}   // namespace

// What is shown beside the status is brought up to the moment of each new answer before the
// answer is kept and shown: the listener hears of every other answer (a new text alone too, and
// the first one after a failed request) while the poller still holds the one before, and of no
// answer that repeats the last one.
TEST(OperationStatusPoller, EachNewAnswerIsAnnouncedBeforeItIsKept)
{
    const std::string strPrefix = "VaultkeepTest_PollerAnnounce_" + std::to_string(::GetCurrentProcessId()) + "_";
    CScriptedEngine engine(strPrefix);
    engine.Reply(StatusBytes(OPERATION_READY, 0, "idle"));
    engine.Reply(StatusBytes(OPERATION_BACKUP, 0.25, "Uploading file: a.txt"));
    engine.Reply(StatusBytes(OPERATION_BACKUP, 0.25, "Uploading file: a.txt"));
    engine.Reply(StatusBytes(OPERATION_BACKUP, 0.25, "Uploading file: b.txt"));
    engine.Control(0x80004005);
    engine.Reply(StatusBytes(OPERATION_BACKUP, 0.25, "Uploading file: b.txt"));
    ASSERT_TRUE(engine.Start());

    CEngineClient client;
    client.m_channel.SetObjectNamePrefix(strPrefix);
    ASSERT_EQ(ERR_OK, client.m_channel.Open(true));
    COperationStatusPoller poller;
    CAnnouncementListener listener(poller);
    poller.StartPolling(&client, &listener);
    for (int nPoll = 0; nPoll < 5; ++nPoll)
        poller.PollStatus();
    EXPECT_EQ((std::vector<std::string>{"", "idle", "Uploading file: a.txt", "Uploading file: b.txt"}), listener.m_kept);
    EXPECT_EQ("Uploading file: b.txt", poller.m_strStatusText);
}
