#pragma once
// The partial files that uploads leave on a server when their connection is cut before the
// file is renamed into place: "<name>.vkpart" over FTP, ".<name>.<process>-<tick>-<count>.part"
// beside the target over SFTP, and the copies into a local or network folder that were cut
// before they replaced their target, "vkc<hex>.tmp". Nothing else removes them, so the next
// connection that writes into their folder does.

#include "foundation/HostInfo.h"

#include <string>

// Whether a name in a remote folder is one of our own partial uploads on such a destination.
bool IsLeftoverPartialName(HostInfo::ProtocolType nProtocol, const std::string& strName);
