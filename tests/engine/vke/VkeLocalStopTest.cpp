// The user's Stop during the copy of a large file into a local folder, through the real
// "vke.exe": the backup ends with the copy cut, long before the copy could have ended, and the
// destination holds what it held before the copy began: no partial copy under the file's name or
// a temporary one, and the older copy of a file that was being replaced still whole.

#include "VkeFirstStart.h"
#include "foundation/FileHandle.h"
#include "foundation/PathUtils.h"
#include "tests/support/FolderContents.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

using namespace VkeTest;

namespace
{

// Far more than the engine copies in the moments a stop takes to arrive, made in no time as a
// sparse file; the copy writes every byte of it.
const uint64_t LARGE_FILE_BYTES = 3ull * 1024 * 1024 * 1024;
// Once a file at the destination holds this much, the large file's copy is under way: the set's
// other files and the engine's own are far smaller.
const uint64_t COPY_UNDER_WAY_BYTES = 1024 * 1024;

const char OLD_COPY[] = "The copy of an earlier backup.\r\n";

// A file of the given size whose bytes cost no time to write.
void MakeLargeFile(const std::string& strPath, uint64_t nBytes)
{
    CFileHandle file;
    ASSERT_EQ(ERR_OK,
              file.Create(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER end;
    end.QuadPart = (LONGLONG)nBytes;
    ASSERT_TRUE(::SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(::SetEndOfFile(file));
}

// Every file below the folder (which ends with "\\") with its size, by relative path.
std::map<std::string, uint64_t> SizesBelow(const std::string& strFolder)
{
    std::map<std::string, uint64_t> sizes;
    for (const std::string& strFile : ListFilesBelow(strFolder))
    {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (::GetFileAttributesExA((strFolder + strFile).c_str(), GetFileExInfoStandard, &data))
            sizes[strFile] = ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    }
    return sizes;
}

uint64_t LargestSize(const std::map<std::string, uint64_t>& sizes)
{
    uint64_t nLargest = 0;
    for (const auto& file : sizes)
        nLargest = std::max(nLargest, file.second);
    return nLargest;
}

bool EndsWith(const std::string& strText, const std::string& strEnd)
{
    return strText.size() >= strEnd.size() &&
           strText.compare(strText.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

std::string Describe(const std::map<std::string, uint64_t>& sizes)
{
    std::string strText;
    for (const auto& file : sizes)
        strText += file.first + " (" + std::to_string(file.second) + " bytes)\n";
    return strText;
}

class VkeLocalStop : public CFirstStartTest
{
protected:
    VkeLocalStop() : CFirstStartTest("vkelocalstop") {}

    void TearDown() override
    {
        if (m_engine.Process().Process() != nullptr && m_engine.WaitForEnd(0) == STILL_ACTIVE)
        {
            RunVkStop();
            if (m_engine.WaitForEnd() == STILL_ACTIVE)
                m_engine.Kill();
        }
        CFirstStartTest::TearDown();
    }

    CStaticProperties LocalSet()
    {
        CStaticProperties props;
        props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        props.host.strFolder = m_scratch.Path("store\\");
        EXPECT_EQ(ERR_OK, props.source.AddRoot(m_scratch.Path("data\\"), false));
        return props;
    }

    CEngine m_engine;
    CClient m_client;
};

}   // namespace

TEST_F(VkeLocalStop, AStopDuringALargeCopyEndsTheBackupAndLeavesNoPartialCopy)
{
    struct Case
    {
        const char* pszName;
        // Whether an earlier backup stored an older copy of the file, which the copy replaces.
        bool bOlderCopy;
    };
    const Case cases[] = {{"a new file", false}, {"a file with an older copy", true}};
    ASSERT_TRUE(m_engine.Start());
    ASSERT_EQ(ERR_OK, m_client.Connect());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string strData = m_scratch.Path("data\\"), strStore = m_scratch.Path("store\\");
        CTestTempFolder::RemoveTree(strData);
        CTestTempFolder::RemoveTree(strStore);
        m_scratch.File("data\\readme.txt", "The set's small file.\r\n");
        m_scratch.Folder("data\\large");
        m_scratch.Folder("store");
        ASSERT_EQ(ERR_OK, StartWhenIdle(m_client, KernelCommand::SetPropertiesNoCleanup, LocalSet()));
        if (c.bOlderCopy)
        {
            m_scratch.File("data\\large\\large.bin", OLD_COPY);
            ASSERT_EQ(ERR_OK, StartWhenIdle(m_client, KernelCommand::StartBackup, CBackupFilter()));
            ASSERT_EQ(OPERATION_FINISHED, WaitForEndOf(m_client, "Backup")) << m_client.Status().strStatus;
        }
        ASSERT_NO_FATAL_FAILURE(MakeLargeFile(strData + "large\\large.bin", LARGE_FILE_BYTES));
        const std::map<std::string, uint64_t> before = SizesBelow(strStore);

        ASSERT_EQ(ERR_OK, StartWhenIdle(m_client, KernelCommand::StartBackup, CBackupFilter()));
        ASSERT_TRUE(
            WaitFor([&] { return LargestSize(SizesBelow(strStore)) >= COPY_UNDER_WAY_BYTES; }, OPERATION_TIMEOUT_MS))
            << m_client.Status().strStatus;
        const DWORD dwStop = ::GetTickCount();
        ASSERT_EQ(ERR_OK, m_client.Request(KernelCommand::StopBackup, true));
        const int nState = WaitForEndOf(m_client, "Backup");
        const DWORD dwTaken = ::GetTickCount() - dwStop;
        std::printf("The backup ended %lu ms after the stop.\n", (unsigned long)dwTaken);
        ASSERT_NE(-1, nState) << "the backup did not end after the stop: " << m_client.Status().strStatus;
        EXPECT_EQ(OPERATION_CANCELED, nState) << m_client.Status().strStatus;
        // A stop that let the copy run to its end would take as long as the whole copy.
        EXPECT_LT(dwTaken, STOP_BOUND_MS)
            << "the backup ended " << dwTaken << " ms after the stop, not within " << STOP_BOUND_MS << " ms";

        // The copy was cut, and neither it nor a temporary copy is left: a copy of the large file
        // at the destination is the older copy, as it was.
        const std::map<std::string, uint64_t> after = SizesBelow(strStore);
        EXPECT_LT(LargestSize(after), LARGE_FILE_BYTES) << Describe(after);
        for (const auto& file : after)
        {
            const std::string strName = GetFileNamePart(file.first);
            EXPECT_FALSE(strName.compare(0, 3, "vkc") == 0 && EndsWith(strName, ".tmp")) << Describe(after);
            if (strName.find("large.bin") == std::string::npos)
                continue;
            EXPECT_TRUE(before.count(file.first)) << "left after the stop: " << file.first;
            if (file.second != sizeof(OLD_COPY) - 1)
                ADD_FAILURE() << "the older copy was not kept: " << Describe(after);
            else
                EXPECT_EQ(OLD_COPY, ReadWholeFile(strStore + file.first)) << file.first;
        }
        EXPECT_NE(FILE_STATE_BACKED_UP, RecordOf(m_client, strData + "large\\large.bin").nState);
        EXPECT_NE(std::string::npos, ReadWholeFile(GetLogFilePath()).find("Backup Cancelled."));
    }
}
