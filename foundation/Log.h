#pragma once
// ILog: where long operations write the lines of the operation log. Implementations supply
// Separator and Write; Log, LogError and LogFormat are built on Write here.

#include "foundation/ErrorID.h"

// The kind of a log line; also the kind digit of a line in the log file.
enum LoggerEventID
{
    LOGGER_INFO = 0,
    LOGGER_WARNING = 1,   // known to the file format and the viewer; nothing produces it
    LOGGER_ERROR = 2,
};

// What part of an operation a line belongs to (one digit in the log file).
enum LogCategory
{
    LOG_CATEGORY_HEADLINE = 1,          // start or end of a whole operation
    LOG_CATEGORY_STEP = 2,              // a step of an operation; also the separator line
    LOG_CATEGORY_ACTION = 3,            // status lines of script actions, commands, e-mail report
    LOG_CATEGORY_PROTOCOL = 4,          // lines of a transfer session
    LOG_CATEGORY_ERRORS_FOUND = 6,      // "%d errors found."
    LOG_CATEGORY_LOCALLY_MISSING = 7,   // "%d files are locally missing."
    LOG_CATEGORY_SUMMARY = 8,
    LOG_CATEGORY_MODIFIED = 9,          // "%d files modified or missing."
};

// Flags of ILog::Separator.
const int LOG_SEPARATOR_LINE = 1;
const int LOG_SEPARATOR_END = 2;

// Formatted lines longer than this are cut.
const int LOG_FORMAT_MAX = 1023;

class ILog
{
public:
    // An information line.
    virtual void Log(int nCategory, const char* pszText);
    // LOG_SEPARATOR_LINE and/or LOG_SEPARATOR_END.
    virtual void Separator(int nFlags) = 0;
    // An error line: the text, and " Reason: " with the code's text when the code is not 0.
    virtual void LogError(int nCategory, const char* pszText, ErrorID nCode);
    // printf-style; an error line when the code is not 0, an information line otherwise.
    virtual void LogFormat(int nCategory, ErrorID nCode, const char* pszFormat, ...)
        __attribute__((format(gnu_printf, 4, 5)));
    // One line of the given kind (a LoggerEventID) and category.
    virtual void Write(int nKind, int nCategory, const char* pszText) = 0;
};
