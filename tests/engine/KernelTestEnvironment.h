#pragma once
// A kernel environment of its own for each test: settings, log and temporary files in a scratch
// folder, channel objects under a prefix of their own, and the stored password in a registry key
// that the test removes again.

#include "engine/BackupKernel.h"
#include "tests/support/TempFolder.h"

#include <windows.h>

#include <string>

class CKernelTestEnvironment
{
public:
    explicit CKernelTestEnvironment(const char* pszTag) : m_folder(pszTag)
    {
        static int s_nCount = 0;
        const std::string strId = std::string(pszTag) + "_" + std::to_string(::GetCurrentProcessId()) + "_" +
                                  std::to_string(++s_nCount);
        m_environment.strDataFile = m_folder.Path("backup.vkd");
        m_environment.strLogFile = m_folder.Path("backup.log");
        m_environment.strTempFolder = m_folder.Path();
        m_environment.strChannelPrefix = "VaultkeepTest_Kernel_" + strId + "_";
        m_environment.passwordValue =
            RegValueInfo(HKEY_CURRENT_USER, ("SOFTWARE\\Halvorix\\VaultkeepTest\\" + strId).c_str(), "pwd");
    }
    ~CKernelTestEnvironment() { m_environment.passwordValue.DeleteKey(); }

    CKernelTestEnvironment(const CKernelTestEnvironment&) = delete;
    CKernelTestEnvironment& operator=(const CKernelTestEnvironment&) = delete;

    const KernelEnvironment& Get() const { return m_environment; }
    const CTestTempFolder& Folder() const { return m_folder; }

private:
    CTestTempFolder m_folder;
    KernelEnvironment m_environment;
};
