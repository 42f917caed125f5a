#pragma once
// IIncompleteListings: a destination whose listing of a folder may leave out names that are
// there. An FTP server lists a folder that its account may pass through but not read as an empty
// folder, with a success reply, and most servers hide names that begin with a dot unless asked
// for them. Whoever judges a path by its folder's listing asks these before it takes a name that
// the listing does not show for one that is not there.

#include "foundation/ErrorID.h"
#include "transfer/FTPListing.h"

#include <string>

class IIncompleteListings
{
public:
    virtual ~IIncompleteListings() {}
    // The folder's listing with the names that a plain listing hides.
    virtual ErrorID GetListWithHidden(const std::string& strFolder, CFTPListing& listing) = 0;
    // Whether the folder can be entered, through any link on its way: also a folder that no
    // listing shows. A refusal is an answer (false); only a failure to ask is an error.
    virtual ErrorID CanEnterFolder(const std::string& strFolder, bool& bEntered) = 0;
};
