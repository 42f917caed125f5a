// The link guard over a server's listings that hold a line forged by a file name with a line break:
// a name listed twice as different kinds is neither passed through nor touched, whichever of the
// two lines comes first, and the log names it.
#include "transfer/TransferEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{

const char LINK_SUB[] = "lrwxrwxrwx   1 user user  10 Jan 10 12:30 sub -> /home/user\r\n";
const char FOLDER_SUB[] = "drwxr-xr-x   2 user user 4096 Jan 10 12:30 sub\r\n";
const char FILE_SUB[] = "-rw-r--r--   1 user user  100 Jan 10 12:30 sub\r\n";
const char FILE_A[] = "-rw-r--r--   1 user user    5 Jan 10 12:30 a.txt\r\n";
const char LINK_A[] = "lrwxrwxrwx   1 user user   10 Jan 10 12:30 a.txt -> /etc/passwd\r\n";
const char FOLDER_A[] = "drwxr-xr-x   2 user user 4096 Jan 10 12:30 a.txt\r\n";

// A server whose folders list as the given replies; every other call is recorded and succeeds.
class ListingServer : public ITransferEngine
{
public:
    ListingServer(const std::map<std::string, std::string>& replies, std::vector<std::string>& calls)
        : m_replies(replies), m_calls(calls)
    {
    }

    ErrorID Create(ILog*, const HostInfo&) override { return ERR_OK; }
    ErrorID Close() override { return ERR_OK; }
    ErrorID UploadFile(IProgressHandler*, const std::string&, const std::string& r) override
    {
        return Add("upload " + r);
    }
    ErrorID DownloadFile(IProgressHandler*, const std::string&, const std::string& r) override
    {
        return Add("download " + r);
    }
    ErrorID GetFileInfo(const std::string& r, CFTPListing::FileInfo&) override { return Add("info " + r); }
    ErrorID DeleteFile(const std::string& r) override { return Add("delete " + r); }
    ErrorID DeleteFolder(const std::string& r) override { return Add("remove " + r); }
    ErrorID GetList(const std::string& r, CFTPListing& listing) override
    {
        auto itReply = m_replies.find(r);
        if (itReply == m_replies.end())
            return ERR_MISSING;
        return listing.Parse(itReply->second.data(), itReply->second.size());
    }
    ErrorID GetHomeFolder(std::string& f) override
    {
        f = "/";
        return ERR_OK;
    }

private:
    ErrorID Add(const std::string& strCall)
    {
        m_calls.push_back(strCall);
        return ERR_OK;
    }
    std::map<std::string, std::string> m_replies;
    std::vector<std::string>& m_calls;
};

class ListingFront : public CTransferEngine
{
public:
    ListingFront(const std::map<std::string, std::string>& replies, std::vector<std::string>& calls)
        : m_replies(replies), m_calls(calls)
    {
    }

protected:
    ITransferEngine* MakeImplementation(HostInfo::ProtocolType) override
    {
        return new ListingServer(m_replies, m_calls);
    }

private:
    std::map<std::string, std::string> m_replies;
    std::vector<std::string>& m_calls;
};

class ErrorLines : public ILog
{
public:
    void Separator(int) override {}
    void Write(int nKind, int, const char* pszText) override { lines.push_back(std::to_string(nKind) + " " + pszText); }
    std::string All() const
    {
        std::string strAll;
        for (const std::string& line : lines)
            strAll += line + "\n";
        return strAll;
    }
    std::vector<std::string> lines;
};

HostInfo Server()
{
    HostInfo host;
    host.nProtocol = HostInfo::PROTOCOL_FTP;
    host.strHost = "127.0.0.1";
    host.strFolder = "/dest/";
    return host;
}

enum Operation
{
    READ,
    DELETE_FILE,
    REMOVE_FOLDER,
    WRITE
};

ErrorID RunOperation(CTransferEngine& front, Operation op, const std::string& strPath)
{
    switch (op)
    {
    case READ: return front.DownloadFile(nullptr, "C:\\restored\\x", strPath);
    case DELETE_FILE: return front.DeleteFile(strPath);
    case REMOVE_FOLDER: return front.DeleteFolder(strPath);
    default: return front.UploadFile(nullptr, "C:\\source\\x", strPath);
    }
}

const char* Name(Operation op)
{
    return op == READ ? "read" : op == DELETE_FILE ? "delete" : op == REMOVE_FOLDER ? "remove folder" : "write";
}

}   // namespace

