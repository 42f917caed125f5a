/*
 * Supplies the preset folder-name templates and grades a template by its finest time tag.
 * ValidateTimeStampFormat first refuses text that cannot name a folder, then checks that the tags
 * run without a gap from the year down; the length of that run gives the periodicity. For a
 * forbidden name or a gap it also hands out the number that DescribeInvalidTimeStampFormat turns
 * into a message.
 */
#include "gui/wizard/TimeStampFormat.h"

#include <algorithm>
#include <cctype>

namespace
{
const char* const kPresets[kTimeStampPresetCount] = {
    "{Year}-{Month}-{Day}_{Hour}-{Minute}",
    "{Year}-{Month}-{Day}_{Hour}",
    "{Year}-{ShortMonthName}-{Day} ({ShortDayName})",
    "{Year}-{MonthName}",
    "{Year}",
};

// The template names one folder inside the set's folder: nothing that leaves it or that the file
// system refuses.
const char kForbiddenCharacters[] = "<>:\"/\\|?*";

bool IsForbiddenCharacter(char ch)
{
    // The cast keeps bytes above 127 from turning negative where char is signed and so passing for
    // control characters.
    return (unsigned char)ch < 32 || std::string(kForbiddenCharacters).find(ch) != std::string::npos;
}

bool HasForbiddenCharacter(const std::string& strFormat)
{
    if (std::any_of(strFormat.begin(), strFormat.end(), IsForbiddenCharacter))
        return true;
    return !strFormat.empty() && strFormat.find_first_not_of(". ") == std::string::npos;
}

std::string LowerCase(std::string strText)
{
    std::transform(strText.begin(), strText.end(), strText.begin(), [](char ch) { return (char)::tolower((unsigned char)ch); });
    return strText;
}
} // namespace

const char* GetTimeStampPreset(int nPeriod)
{
    if (nPeriod < 0 || nPeriod >= kTimeStampPresetCount)
        return "";
    return kPresets[nPeriod];
}

int ValidateTimeStampFormat(const std::string& strFormat, int* pBadTag)
{
    if (HasForbiddenCharacter(strFormat))
    {
        if (pBadTag)
            *pBadTag = -1;
        return TSP_INVALID;
    }
    // Tags match in any letter case: {YEAR} counts as {Year}.
    const std::string strLower = LowerCase(strFormat);
    const auto Has = [&](const char* pszTag) { return strLower.find(pszTag) != std::string::npos; };
    const bool flags[5] = { Has("{year}"), Has("{month}") || Has("{monthname}") || Has("{shortmonthname}"),
                            Has("{day}"), Has("{hour}"), Has("{minute}") };
    int nLeading = 0;
    while (nLeading < 5 && flags[nLeading])
        ++nLeading;
    if (nLeading == 5)
        return TSP_EVERY_MINUTE;
    // nLeading is the first missing tag, so a later one that is present means a gap. {Year}_{Hour}
    // has nLeading 1, meets the hour at 3 and reports 2, the day.
    for (int i = nLeading + 1; i < 5; ++i)
    {
        if (flags[i])
        {
            if (pBadTag)
                *pBadTag = i - 1;
            return TSP_INVALID;
        }
    }
    // {Year}-{Month}-{Day} has nLeading 3, and 5 - 3 gives 2, TSP_DAILY.
    return nLeading == 0 ? TSP_INVALID : 5 - nLeading;
}

std::string DescribeInvalidTimeStampFormat(int nBadTag)
{
    if (nBadTag == -1)
        return "Invalid Time Stamp Format.\nA folder name cannot contain any of the characters < > : \" / \\ | ? * "
               "or control characters, nor be made of dots only.";
    const char* pszTag = nBadTag == 1 ? "{Month}" : nBadTag == 2 ? "{Day}" : nBadTag == 3 ? "{Hour}" : "{Year}";
    return std::string("Invalid Time Stamp Format.\nTag ") + pszTag + " is missing.";
}
