#pragma once
// A file beside the settings file while a backup runs. The backup removes it when it ends,
// whatever its outcome; one found when the engine starts tells that the engine itself ended
// during a backup (killed, crashed, the machine went off), so that the user learns that the
// backup was cut off and the set's records are checked again.

#include <string>

// What the log and the status say after such a start.
const char* const kBackupCutOffText = "The backup was cut off: the engine ended while it ran.";

class CBackupRunMark
{
public:
    explicit CBackupRunMark(const std::string& strSettingsFile);
    ~CBackupRunMark();
    CBackupRunMark(const CBackupRunMark&) = delete;
    CBackupRunMark& operator=(const CBackupRunMark&) = delete;

    static std::string GetPath(const std::string& strSettingsFile) { return strSettingsFile + ".run"; }
    // Whether a mark was left behind by a backup that never ended; it is removed.
    static bool TakeLeftOver(const std::string& strSettingsFile);

private:
    std::string m_strPath;
};
