#pragma once
// The partial files of FTP and SFTP uploads that were cut (by a stop, or by a connection lost for
// good), kept for the whole program by server: the session that left them may end before it can
// remove them, and the next login to the same server, by whichever session, removes them wherever
// they lie, not only once an upload comes into their folder.

#include <string>
#include <vector>

class CAbandonedPartials
{
public:
    // Adds the paths for the server (user, host, port and protocol in one text); a path that is
    // already kept is not added twice. Nothing escapes: a list that cannot grow forgets them.
    static void Keep(const std::string& strServer, const std::vector<std::string>& partials) noexcept;
    // The paths kept for the server, which are no longer kept.
    static std::vector<std::string> Take(const std::string& strServer);
};
