#pragma once
// The per-file results of a backup or restore action: local path to the state its file ended
// in, filled by the children that handle single files and read by the owner afterwards.

#include "engine/ActionStatus.h"

#include <map>
#include <string>

typedef std::map<std::string, ActionStateID> FileStateMap;
