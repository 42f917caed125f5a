#pragma once
// The partial files of FTP and SFTP uploads that were cut (by a stop, or by a connection lost for
// good), kept by server for the whole program, and in the engine also for its next runs (in the
// user's registry): the session that left them may end before it can remove them, and so may the
// engine, and the next login to the same server, by whichever session of whichever run, removes
// them wherever they lie, not only once an upload comes into their folder. Only paths that an
// upload of ours named are ever kept, so only our own files are removed.

#include <string>
#include <vector>

class CAbandonedPartials
{
public:
    // Adds the paths for the server (user, host, port and protocol in one text); a path that is
    // already kept is not added twice. Nothing escapes: a list that cannot grow forgets them.
    static void Keep(const std::string& strServer, const std::vector<std::string>& partials) noexcept;
    // The paths kept for the server, by this run or an earlier one, which are no longer kept.
    static std::vector<std::string> Take(const std::string& strServer);
    // From now on they are also kept for the program's next runs, and those that earlier runs kept
    // are taken too: the engine's choice, the one program that makes backups. Any other program
    // (a test, a benchmark) keeps them for its own run alone.
    static void KeepForLaterRuns();
    // The key under HKEY_CURRENT_USER that keeps them for the next runs.
    static std::string StoredKeyPath();
    // The random tag that this program's partial names carry, in 16 hex digits: the engine's is
    // kept with its record for all its runs, so that a partial that a killed run left is still
    // known as its own; any other program takes one of its own for its run. A name without it
    // is never taken for ours: a user's file, or another computer's upload into the same folder.
    static std::string OwnerTag();
};