// Each case: the listing of /dest/ (and of /dest/d/), one operation on a path through or at the
// name listed twice, where a link leads to the user's folder that the server lists as well;
// nothing reaches the server, the result is the link refusal, and the log names the name as listed
// more than once.
TEST(ForgedListing, ANameListedTwiceAsDifferentKindsIsNeitherPassedNorTouched)
{
    struct Case
    {
        const char* pszWhat;
        std::string strTop;   // the listing of /dest/
        std::string strSub;   // the listing of /dest/d/
        Operation op;
        const char* pszPath;
        const char* pszNamed;   // the name the log gives
    };
    const std::string D = "drwxr-xr-x   2 user user 4096 Jan 10 12:30 d\r\n";
    const Case cases[] = {
        {"forged folder after the link", std::string(LINK_SUB) + FOLDER_SUB, "", DELETE_FILE, "/dest/sub/a.txt",
         "/dest/sub"},
        {"forged folder before the link", std::string(FOLDER_SUB) + LINK_SUB, "", DELETE_FILE, "/dest/sub/a.txt",
         "/dest/sub"},
        {"a read through it", std::string(LINK_SUB) + FOLDER_SUB, "", READ, "/dest/sub/a.txt", "/dest/sub"},
        {"a write into it", std::string(LINK_SUB) + FOLDER_SUB, "", WRITE, "/dest/sub/new.txt", "/dest/sub"},
        {"its removal", std::string(LINK_SUB) + FOLDER_SUB, "", REMOVE_FOLDER, "/dest/sub/", "/dest/sub"},
        {"a file line and a folder line", std::string(FILE_SUB) + FOLDER_SUB, "", DELETE_FILE, "/dest/sub/a.txt",
         "/dest/sub"},
        {"a deeper folder's listing", D, std::string(LINK_SUB) + FOLDER_SUB, DELETE_FILE, "/dest/d/sub/a.txt",
         "/dest/d/sub"},
        {"a file line, then a link line", D, std::string(FILE_A) + LINK_A, READ, "/dest/d/a.txt", "/dest/d/a.txt"},
        {"a link line, then a file line", D, std::string(LINK_A) + FILE_A, DELETE_FILE, "/dest/d/a.txt",
         "/dest/d/a.txt"},
        {"a file listed as a folder too", D, std::string(FOLDER_A) + FILE_A, DELETE_FILE, "/dest/d/a.txt",
         "/dest/d/a.txt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        std::map<std::string, std::string> replies = {{"/", "drwxr-xr-x   2 user user 4096 Jan 10 12:30 dest\r\n"},
                                                      {"/dest/", c.strTop}};
        if (!c.strSub.empty())
            replies["/dest/d/"] = c.strSub;
        // What the link leads to: the user's folder, which the server lists through it.
        replies["/dest/sub/"] = replies["/dest/d/sub/"] = FILE_A;
        std::vector<std::string> calls;
        ErrorLines log;
        ListingFront front(replies, calls);
        ASSERT_EQ(ERR_OK, front.Create(&log, Server()));
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, RunOperation(front, c.op, c.pszPath)) << Name(c.op);
        EXPECT_EQ(std::vector<std::string>(), calls) << Name(c.op);
        EXPECT_EQ(1u, log.lines.size()) << log.All();
        const std::string strLine = log.lines.empty() ? std::string() : log.lines[0];
        EXPECT_NE(std::string::npos, strLine.find("'" + std::string(c.pszNamed) + "'")) << strLine;
        EXPECT_NE(std::string::npos, strLine.find(" more than once as different kinds")) << strLine;
    }
}

// The same name twice as the same kind (a server that repeats a line) is that kind: nothing
// forged can hide a link there.
TEST(ForgedListing, ANameListedTwiceAsTheSameKindIsThatKind)
{
    const std::map<std::string, std::string> replies = {
        {"/", "drwxr-xr-x   2 user user 4096 Jan 10 12:30 dest\r\n"},
        {"/dest/", std::string(FOLDER_SUB) + FOLDER_SUB},
        {"/dest/sub/", std::string(FILE_A) + FILE_A},
    };
    std::vector<std::string> calls;
    ErrorLines log;
    ListingFront front(replies, calls);
    ASSERT_EQ(ERR_OK, front.Create(&log, Server()));
    EXPECT_EQ(ERR_OK, front.DownloadFile(nullptr, "C:\\restored\\x", "/dest/sub/a.txt"));
    EXPECT_EQ(ERR_OK, front.DeleteFile("/dest/sub/a.txt"));
    EXPECT_EQ((std::vector<std::string>{"download /dest/sub/a.txt", "delete /dest/sub/a.txt"}), calls);
    EXPECT_EQ("", log.All());
}
