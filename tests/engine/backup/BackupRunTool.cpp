// Runs one backup through the backup manager for the destination tests, keeping the record of
// backed-up files in a settings file between runs, and decrypts stored ".enc" files.
//   BackupRunTool backup state=FILE folder=DEST source=PATH... [options=N] [protocol=N] [port=N]
//                 [user=U] [password=P] [template=T] [keep=N] [knownhosts=FILE]
//   BackupRunTool decrypt SOURCE TARGET PASSWORD
// Prints every log line, then "result 0x........".
#include <winsock2.h>

#include "engine/BackupItem.h"
#include "engine/BackupManager.h"
#include "engine/FileCipher.h"
#include "transfer/CertificateTrust.h"
#include "transfer/SftpKnownHosts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Encryption password of every test set.
const char TEST_PASSWORD[] = "Secret-1";

class CPrintingLog : public ILog
{
public:
    void Separator(int) override {}
    void Write(int nKind, int nCategory, const char* pszText) override
    {
        std::printf("%d %d %s\n", nKind, nCategory, pszText);
        std::fflush(stdout);
    }
};

int Backup(int argc, char** argv)
{
    CBackupItem item;
    std::string strState, strTemplate;
    std::vector<std::string> sources;
    int32_t nOptions = 0, nKeep = 7;
    HostInfo host;
    host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    host.strHost = "127.0.0.1";
    for (int i = 2; i < argc; ++i)
    {
        const char* pszEqual = std::strchr(argv[i], '=');
        if (pszEqual == nullptr)
            return 2;
        const std::string strKey(argv[i], (size_t)(pszEqual - argv[i])), strValue(pszEqual + 1);
        if (strKey == "state")
            strState = strValue;
        else if (strKey == "folder")
            host.strFolder = strValue;
        else if (strKey == "source")
            sources.push_back(strValue);
        else if (strKey == "options")
            nOptions = (int32_t)std::strtol(strValue.c_str(), nullptr, 0);
        else if (strKey == "protocol")
            host.nProtocol = (HostInfo::ProtocolType)std::atoi(strValue.c_str());
        else if (strKey == "port")
            host.nPort = std::atoi(strValue.c_str());
        else if (strKey == "user")
            host.strUser = strValue;
        else if (strKey == "password")
            host.strPassword = strValue;
        else if (strKey == "template")
            strTemplate = strValue;
        else if (strKey == "keep")
            nKeep = std::atoi(strValue.c_str());
        else if (strKey == "knownhosts")
            CSftpKnownHosts::SetDefaultFile(strValue);
        else
            return 2;
    }
    if (::GetFileAttributesA(strState.c_str()) != INVALID_FILE_ATTRIBUTES &&
        LoadSettingsFile(strState, item) != ERR_OK)
        return 3;
    // The servers' certificates are made afresh by every test run.
    if (host.nProtocol == HostInfo::PROTOCOL_FTP_EXPLICIT_SSL || host.nProtocol == HostInfo::PROTOCOL_FTP_IMPLICIT_SSL)
        CCertificateTrust::Forget(host.strHost, (UINT)host.nPort);

    item.props.host = host;
    item.props.config.nOptions = nOptions;
    item.props.config.strPassword = TEST_PASSWORD;
    if (!strTemplate.empty())
        item.props.config.timeStamp.strTemplate = strTemplate;
    item.props.config.timeStamp.nKeep = nKeep;
    item.props.source.Clear();
    for (const std::string& strSource : sources)
        if (item.props.source.AddRoot(strSource, false) != ERR_OK)
            return 4;

    // The engine gives a set its identity before its first backup: the settings copy it leaves
    // at the destination proves the place the set's at the next run.
    if (item.strIdentity.empty())
        item.strIdentity = MakeSetIdentity();

    CPrintingLog log;
    CBasicProgressControl progress;
    CBackupFilter filter;
    CBackupManager manager;
    const ErrorID nResult = manager.RunBackup(&log, &progress, item, filter);
    if (SaveSettingsFile(strState, item) != ERR_OK)
        return 5;
    std::printf("result 0x%08lX\n", (unsigned long)nResult);
    return 0;
}

int Decrypt(char** argv)
{
    CFileStream target;
    if (target.Create(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr) != ERR_OK)
        return 3;
    FileCipherStage stage;
    return CipherFile(FILE_CIPHER_DECRYPT, argv[4], argv[2], target, &stage) == ERR_OK ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    if (argc >= 2 && std::strcmp(argv[1], "backup") == 0)
        return Backup(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "decrypt") == 0)
        return Decrypt(argv);
    return 2;
}
