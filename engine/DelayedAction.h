#pragma once
// An operation prepared now and run later on a worker thread. Its owner deletes it after running
// it, or without running it when a newer one replaces it.

#include "foundation/ErrorID.h"

class ILog;

class IDelayedAction
{
public:
    virtual ErrorID Execute(ILog* pLog) = 0;
    virtual ~IDelayedAction() {}
};
