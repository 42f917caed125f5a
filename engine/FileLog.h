#pragma once
// The engine's log: every log call becomes one line of "backup.log", which the GUI's log viewer
// reads while the engine writes it. A line, with byte positions:
//
//     0  "hh:mm:ss"     local time of the write
//     8  " k c 0 "      kind digit (LoggerEventID), category digit (0-9), indent (always 0)
//    15  '"'            then the text as given, up to the last quote of the line
//        " (yyyy-mm-dd)"  headlines (category 1) only: the local date of the write
//        '"' CR LF
//
// Line breaks at the end of a text are dropped and line breaks inside it become blanks, so a
// text from outside (a server reply, a file or key name) can never start a line of its own.
// Quotes inside the text are written as they are. Besides log lines the file holds end markers,
// "> " CR LF, which close the lines of one operation.

#include "engine/EngineClock.h"
#include "foundation/FileStream.h"
#include "foundation/Log.h"

#include <string>
#include <windows.h>

// "%02d:%02d:%02d" and "%04d-%02d-%02d"; the e-mail report shows times in the same forms.
std::string FormatLogTime(const SYSTEMTIME& st);
std::string FormatLogDate(const SYSTEMTIME& st);

// Opens the log file for one operation: anew (with a fresh creation time, by which the viewer
// recognises a new log) or, with bAppend, at the end of the present one. Readers may open it at
// any time; they must allow writing (FILE_SHARE_WRITE) since the engine keeps it open to write.
ErrorID OpenLogFile(CFileStream& file, const std::string& strPath, bool bAppend);

class CFileLog : public ILog
{
public:
    // The stream is not owned; it may be bound later. Nothing is written here or on destruction.
    explicit CFileLog(ISerialStream64Out* pStream = nullptr, const IEngineClock& clock = GetEngineClock())
        : m_pStream(pStream), m_clock(clock)
    {
    }
    virtual ~CFileLog() {}

    void Bind(ISerialStream64Out* pStream) { m_pStream = pStream; }

    // LOG_SEPARATOR_LINE writes a step line of 52 "=", LOG_SEPARATOR_END then the end marker.
    void Separator(int nFlags) override;
    // One whole line in one write, so that a reader never meets half a line but at the very end
    // of the file. A line that cannot be written is lost without notice.
    void Write(int nKind, int nCategory, const char* pszText) override;

    // The line for the present local time; false, with nothing to write, for an empty text.
    bool FormatLine(int nKind, int nCategory, const char* pszText, std::string& strLine);
    // The same at a given local time.
    static bool FormatLine(const SYSTEMTIME& stNow, int nKind, int nCategory, const char* pszText,
                           std::string& strLine);

private:
    ISerialStream64Out* m_pStream;
    const IEngineClock& m_clock;   // one reading of the local time per line
};
