#pragma once
// What all actions of one operation share: the connection to the destination, the progress
// control, the log and the stop flag. Owned by whoever runs the script; it outlives the script.

#include "foundation/CritSec.h"

#include <atomic>
#include <list>
#include <string>

class CTransferEngine;
class CBasicProgressControl;
class ILog;

struct CScriptContext
{
    // Null until the initialise action opens it and again after the uninitialise action closed
    // it. Changed only under engineLock, so that a stop from another thread never reaches an
    // engine that is being destroyed.
    CTransferEngine* pEngine = nullptr;
    // The engine, taken out under the lock (null when there is none); the caller owns it.
    CTransferEngine* TakeEngine();
    // Takes the engine out, closes and destroys it: a stopped or failed script can leave it open.
    void CloseEngine();
    CBasicProgressControl* pProgressControl = nullptr;
    ILog* pLog = nullptr;
    // Set by another thread; actions look at it between steps.
    std::atomic<bool> bStop{false};
    CCritSec engineLock;

    // The destination folder that every remote path of the operation must lie in, set by the
    // initialise action; an action refuses a path outside it (DestinationConfinement.h) and
    // counts the refusal, so that the operation ends with errors.
    void ConfineTo(const std::string& strFolder);
    // True while no destination is set, or when the path lies in its folder.
    bool IsInDestination(const std::string& strRemotePath) const;
    const std::string& GetDestinationFolder() const { return strDestinationFolder; }
    bool bConfined = false;
    std::string strDestinationFolder;
    std::atomic<int> nRefusedPaths{0};
    // Of those, the paths that the transfer engine refused for passing through a link below the
    // destination folder.
    std::atomic<int> nRefusedLinks{0};

    // Temporary files that hold the user's data on their way (archives, ".enc" files): each is
    // deleted when it is no longer needed and, whatever happened, when the script ends.
    void AddTemporaryFile(const std::string& strPath) { lstTemporaryFiles.push_back(strPath); }
    void DeleteTemporaryFiles();
    std::list<std::string> lstTemporaryFiles;
};
