#pragma once
// The time-stamp templates the wizard offers and the check of a template the user wrote.

#include <string>

// The periodicity of a template, also the index of its preset; -1: not a valid template.
enum TimeStampPeriod
{
    TSP_INVALID = -1,
    TSP_EVERY_MINUTE = 0,
    TSP_HOURLY = 1,
    TSP_DAILY = 2,
    TSP_MONTHLY = 3,
    TSP_YEARLY = 4,
};

const int kTimeStampPresetCount = 5;
// The template of a preset, by TimeStampPeriod.
const char* GetTimeStampPreset(int nPeriod);

// The periodicity of the template. A template with a character no folder name may hold, or one
// made of dots only, gives -1 and a bad tag of -1. A template whose tags leave a gap (a day
// without a month) gives -1 and the missing tag: 0 year, 1 month, 2 day, 3 hour.
int ValidateTimeStampFormat(const std::string& strFormat, int* pBadTag = nullptr);

// The message for a template ValidateTimeStampFormat refused with the bad tag.
std::string DescribeInvalidTimeStampFormat(int nBadTag);
