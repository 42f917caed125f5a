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

    // Temporary files that hold the user's data on their way (archives, ".enc" files): each is
    // deleted when it is no longer needed and, whatever happened, when the script ends.
    void AddTemporaryFile(const std::string& strPath) { lstTemporaryFiles.push_back(strPath); }
    void DeleteTemporaryFiles();
    std::list<std::string> lstTemporaryFiles;
};
