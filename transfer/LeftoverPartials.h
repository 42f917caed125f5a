#pragma once
// The partial files that uploads leave on a server or in a folder when they are cut before the
// file is renamed into place: "<name>.<id>.vkpart" beside the target over FTP and into a local or
// network folder, ".<name>.<id>.part" beside the target over SFTP. The id of each attempt,
// "<tag>-<tick>-<count>", begins with this program's own tag (CAbandonedPartials::OwnerTag): the
// next connection that writes into their folder removes the partials that carry it, and nothing
// else. A user's file that merely ends like one, or another computer's upload into the folder,
// is never ours to remove.

#include "foundation/HostInfo.h"

#include <string>

// A new id for one attempt's partial name, unique across this program's attempts and runs.
std::string NewPartialAttemptId();
// "<target>.<id>.vkpart": the partial name of an attempt to write strTarget, cut to fit a name.
std::string PartialNameFor(const std::string& strTarget);
// Whether a name in a remote folder has the form of a partial upload on such a destination, made
// by any program of ours (with any tag).
bool IsLeftoverPartialName(HostInfo::ProtocolType nProtocol, const std::string& strName);
// Whether it has that form and carries this program's tag: a partial that an attempt of ours made.
bool IsOwnLeftoverPartialName(HostInfo::ProtocolType nProtocol, const std::string& strName);
