#pragma once
// Why an engine operation failed. The engine's status says only that it failed; the reason is in
// the error lines it writes to its log. The log's end is marked before the operation starts, and
// the last error written after the mark gives the reason.

#include <windows.h>

#include <string>
#include <vector>

class CLoggedFailure
{
public:
    explicit CLoggedFailure(const std::string& strLogPath) : m_strLogPath(strLogPath) {}

    // Notes where the log ends now.
    void Mark();
    // Notes an earlier end of the log, in bytes from its start.
    void MarkAt(LONGLONG nOffset) { m_nMark = nOffset; }
    // The reason of the last error logged since the mark (the text after its "Reason: ", or the
    // whole line when it names none); empty when none was logged or the log cannot be read.
    std::string ReadReason() const;
    // The first reason that an error names (its text after "Reason: ") among the lines logged
    // since the mark and after the last line that reads strOpening (an operation's first line,
    // which stays the same when the engine starts a new log for the operation): the cause, where
    // the errors that follow it (the files that could not be restored after it) name none. Empty
    // when no error names one.
    std::string ReadFirstNamedReason(const std::string& strOpening) const;

private:
    // The lines logged after the mark; a log emptied meanwhile is read from its start.
    std::string ReadSinceMark() const;
    struct LoggedLine
    {
        bool bError;
        std::string strText;
    };
    // The log lines logged since the mark, oldest first.
    std::vector<LoggedLine> ReadLinesSinceMark() const;

    std::string m_strLogPath;
    LONGLONG m_nMark = 0;
};
