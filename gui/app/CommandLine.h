#pragma once
// The options of the user's program's command line: the table of names, the parser that turns
// the text into options with their values, and the splitting of a value into paths.
//
// An option is a name after "/", "\" or "-" (blanks may follow the introducer), matched in any
// letter case; its value is the text up to the next known option, with blanks and "=" trimmed.
// Text in double quotes is never taken for an option. A value holds paths separated by blanks;
// a path in double or single quotes stays whole.

#include <list>
#include <map>
#include <string>
#include <utility>

namespace CommandLineOption
{
enum Type : int
{
    Include = 1,
    Exclude = 2,
    Backup = 3,
    Stop = 4,
    Open = 5,
    Help = 7,
};
} // namespace CommandLineOption

// Lower-cases the name (by the C run-time's code page) and cuts blanks, "/", "\" and "-" from
// both ends.
void NormalizeOptionName(std::string& strName);

class CCommandLineOptions
{
public:
    // A name already in the table keeps its first id; the help line is added in any case.
    void AddOption(int nId, const std::string& strName, const std::string& strHelp);
    // The id of the name, or -1.
    int FindOption(const std::string& strName) const;
    // "/NAME - help" lines in the order of registration, without a line break at the end.
    std::string GetHelpText() const;

    std::map<std::string, int> m_mapNames;
    std::list<std::pair<std::string, std::string>> m_lstHelp;
};

class CCommandLineArgs
{
public:
    virtual ~CCommandLineArgs() {}

    // True when at least one known option was found. An option given twice keeps its first value.
    bool Parse(const char* pszCmdLine, const CCommandLineOptions& options);
    bool GetOption(int nId, std::string& strValue) const;
    bool HasOption(int nId) const { return m_mapValues.count(nId) != 0; }

    std::map<int, std::string> m_mapValues;
};

// The paths of an option's value, in their order; quotes removed.
std::list<std::string> SplitOptionValue(const std::string& strValue);

// The table of the user's program: include, exclude, backup, stop, open, help and "?".
void BuildCommandLineOptions(CCommandLineOptions& options);
