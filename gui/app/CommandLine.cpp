/*
 * Turns a command line into option ids with raw value texts, and such a text into separate paths.
 * BuildCommandLineOptions must fill the table first; Parse then scans the text from left to right,
 * asks FindOption about each candidate name and stores what follows a known one as its value.
 * Quotes inside a value are kept there until SplitOptionValue removes them.
 */
#include "gui/app/CommandLine.h"

#include <mbstring.h>

#include <vector>

namespace
{

const char INTRODUCERS[] = "/\\-";
// An introducer run before a name: introducers, blanks and double quotes.
const char BEFORE_NAME[] = "/\\- \"";
// What ends a name.
const char AFTER_NAME[] = "/\\-= \"'";

// Case conversion of a multibyte text in the C run-time's code page, on a copy of any length.
std::string ConvertCase(const std::string& strText, bool bUpper)
{
    // The run-time functions convert in place and need a terminating zero, hence the copy with one
    // appended.
    std::vector<unsigned char> buffer(strText.begin(), strText.end());
    buffer.push_back('\0');
    if (bUpper)
        _mbsupr(buffer.data());
    else
        _mbslwr(buffer.data());
    return std::string(reinterpret_cast<const char*>(buffer.data()));
}

std::string TrimEnds(const std::string& strText, const char* pszCharacters)
{
    const size_t nFirst = strText.find_first_not_of(pszCharacters);
    if (nFirst == std::string::npos)
        return std::string();
    return strText.substr(nFirst, strText.find_last_not_of(pszCharacters) - nFirst + 1);
}

void AppendItem(std::list<std::string>& lstItems, const std::string& strText)
{
    // Runs of blanks give empty pieces, which are dropped here; a quoted piece arrives with its
    // opening quote, which this trim removes.
    const std::string strItem = TrimEnds(strText, " \"'");
    if (!strItem.empty())
        lstItems.push_back(strItem);
}

} // namespace

void NormalizeOptionName(std::string& strName)
{
    strName = TrimEnds(ConvertCase(strName, false), " /\\-");
}

void CCommandLineOptions::AddOption(int nId, const std::string& strName, const std::string& strHelp)
{
    // FindOption normalizes in the same way, so "/Stop" and "stop" meet at one key.
    std::string strKey = strName;
    NormalizeOptionName(strKey);
    m_mapNames.insert(std::make_pair(strKey, nId));
    m_lstHelp.push_back(std::make_pair(ConvertCase(strKey, true), strHelp));
}

int CCommandLineOptions::FindOption(const std::string& strName) const
{
    std::string strKey = strName;
    NormalizeOptionName(strKey);
    const auto it = m_mapNames.find(strKey);
    return it == m_mapNames.end() ? -1 : it->second;
}

std::string CCommandLineOptions::GetHelpText() const
{
    std::string strText;
    for (const auto& line : m_lstHelp)
        strText += "/" + line.first + " - " + line.second + "\n";
    const size_t nEnd = strText.find_last_not_of('\n');
    strText.erase(nEnd == std::string::npos ? 0 : nEnd + 1);
    return strText;
}

// Values join those already in the map, so a second call on the same object keeps the earlier
// ones.
bool CCommandLineArgs::Parse(const char* pszCmdLine, const CCommandLineOptions& options)
{
    const std::string s = pszCmdLine != nullptr ? pszCmdLine : "";
    size_t p = 0;
    bool bInQuotes = false;
    int nCurrent = -1;
    size_t v = 0;
    auto enterValue = [&](size_t nEnd) {
        // Blanks and "=" go from the end first, then from the start.
        std::string strValue = s.substr(v, nEnd - v);
        const size_t nLast = strValue.find_last_not_of(" =");
        strValue.erase(nLast == std::string::npos ? 0 : nLast + 1);
        strValue.erase(0, strValue.find_first_not_of(" ="));
        m_mapValues.insert(std::make_pair(nCurrent, strValue));
    };
    // With "/include=C:\Data /backup", "include" is known and its value starts at the "=". The
    // backslash then offers "Data", which is unknown and stays in the value. "/backup" ends the
    // value, which is trimmed from "=C:\Data " to "C:\Data".
    for (;;)
    {
        const size_t a = bInQuotes ? s.find('"', p) : s.find_first_of(std::string("\"") + INTRODUCERS, p);
        if (a == std::string::npos)
            break;
        if (s[a] == '"')
        {
            bInQuotes = !bInQuotes;
            p = a + 1;
            continue;
        }
        const size_t c = s.find_first_not_of(BEFORE_NAME, a);
        if (c == std::string::npos)
            break;
        size_t n = s.find_first_of(AFTER_NAME, c);
        if (n == std::string::npos)
            n = s.size();
        if (n < s.size() && s[n] == '"')
        {
            // A name that runs into a quote is the start of a quoted stretch, not an option.
            bInQuotes = !bInQuotes;
            p = n + 1;
            continue;
        }
        const int nId = options.FindOption(s.substr(c, n - c));
        if (nId == -1)
        {
            // The character that ended the unknown name is looked at again, since it may introduce
            // the next name.
            p = n;
            continue;
        }
        // The previous option's value can be closed only now, when a known name proves that this
        // introducer does not belong to it.
        if (nCurrent != -1)
            enterValue(a);
        nCurrent = nId;
        v = n;
        p = n;
    }
    if (nCurrent != -1)
        enterValue(s.size());
    return !m_mapValues.empty();
}

bool CCommandLineArgs::GetOption(int nId, std::string& strValue) const
{
    const auto it = m_mapValues.find(nId);
    if (it == m_mapValues.end())
        return false;
    strValue = it->second;
    return true;
}

std::list<std::string> SplitOptionValue(const std::string& strValue)
{
    std::list<std::string> lstItems;
    const std::string s = TrimEnds(strValue, " ");
    size_t q = 0;
    // For C:\A "D:\My Docs" the blank ends the first path; the next piece, before the quote, is
    // empty and dropped; the text up to the closing quote then gives D:\My Docs with its blank
    // kept.
    while (q < s.size())
    {
        size_t d = s.find_first_of(" \"'", q);
        if (d == std::string::npos)
            d = s.size();
        AppendItem(lstItems, s.substr(q, d - q));
        q = d + 1;
        // The end is tested before s[d] is read; q is then past the end and the loop stops.
        if (d == s.size() || s[d] == ' ')
            continue;
        const size_t e = s.find(s[d], d + 1);
        if (e == std::string::npos)
            break;  // an unclosed quote drops the rest of the value
        AppendItem(lstItems, s.substr(d, e - d));
        q = e + 1;
    }
    return lstItems;
}

void BuildCommandLineOptions(CCommandLineOptions& options)
{
    options.AddOption(CommandLineOption::Include, "include", "<path> Includes provided path into backup set.");
    options.AddOption(CommandLineOption::Exclude, "exclude", "<path> Excludes provided path from backup set.");
    options.AddOption(CommandLineOption::Backup, "backup", "Starts backup operation.");
    options.AddOption(CommandLineOption::Stop, "stop", "Stops any current operation.");
    options.AddOption(CommandLineOption::Open, "open", "Open Vaultkeep after processing command line operations.");
    options.AddOption(CommandLineOption::Help, "help", "Show help screen.");
    // The second name shares the id, so callers test one option, while the help text shows a line
    // for each name.
    options.AddOption(CommandLineOption::Help, "?", "Show help screen.");
}
