#pragma once
// CLinkGuard: finds a link (a symbolic link, a junction, a server's "l" entry) on the way from the
// destination folder down to a path that is about to be read, written, made or deleted. Whatever
// a link below the destination folder leads to is not the set's copy: reading, writing or
// deleting through it would reach the user's files anywhere. The destination folder itself may
// be a link that the user chose; only what lies below it counts.
//
// A local or network folder is asked where each path of a read or a deletion really leads (the
// system resolves every link on the way, also a Linux link to a file under wine, which shows no
// reparse attribute; a read's file once the read has it open, so that what is looked at is what is
// read); the folders of an upload are looked at for a reparse point first, which a
// link to a folder always shows; a server's folders are listed, and a link is an entry of type
// link. A server whose listings may leave out what is there (an FTP server lists a folder that its
// account cannot read as empty, and hides names that begin with a dot) is asked for the hidden
// names; a name that its folder's listing still does not show is never read or deleted (it counts
// as not there), and an upload makes a folder of such a name only when the listing proves that
// it is not there or the server cannot enter it.
//
// A server's folder is listed once per run (from Reset to the next): its listing, kept up to date
// with what the run itself makes, stores, renames and deletes there, serves every later path of
// the run. Listing it again for each file would buy nothing: a folder can be swapped for a link
// between a listing and the command that follows it however close the two are, and only someone
// who may write to the account can swap it, who can replace or delete the copies anyway. A new
// run looks again. A local or network folder's path is looked at for each operation, since one
// call to the system tells for the whole path and costs no listing. A folder that cannot be
// looked at proves nothing, and what lies below it is refused, except the destination folder that
// an upload is about to make; it is looked at again when a later path needs it.

#include "transfer/IncompleteListings.h"
#include "transfer/TransferEngineInterface.h"

#include <map>
#include <string>
#include <vector>

// The log's line for a path that was not read, written or deleted (pszWhat) because strLink, on
// its way or the path itself, is a link below the destination folder.
std::string DescribeLinkRefusal(const std::string& strPath, const char* pszWhat, const std::string& strLink,
                                const std::string& strFolder);
// The log's line for a path that was not read, written or deleted because strFolder, on its way,
// could not be looked at for links.
std::string DescribeUncheckedRefusal(const std::string& strPath, const char* pszWhat, const std::string& strFolder);

// The log's line for a path that was not read, written or deleted because strName, on its way or
// the path itself, is in its folder's listing more than once as different kinds.
std::string DescribeAmbiguousRefusal(const std::string& strPath, const char* pszWhat, const std::string& strName);

// The log's line for a path that was not read or deleted because strUnlisted, on its way or the
// path itself, is not in its folder's listing.
std::string DescribeUnlisted(const std::string& strPath, const char* pszWhat, const std::string& strUnlisted);

// True when the existing local file does not lead where its folder and name say (it is a link),
// or where it leads cannot be found out; false when it is missing.
bool IsLocalFileLinkedElsewhere(const std::string& strPath);

// What the guard found on the way to a path.
struct LinkCheck
{
    enum Verdict
    {
        Clear,       // no link on the way, or nothing there yet
        Link,        // strPath is a link below the destination folder
        Unchecked,   // strPath, below the destination folder, could not be looked at (nError says why)
        // The destination folder itself could not be looked at (nError says why): the
        // destination fails as a whole, and nothing below it is touched.
        Unreachable,
        // strPath, below the destination folder, is not in its folder's listing: for a read or a
        // deletion it is not there, whatever the server would do with the name.
        Unlisted,
        // strPath, below the destination folder, is in its folder's listing more than once as
        // different kinds: a name with a line break adds a line of its choice to a listing, so
        // which entry is true, and whether it is a link, is not known.
        Ambiguous,
    };
    Verdict verdict = Clear;
    std::string strPath;
    ErrorID nError = ERR_OK;
};

class CLinkGuard
{
public:
    // What the operation does with the path.
    enum PathUse
    {
        // An upload: it makes the folders on the way, and its file is only ever made new or
        // replaced by a rename, never written through (the implementation refuses a file that is
        // a link), so the file's own name is left to it.
        Write,
        // A deletion or a read: everything on the way, the path itself included.
        Touch,
    };

