#pragma once
// The kinds of destination the Where page offers, with their texts for a backup and a restore.

#include "foundation/HostInfo.h"

#include <string>

struct DestinationInfo
{
    std::string strBackupText;
    std::string strRestoreText;
    int nKind;   // HostInfo::ProtocolType
};

const int kDestinationCount = 3;
extern const DestinationInfo DestinationTable[kDestinationCount];
