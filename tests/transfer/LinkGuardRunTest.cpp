// What the link guard learns of a server's folders serves one run, from Create to the next: each
// folder on the way is listed the first time the run needs it, the run's own uploads and
// deletions keep that knowledge up to date without a new listing, a link that the run's listing
// shows is refused for every read, write and deletion, and a new run lists again. The server is
// scripted: folders with their entries, which its uploads and deletions change as a server's do.
#include "transfer/IncompleteListings.h"
#include "transfer/TransferEngine.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
const char LINK[] = "l";
const char FOLDER[] = "d";
const char FILE_ENTRY[] = "-";

// A server's folders: the entries (name and kind, "d", "-" or "l") of each folder by its path
// with the closing "/".
typedef std::map<std::string, std::map<std::string, std::string>> ServerFolders;

// A server that lists its folders, counts the listings of each, and makes and removes entries as
// its uploads and deletions do; every other call is recorded.
class ScriptedServer : public ITransferEngine
{
public:
    ScriptedServer(ServerFolders& folders, std::map<std::string, int>& listed, std::vector<std::string>& calls)
        : m_folders(folders), m_listed(listed), m_calls(calls)
    {
    }

    ErrorID Create(ILog*, const HostInfo&) override { return ERR_OK; }
    ErrorID Close() override { return ERR_OK; }
    ErrorID UploadFile(IProgressHandler*, const std::string&, const std::string& strPath) override
    {
        m_calls.push_back("upload " + strPath);
        if (bFailUploads)
            return ERR_CONNECTION_LOST;
        // Every missing folder on the way is made.
        for (size_t nSlash = strPath.find('/', 1); nSlash != std::string::npos; nSlash = strPath.find('/', nSlash + 1))
        {
            const std::string strFolder = strPath.substr(0, nSlash + 1);
            const size_t nParent = strFolder.find_last_of('/', strFolder.size() - 2);
            m_folders[strFolder.substr(0, nParent + 1)].emplace(strFolder.substr(nParent + 1, nSlash - nParent - 1),
                                                                FOLDER);
            m_folders[strFolder];
        }
        const size_t nSlash = strPath.find_last_of('/');
        m_folders[strPath.substr(0, nSlash + 1)][strPath.substr(nSlash + 1)] = FILE_ENTRY;
        return ERR_OK;
    }
    ErrorID DownloadFile(IProgressHandler*, const std::string&, const std::string& strPath) override
    {
        m_calls.push_back("read " + strPath);
        return ERR_OK;
    }
    ErrorID GetFileInfo(const std::string& strPath, CFTPListing::FileInfo&) override
    {
        m_calls.push_back("info " + strPath);
        return ERR_OK;
    }
    ErrorID DeleteFile(const std::string& strPath) override
    {
        m_calls.push_back("delete " + strPath);
        const size_t nSlash = strPath.find_last_of('/');
        m_folders[strPath.substr(0, nSlash + 1)].erase(strPath.substr(nSlash + 1));
        return ERR_OK;
    }
    ErrorID DeleteFolder(const std::string& strPath) override
    {
        m_calls.push_back("remove " + strPath);
        m_folders.erase(strPath);
        const size_t nSlash = strPath.find_last_of('/', strPath.size() - 2);
        m_folders[strPath.substr(0, nSlash + 1)].erase(strPath.substr(nSlash + 1, strPath.size() - nSlash - 2));
        return ERR_OK;
    }
    ErrorID GetList(const std::string& strPath, CFTPListing& listing) override
    {
        ++m_listed[strPath];
        auto itFolder = m_folders.find(strPath);
        if (itFolder == m_folders.end())
            return ERR_MISSING;
        std::string strText;
        for (const auto& entry : itFolder->second)
            strText += entry.second + "rwxr-xr-x   2 user user 4096 Jan 10 12:30 " + entry.first +
                       (entry.second == LINK ? " -> /home/user" : "") + "\r\n";
        return listing.Parse(strText.data(), strText.size());
    }
    ErrorID GetHomeFolder(std::string& strFolder) override
    {
        strFolder = "/";
        return ERR_OK;
    }

    bool bFailUploads = false;

private:
    ServerFolders& m_folders;
    std::map<std::string, int>& m_listed;
    std::vector<std::string>& m_calls;
};

// An FTP server: its listings may leave out names, so the guard may ask for hidden names and
// whether a folder can be entered. This one shows every name in its plain listing.
class ScriptedFtpServer : public ScriptedServer, public IIncompleteListings
{
public:
    using ScriptedServer::ScriptedServer;
    ErrorID GetListWithHidden(const std::string& strFolder, CFTPListing& listing) override
    {
        return GetList(strFolder, listing);
    }
    ErrorID CanEnterFolder(const std::string& strFolder, bool& bEntered) override
    {
        CFTPListing listing;
        bEntered = GetList(strFolder + "/", listing) == ERR_OK;
        return ERR_OK;
    }
};

