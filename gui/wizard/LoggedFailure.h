#pragma once
// Why an engine operation failed. The engine's status says only that it failed; the reason is in
// the error lines it writes to its log. The log's end is marked before the operation starts, and
// the last error written after the mark gives the reason.

#include <windows.h>

#include <string>

class CLoggedFailure
{
public:
    explicit CLoggedFailure(const std::string& strLogPath) : m_strLogPath(strLogPath) {}

    // Notes where the log ends now.
    void Mark();
    // The reason of the last error logged since the mark (the text after its "Reason: ", or the
    // whole line when it names none); empty when none was logged or the log cannot be read.
    std::string ReadReason() const;

private:
    // The lines logged after the mark; a log emptied meanwhile is read from its start.
    std::string ReadSinceMark() const;

    std::string m_strLogPath;
    LONGLONG m_nMark = 0;
};
