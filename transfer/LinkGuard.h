#pragma once
// CLinkGuard: finds a link (a symbolic link, a junction, a server's "l" entry) on the way from the
// destination folder down to a path that is about to be written, made or deleted. Whatever a
// link below the destination folder leads to is not the set's copy: writing or deleting through
// it would reach the user's files anywhere. The destination folder itself may be a link that the
// user chose; only what lies below it counts.
//
// A local or network folder is asked where each path really leads (the system resolves every
// link on the way, also the Linux links under wine that show no reparse attribute); a server's
// folders are listed, each once per connection, and a link is an entry of type link.

#include "transfer/TransferEngineInterface.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// The log's line for a path that was not written or deleted (pszWhat) because strLink, on its
// way or the path itself, is a link below the destination folder.
std::string DescribeLinkRefusal(const std::string& strPath, const char* pszWhat, const std::string& strLink,
                                const std::string& strFolder);

class CLinkGuard
{
public:
    // Forgets all it learnt: a new connection to the destination of info.
    void Reset(const HostInfo& info);
    // The first link on the way from the destination folder to strPath, strPath itself included,
    // as a path of the destination; empty when there is none, or the path is not below the
    // destination folder. The server's listings go through impl.
    std::string FindLink(ITransferEngine& impl, const std::string& strPath);

private:
    std::string FindLocalLink(size_t nSteps);
    std::string FindListedLink(ITransferEngine& impl, size_t nSteps);
    // The step's path: the destination folder and the first nSteps names below it.
    std::string StepPath(size_t nSteps) const;

    HostInfo m_info;
    std::string m_strFolder;    // the destination folder with its closing separator
    // Where a server's relative paths start (its login folder), for a destination folder left
    // empty; asked of the server when first needed.
    std::string m_strHome;
    bool m_bHomeAsked = false;
    std::vector<std::string> m_steps;   // names below the destination folder of the path asked
    // Local: where the destination folder really is, once it exists, and the folders below it
    // already found to be no link (lower case).
    std::wstring m_strFinalFolder;
    std::set<std::wstring> m_plainFolders;
    // Servers: the links of each folder listed so far.
    std::map<std::string, std::set<std::string>> m_listedLinks;
};