class ScriptedFront : public CTransferEngine
{
public:
    ScriptedFront(HostInfo::ProtocolType nProtocol, ServerFolders& folders) : m_nProtocol(nProtocol), m_folders(folders)
    {
    }

    ErrorID Open() { return Create(nullptr, Destination()); }
    HostInfo Destination() const
    {
        HostInfo host;
        host.nProtocol = m_nProtocol;
        host.strHost = "127.0.0.1";
        host.strFolder = "/dest/";
        return host;
    }
    ScriptedServer* Server() const { return m_pServer; }

    std::map<std::string, int> listed;   // listings of each folder
    std::vector<std::string> calls;

protected:
    ITransferEngine* MakeImplementation(HostInfo::ProtocolType) override
    {
        m_pServer = m_nProtocol == HostInfo::PROTOCOL_SFTP ? new ScriptedServer(m_folders, listed, calls)
                                                           : new ScriptedFtpServer(m_folders, listed, calls);
        return m_pServer;
    }

private:
    HostInfo::ProtocolType m_nProtocol;
    ServerFolders& m_folders;
    ScriptedServer* m_pServer = nullptr;
};

ServerFolders ExistingSet()
{
    return {{"/", {{"dest", FOLDER}}},
            {"/dest/", {{"set", FOLDER}, {"sub", LINK}}},
            {"/dest/set/", {{"d", FOLDER}}},
            {"/dest/set/d/", {{"old.txt", FILE_ENTRY}}},
            // What the link leads to, as the server lists it through the link.
            {"/dest/sub/", {{"c.txt", FILE_ENTRY}}}};
}

const HostInfo::ProtocolType g_servers[] = {HostInfo::PROTOCOL_FTP, HostInfo::PROTOCOL_SFTP};

const char* Name(HostInfo::ProtocolType nProtocol)
{
    return nProtocol == HostInfo::PROTOCOL_SFTP ? "SFTP" : "FTP";
}

std::string Numbered(const char* pszFolder, int n)
{
    return std::string(pszFolder) + "f" + std::to_string(n) + ".txt";
}
}   // namespace

// A backup of many files into one folder, then their verification, restore and clean-up in the
// same run: each folder on the way is listed once, and the files the run stored are there to read
// and delete without another listing.
TEST(LinkGuardRun, ARunStoringManyFilesIntoOneFolderListsThatFolderOnce)
{
    for (HostInfo::ProtocolType nProtocol : g_servers)
    {
        SCOPED_TRACE(Name(nProtocol));
        ServerFolders folders = ExistingSet();
        ScriptedFront front(nProtocol, folders);
        ASSERT_EQ(ERR_OK, front.Open());
        const int nFiles = 200;
        for (int n = 0; n < nFiles; ++n)
            ASSERT_EQ(ERR_OK, front.UploadFile(nullptr, "C:\\source\\x", Numbered("/dest/set/d/", n)));
        CFTPListing::FileInfo info;
        for (int n = 0; n < nFiles; ++n)
        {
            ASSERT_EQ(ERR_OK, front.GetFileInfo(Numbered("/dest/set/d/", n), info));
            ASSERT_EQ(ERR_OK, front.DownloadFile(nullptr, "C:\\restored\\x", Numbered("/dest/set/d/", n)));
            ASSERT_EQ(ERR_OK, front.DeleteFile(Numbered("/dest/set/d/", n)));
        }
        EXPECT_EQ((std::map<std::string, int>{{"/dest/", 1}, {"/dest/set/", 1}, {"/dest/set/d/", 1}}), front.listed);
        EXPECT_EQ(size_t(4 * nFiles), front.calls.size());
    }
}

// Folders that a run makes hold only what the run stored in them: later uploads, reads and
// deletions there need no listing of them, and the folder itself may be removed again.
TEST(LinkGuardRun, AFolderTheRunMadeIsUsedWithoutAListing)
{
    for (HostInfo::ProtocolType nProtocol : g_servers)
    {
        SCOPED_TRACE(Name(nProtocol));
        ServerFolders folders = ExistingSet();
        ScriptedFront front(nProtocol, folders);
        ASSERT_EQ(ERR_OK, front.Open());
        ASSERT_EQ(ERR_OK, front.UploadFile(nullptr, "C:\\source\\x", "/dest/set/new/deeper/a.txt"));
        ASSERT_EQ(ERR_OK, front.UploadFile(nullptr, "C:\\source\\x", "/dest/set/new/deeper/b.txt"));
        ASSERT_EQ(ERR_OK, front.UploadFile(nullptr, "C:\\source\\x", "/dest/set/new/c.txt"));
        CFTPListing::FileInfo info;
        EXPECT_EQ(ERR_OK, front.GetFileInfo("/dest/set/new/deeper/a.txt", info));
        EXPECT_EQ(ERR_OK, front.DownloadFile(nullptr, "C:\\restored\\x", "/dest/set/new/deeper/b.txt"));
        EXPECT_EQ(ERR_OK, front.DeleteFile("/dest/set/new/deeper/a.txt"));
        EXPECT_EQ(ERR_OK, front.DeleteFile("/dest/set/new/deeper/b.txt"));
        EXPECT_EQ(ERR_OK, front.DeleteFolder("/dest/set/new/deeper/"));
        EXPECT_EQ(ERR_OK, front.DeleteFile("/dest/set/new/c.txt"));
        EXPECT_EQ(ERR_OK, front.DeleteFolder("/dest/set/new/"));
        EXPECT_EQ((std::map<std::string, int>{{"/dest/", 1}, {"/dest/set/", 1}}), front.listed);
        EXPECT_EQ(10u, front.calls.size());
        EXPECT_EQ(0u, folders.count("/dest/set/new/"));
    }
}

