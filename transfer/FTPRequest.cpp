/*
 * Turns a command kind and its parameter into one line ending in CR LF, held in the inherited
 * buffer. Create drops the old content and the valid flag first and sets the flag only after the
 * append, so a refused call leaves no earlier command behind to be sent.
 */
#include "transfer/FTPRequest.h"
#include "foundation/Tracer.h"

#include <string>

namespace
{
// The command word of each kind; kinds with a parameter carry a blank and the parameter.
struct CommandText
{
    const char* word;
    bool param;           // a parameter is always sent
    bool optionalParam;   // sent only when given (LIST)
};

// Indexed by RequestType: the rows must keep the order of that enumeration.
const CommandText g_commands[] = {
    {"USER", true, false}, {"PASS", true, false}, {"PASV", false, false}, {"PORT", true, false},
    {"LIST", false, true}, {"STOR", true, false}, {"RETR", true, false}, {"QUIT", false, false},
    {"PWD", false, false}, {"CWD", true, false}, {"MDTM", true, false}, {"MKD", true, false},
    {"RMD", true, false}, {"DELE", true, false}, {"PROT", true, false}, {"AUTH", true, false},
    {"SIZE", true, false}, {"TYPE", true, false}, {"PBSZ", true, false}, {"RNFR", true, false},
    {"RNTO", true, false},
};
}

ErrorID CFTPRequest::Create(RequestType nType, LPCTSTR szParam)
{
    TRACED_OPERATION("void CFTPRequest::Create(RequestType type, LPCTSTR szParam)");
    type = nType;
    m_bValid = false;
    Release();
    // The cast turns a negative kind into a large number, so one comparison covers both ends.
    if ((unsigned)nType >= sizeof(g_commands) / sizeof(g_commands[0]))
        return ERR_INVALID_ARG;
    const CommandText& command = g_commands[nType];
    std::string line = command.word;
    if (command.param || (command.optionalParam && szParam))
    {
        std::string param = szParam ? szParam : "";
        if (param.find_first_of("\r\n") != std::string::npos)
            return ERR_INVALID_ARG;
        line += ' ';
        line += param;
    }
    line += "\r\n";
    // The size includes CR LF, so "CWD " leaves 1017 characters for its parameter.
    if (line.size() > MaxLine)
        return ERR_INVALID_ARG;
    Append(line.data(), (uint32_t)line.size());
    m_bValid = true;
    return ERR_OK;
}

std::string CFTPRequest::GetText() const
{
    std::string strLine(GetData() ? GetData() : "", GetLength());
    while (!strLine.empty() && (strLine.back() == '\r' || strLine.back() == '\n'))
        strLine.pop_back();
    return strLine;
}
