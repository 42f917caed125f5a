// The SFTP session's own work around the engine: login data, folder creation step by step,
// file information records, progress counting and status codes.

#include "transfer/SftpSession.h"

#include "tests/transfer/sftp/SftpTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Built before main runs. The unnamed namespace keeps it private to this file, so the object of
// the same name in SftpRecoveryTest.cpp does not clash with it at link time.
sshd::CSftpTestEnvironment g_environment;

TEST(SftpSession, IsSupportedWithTheEngineBuiltIn)
{
    EXPECT_TRUE(CSftpSession::IsSupported());
}

// One SftpAuthInfo is filled three times in a row without being reset, so each later check also
// shows what FillAuthInfo does with values left from the call before. The methods come out as 3
// for key and password, 1 for the key alone and 0 for the password alone.
TEST(SftpSession, FillAuthInfoMapsMethodsAndLeavesKeysOutOfPasswordLogins)
{
    CRecordingLog log;   // outlives the session, which logs its close
    CSftpSession session;
    HostInfo info = sshd::Destination(sshd::LOGIN_KEY_AND_PASSWORD);
    info.strPublicKeyFile = "pub";
    SftpAuthInfo sai = {};
    SftpCipherInfo sci = {};
    ASSERT_EQ(0, session.FillAuthInfo(info, sai, sci));
    EXPECT_EQ(3, sai.nMethod);
    EXPECT_STREQ(sshd::User(), sai.szUser);
    EXPECT_STREQ(sshd::Password(), sai.szPassword);
    EXPECT_STREQ("pub", sai.szPublicKeyFile);
    EXPECT_EQ(info.strPrivateKeyFile, sai.szPrivateKeyFile);
    EXPECT_STREQ(sshd::Passphrase(), sai.szPassphrase);
    EXPECT_STREQ("3des-cbc,arcfour,cast128-cbc,twofish-cbc,blowfish-cbc", sci.szCiphers);
    EXPECT_EQ(0, sci.nFlags);

    info.nAuthMethod = HostInfo::AUTH_PUBLIC_KEY;
    ASSERT_EQ(0, session.FillAuthInfo(info, sai, sci));
    EXPECT_EQ(1, sai.nMethod);

    // info still names the public key file "pub", and sai was last filled for a key login. The
    // null pointers below therefore show that the method decides which fields are set, not whether
    // the key data is present.
    info.nAuthMethod = HostInfo::AUTH_PASSWORD;
    ASSERT_EQ(0, session.FillAuthInfo(info, sai, sci));
    EXPECT_EQ(0, sai.nMethod);
    EXPECT_EQ(nullptr, sai.szPublicKeyFile);
    EXPECT_EQ(nullptr, sai.szPrivateKeyFile);
    EXPECT_EQ(nullptr, sai.szPassphrase);

    // The 77 is a marker: finding it unchanged after the refused call shows that an unsupported
    // method leaves the caller's nMethod as it was.
    SftpAuthInfo untouched = {77, "u", "p", "k", "k", "k"};
    info.nAuthMethod = 3;
    EXPECT_EQ(ERR_NOT_SUPPORTED_DATA, session.FillAuthInfo(info, untouched, sci));
    EXPECT_EQ(77, untouched.nMethod);

    // Open reports the same error for this method as FillAuthInfo does.
    EXPECT_EQ(ERR_NOT_SUPPORTED_DATA, session.Open(&log, info));
}

TEST(SftpSession, StatusCodesMapToErrorIDs)
{
    // Values of the form 0x8007xxxx are HRESULTs that carry a Win32 code in the low 16 bits:
    // status 2 gives 0x80070002, file not found, and status 9 gives 0x8007274C, whose 0x274C is
    // 10060, the Winsock time-out. Codes 10 and 14 share 0x8000FFFF, E_UNEXPECTED.
    const std::pair<DWORD, ErrorID> table[] = {
        {0, 0},
        {1, (ErrorID)0x80070026},
        {2, (ErrorID)0x80070002},
        {3, (ErrorID)0x80070005},
        {4, (ErrorID)0x80004005},
        {5, (ErrorID)0x8007000D},
        {6, (ErrorID)0x800704CD},
        {7, (ErrorID)0x800704CA},
        {8, (ErrorID)0x80070032},
        {9, (ErrorID)0x8007274C},
        {10, (ErrorID)0x8000FFFF},
        {14, (ErrorID)0x8000FFFF},
    };
    for (const auto& entry : table)
        EXPECT_EQ(entry.second, SftpStatusToError(entry.first)) << entry.first;
}