// A link that the run's first listing of its folder shows is refused for a read, a write and a
// deletion at any later point of the run, also after the run used that folder for other paths.
TEST(LinkGuardRun, ALinkPresentWhenTheRunStartsIsRefusedThroughoutTheRun)
{
    for (HostInfo::ProtocolType nProtocol : g_servers)
    {
        SCOPED_TRACE(Name(nProtocol));
        ServerFolders folders = ExistingSet();
        ScriptedFront front(nProtocol, folders);
        ASSERT_EQ(ERR_OK, front.Open());
        ASSERT_EQ(ERR_OK, front.UploadFile(nullptr, "C:\\source\\x", "/dest/a.txt"));
        ASSERT_EQ(ERR_OK, front.UploadFile(nullptr, "C:\\source\\x", "/dest/set/d/b.txt"));
        front.calls.clear();
        CFTPListing::FileInfo info;
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, front.UploadFile(nullptr, "C:\\source\\x", "/dest/sub/c.txt"));
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, front.UploadFile(nullptr, "C:\\source\\x", "/dest/sub/new/e.txt"));
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, front.DownloadFile(nullptr, "C:\\restored\\x", "/dest/sub/c.txt"));
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, front.GetFileInfo("/dest/sub/c.txt", info));
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, front.DeleteFile("/dest/sub/c.txt"));
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, front.DeleteFolder("/dest/sub/"));
        EXPECT_EQ(std::vector<std::string>(), front.calls);
        EXPECT_EQ(1, front.listed["/dest/"]);
    }
}

// A folder replaced by a link after a run used it: the next run lists again and refuses it.
TEST(LinkGuardRun, ANewRunSeesALinkThatAppearedSinceTheLastOne)
{
    for (HostInfo::ProtocolType nProtocol : g_servers)
    {
        SCOPED_TRACE(Name(nProtocol));
        ServerFolders folders = ExistingSet();
        ScriptedFront front(nProtocol, folders);
        ASSERT_EQ(ERR_OK, front.Open());
        ASSERT_EQ(ERR_OK, front.UploadFile(nullptr, "C:\\source\\x", "/dest/set/d/a.txt"));
        front.Close();
        folders["/dest/set/"]["d"] = LINK;

        ASSERT_EQ(ERR_OK, front.Open());
        front.calls.clear();
        CFTPListing::FileInfo info;
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, front.UploadFile(nullptr, "C:\\source\\x", "/dest/set/d/a.txt"));
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, front.DownloadFile(nullptr, "C:\\restored\\x", "/dest/set/d/a.txt"));
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, front.GetFileInfo("/dest/set/d/a.txt", info));
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, front.DeleteFile("/dest/set/d/a.txt"));
        EXPECT_EQ(std::vector<std::string>(), front.calls);
        EXPECT_EQ(2, front.listed["/dest/set/"]);
    }
}

// An upload that failed may have made folders or left files on its way, which the run does not
// know: the folders there are listed again when next needed.
TEST(LinkGuardRun, AFailedUploadHasItsWayListedAgain)
{
    for (HostInfo::ProtocolType nProtocol : g_servers)
    {
        SCOPED_TRACE(Name(nProtocol));
        ServerFolders folders = ExistingSet();
        ScriptedFront front(nProtocol, folders);
        ASSERT_EQ(ERR_OK, front.Open());
        front.Server()->bFailUploads = true;
        EXPECT_NE(ERR_OK, front.UploadFile(nullptr, "C:\\source\\x", "/dest/set/d/a.txt"));
        front.Server()->bFailUploads = false;
        // Meanwhile the folder became a link.
        folders["/dest/set/"]["d"] = LINK;
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, front.UploadFile(nullptr, "C:\\source\\x", "/dest/set/d/a.txt"));
        EXPECT_EQ(2, front.listed["/dest/set/"]);
    }
}