    // A new run, over a new connection to the destination of info: everything learnt is forgotten.
    void Reset(const HostInfo& info);
    // The first link on the way from the destination folder to strPath (a path of the
    // destination), or the folder that could not be looked at. Clear for a path that is not below
    // the destination folder. A server's listings go through impl.
    LinkCheck Check(ITransferEngine& impl, const std::string& strPath, PathUse use);
    // The names of the files in the server's folder strFolder as this run knows them, none when
    // the run's listing of its parent shows that it is not there; false when the run knows
    // neither.
    bool GetListedFiles(const std::string& strFolder, std::vector<std::string>& names);
    // The run stored a file at strPath (a path that Check passed): every folder on its way is
    // there, and one that the run's listing of its parent did not show was made by the upload and
    // holds nothing else.
    void NoteStored(const std::string& strPath);
    // The run deleted the file or folder at strPath: its folder no longer holds it.
    void NoteDeleted(const std::string& strPath);
    // An upload to strPath failed part-way: what it made or left on its way is not known, so the
    // folders there are listed again when next needed.
    void ForgetWayTo(const std::string& strPath);
    // The same for a read of a local or network folder's file that is already open (hFile, opened
    // by the path): where the open file really is tells whether a link lies on its way, and the
    // check is of the very file that is read, in one call to the system instead of opening it
    // once more.
    LinkCheck CheckOpenLocalFile(HANDLE hFile, const std::string& strPath);

private:
    // Where each of the first nSteps names really leads, asked of the system.
    LinkCheck CheckLocal(size_t nSteps);
    // Where the first nSteps names lead, told by strFinal, the place where the last of them really
    // is: a place other than their names say means a link on the way, the first such step named.
    LinkCheck CheckFinalPath(size_t nSteps, const std::wstring& strFinal);
    // Where the destination folder really is, asked once: false when it is not there yet (nothing
    // lies below it) or cannot be looked at (check says why).
    bool FindFinalFolder(LinkCheck& check);
    // Where the first nSteps names would lead with no link on the way.
    std::wstring ExpectedFinalPath(size_t nSteps) const;
    // The folders an upload passes: a link to a folder, and a junction, is a reparse point, also
    // a Linux link under wine, and a folder's attributes cost no trip to the file system's
    // server, where asking where it leads costs opening it (about a third of a small file's
    // copy). Only a folder that shows a reparse point is asked where it really leads.
    LinkCheck CheckLocalFolders(size_t nSteps);
    LinkCheck CheckListed(ITransferEngine& impl, size_t nSteps, PathUse use);
    // A name that the listing of strParent (the folder of step nStep) does not show: nType is its
    // type when the listing of hidden names shows it; otherwise what a read, a deletion or a write
    // may do with it. bProven: the listing shows every name of a folder that was read.
    LinkCheck CheckUnlisted(ITransferEngine& impl, IIncompleteListings& incomplete, const std::string& strParent,
                            size_t nStep, size_t nSteps, PathUse use, bool bProven, int& nType);
    // True when a listing of the destination folder's parent shows that the destination folder is
    // not there (nothing below it is either).
    bool IsDestinationFolderMissing(ITransferEngine& impl);
    // A server's folder as this run knows it.
    struct KnownFolder
    {
        std::map<std::string, int> entries;   // name and type
        // The entries are every name there: the listing was not empty (a folder that the account
        // cannot read lists as empty), or the run made the folder itself.
        bool bComplete = false;
    };
    typedef std::map<std::string, KnownFolder> KnownFolders;

    // The listing of a server's folder for this run (listed the first time the run needs it);
    // false with nError when the folder cannot be listed.
    bool GetListing(ITransferEngine& impl, const std::string& strFolder, const KnownFolder*& pKnown, ErrorID& nError);
    // The same with the names that a plain listing hides.
    bool GetHiddenListing(IIncompleteListings& incomplete, const std::string& strFolder, const KnownFolder*& pKnown,
                          ErrorID& nError);
    // The step's path: the destination folder and the first nSteps names below it.
    std::string StepPath(size_t nSteps) const;
    // The folder of step nSteps as a listing names it (with its closing separator).
    std::string StepFolder(size_t nSteps) const;
    // The destination folder's parent (with its closing separator) and its name; false when it has none.
    bool SplitDestinationFolder(std::string& strParent, std::string& strName) const;
    // Takes strPath's names below the destination folder into m_steps; false for a path of a
    // local folder, or one that is not below the destination folder of a server.
    bool TakeServerSteps(const std::string& strPath);

    HostInfo m_info;
    std::string m_strFolder;   // the destination folder with its closing separator
    // Where a server's relative paths start (its login folder), for a destination folder left
    // empty; asked of the server when first needed.
    std::string m_strHome;
    bool m_bHomeAsked = false;
    std::vector<std::string> m_steps;   // names below the destination folder of the path asked
    // Local: where the destination folder really is, once it exists. The destination folder is
    // the user's choice; only what lies below it is looked at for each operation.
    std::wstring m_strFinalFolder;
    // Servers: the folders listed in this run, by their path, with and without hidden names.
    KnownFolders m_listed;
    KnownFolders m_listedHidden;
};
