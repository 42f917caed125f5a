// The real "vke.exe" backing up a folder that holds files named like devices of Windows ("aux.c"
// from another system, "COM" or "LPT" with a superscript digit): each is named in the log as not
// backed up, with the reason, and the others are stored.

#include "VkeFirstStart.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using namespace VkeTest;

namespace
{

class VkeDeviceNamedFiles : public CFirstStartTest
{
protected:
    VkeDeviceNamedFiles() : CFirstStartTest("vkedevices") {}
};

// Made through the long form, which reaches the file system without the translation of device
// names; removed the same way.
bool MakeLongFormFile(const std::string& strPath)
{
    HANDLE hFile = ::CreateFileW(LongForm(strPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD nWritten = 0;
    ::WriteFile(hFile, "device-named", 12, &nWritten, nullptr);
    ::CloseHandle(hFile);
    return true;
}

}   // namespace

TEST_F(VkeDeviceNamedFiles, AFileNamedLikeADeviceIsNamedInTheLogAsNotBackedUp)
{
    m_scratch.File("data\\plain.txt", "a plain file");
    m_scratch.Folder("data\\sub");
    m_scratch.Folder("store");
    const std::string strData = m_scratch.Path("data\\");
    const std::string deviceNamed[] = {strData + "aux.c", strData + "COM\xb9.txt", strData + "sub\\LPT\xb3"};
    for (const std::string& strPath : deviceNamed)
        ASSERT_TRUE(MakeLongFormFile(strPath)) << strPath;

    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = m_scratch.Path("store\\");
    ASSERT_EQ(ERR_OK, props.source.AddRoot(strData, false));
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, props));
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
    WaitForEndOf(client, "Backup");

    EXPECT_EQ("a plain file", ReadWholeFile(m_scratch.Path("store\\data\\plain.txt")));
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    for (const std::string& strPath : deviceNamed)
    {
        EXPECT_NE(std::string::npos, strLog.find("'" + strPath + "' was not backed up: Windows reserves its name for a device"))
            << strPath << "\n" << strLog;
        const std::string strStored = m_scratch.Path("store\\data\\") + strPath.substr(strData.size());
        EXPECT_TRUE(ReadAnyLength(strStored).empty()) << strStored << " was stored";
    }
    EXPECT_NE(std::string::npos, strLog.find("3 files were not backed up.")) << strLog;
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
    for (const std::string& strPath : deviceNamed)
        ::DeleteFileW(LongForm(strPath).c_str());
}