TEST(SftpSession, CreatePathEntersExistingFoldersAndMakesTheRest)
{
    CRecordingLog log;
    CSftpSession session;
    ASSERT_EQ(0, session.Open(&log, sshd::Destination(sshd::LOGIN_PASSWORD))) << log.All();
    const std::string strA = sshd::ServerDataFolder() + "/" + sshd::UniqueName("path");
    ASSERT_EQ(0, session.MakeDir(strA));
    EXPECT_TRUE(log.Contains("Folder created successfully."));

    // Two levels are missing here, b and then c inside it. Afterwards the session stands in the
    // deepest one, which the current folder confirms.
    ASSERT_EQ(0, session.CreatePath(strA + "/b/c"));
    std::string strCurrent;
    ASSERT_EQ(0, session.GetCurrentDir(strCurrent));
    EXPECT_EQ(strA + "/b/c", strCurrent);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(sshd::LocalPath(strA + "/b/c").c_str()));
    // An existing path is entered at once, nothing is made.
    const size_t nLines = log.Lines().size();
    // Making a folder writes a log line, as the MakeDir above showed, so an unchanged line count
    // means that none was made.
    ASSERT_EQ(0, session.CreatePath(strA + "/b"));
    EXPECT_EQ(nLines, log.Lines().size());
    ASSERT_EQ(0, session.GetCurrentDir(strCurrent));
    EXPECT_EQ(strA + "/b", strCurrent);

    EXPECT_EQ(ERR_ACCESS_DENIED, session.CreatePath(sshd::ServerDataFolder() + "/readonly/x/y"));
    // Unlike CreatePath, ChangeDir does not make a missing folder but fails.
    EXPECT_EQ(ERR_FILE_NOT_FOUND, session.ChangeDir(strA + "/none"));
}

TEST(SftpSession, FileInformationGivesSizeKindAndUtcTime)
{
    CRecordingLog log;
    CSftpSession session;
    ASSERT_EQ(0, session.Open(&log, sshd::Destination(sshd::LOGIN_KEY)));
    const std::string strPath = sshd::ServerDataFolder() + "/" + sshd::UniqueName("info") + ".bin";
    sshd::CStringIn in(std::string(1048576, 'i'));
    ASSERT_EQ(0, session.WriteFile(strPath, &in));
    // Modified one day after 1970 began.
    HANDLE h = CreateFileA(sshd::LocalPath(strPath).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    ULARGE_INTEGER ticks;
    // FILETIME counts steps of 100 ns from 1601, and the first number is the start of 1970 on that
    // scale. One day adds 86400 s times 10,000,000 steps, so the file is dated 2 January 1970,
    // 00:00 UTC.
    ticks.QuadPart = 116444736000000000ull + 86400ull * 10000000ull;
    FILETIME ft = {ticks.LowPart, ticks.HighPart};
    // The creation time is left alone by the null pointer; last access and last write are both
    // set.
    ASSERT_TRUE(SetFileTime(h, nullptr, &ft, &ft));
    CloseHandle(h);

    sshd::CStringOut text;
    ASSERT_EQ(0, session.GetFileInfo(strPath, &text));
    // The text form is the size in bytes, a space, and the modification time in seconds since
    // 1970.
    EXPECT_EQ("1048576 86400", text.m_strData);

    CFTPListing::FileInfo info;
    ASSERT_EQ(0, session.GetFileInfo(strPath, info));
    EXPECT_EQ(strPath.substr(strPath.rfind('/') + 1), info.strName);
    EXPECT_EQ(1048576u, info.nSize);
    EXPECT_EQ(CFTPListing::TypeFile, info.nType);
    // A conversion to local time would shift the hour, and west of Greenwich the day too.
    EXPECT_EQ(1970, info.date.nYear);
    EXPECT_EQ(1, info.date.nMonth);
    EXPECT_EQ(2, info.date.nDay);
    EXPECT_EQ(0, info.time.nHour);
    EXPECT_EQ(0, info.time.nMinute);
    EXPECT_EQ(0, info.time.nSecond);

    EXPECT_EQ(ERR_FILE_NOT_FOUND, session.GetFileInfo(strPath + ".missing", info));
}

TEST(SftpSession, ProgressCountsOnlyByteEventsDuringTransfers)
{
    CRecordingLog log;
    CSftpSession session;
    CRecordingProgress progress;
    // No transfer runs: nothing is counted.
    EXPECT_EQ(0, session.OnProgress(SFTP_PROGRESS_BYTES, 100));
    EXPECT_EQ(0, progress.m_nCalls.load());

    ASSERT_EQ(0, session.Open(&log, sshd::Destination(sshd::LOGIN_PASSWORD)));
    // Nothing in this test makes the folder beforehand, so Upload has to create it.
    const std::string strPath = sshd::ServerDataFolder() + "/" + sshd::UniqueName("progress") + "/p.bin";
    const std::string strData = sshd::TestBytes(3 * 1024 * 1024 + 11, 9);
    sshd::CStringIn in(strData);
    ASSERT_EQ(0, session.Upload(&progress, strPath, &in));
    EXPECT_EQ(strData.size(), progress.m_nDone.load());
    EXPECT_GT(progress.m_nCalls.load(), 1);

    sshd::CStringOut out;
    CRecordingProgress back;
    ASSERT_EQ(0, session.Download(&back, strPath, &out));
    EXPECT_TRUE(out.m_strData == strData);
    EXPECT_EQ(strData.size(), back.m_nDone.load());
    // Outside a transfer the handler is gone again.
    const int nCalls = back.m_nCalls;
    // back is declared after session and so destroyed before it: a pointer to it kept beyond
    // Download would dangle.
    session.OnProgress(SFTP_PROGRESS_BYTES, 5);
    session.OnProgress(1, 5);
    EXPECT_EQ(nCalls, back.m_nCalls.load());
}
}
