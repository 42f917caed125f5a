/*
 * Splits an item text into runs and builds texts that end in a plain name. ParseMarkup first looks
 * for the mark, which bounds the search for tags, then cuts the markup from one tag to the next
 * and lets ParseSegment read each piece. What follows the mark becomes one plain run, unread.
 */
#include "gui/controls/CheckListMarkup.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
struct Tag
{
    const char* pszName;
    int nKind;
};
const Tag kTags[] = {{"&image", MARKUP_IMAGE}, {"&font", MARKUP_FONT}, {"&link", MARKUP_LINK}};

// The first tag at or after nFrom, or npos.
size_t FindTag(const std::string& strText, size_t nFrom, size_t nEnd)
{
    size_t nFirst = std::string::npos;
    for (const Tag& tag : kTags)
    {
        const size_t nAt = strText.find(tag.pszName, nFrom);
        // npos is the largest value, so a tag that was not found loses this comparison. The limit
        // nEnd keeps tags inside the plain part from counting.
        if (nAt < nFirst && nAt < nEnd)
            nFirst = nAt;
    }
    return nFirst;
}

// Leaves nPos at the first character that is no digit. Without digits the result is 0, so a bare
// "&font" means style 0.
int ReadNumber(const std::string& strText, size_t& nPos, size_t nEnd)
{
    int nValue = 0;
    while (nPos < nEnd && strText[nPos] >= '0' && strText[nPos] <= '9')
        nValue = nValue * 10 + (strText[nPos++] - '0');
    return nValue;
}

// One segment that starts with a tag; false when its "<" has no closing ">".
bool ParseSegment(const std::string& strText, size_t nStart, size_t nEnd, MarkupRun& run)
{
    size_t nPos = nStart;
    for (const Tag& tag : kTags)
        if (strText.compare(nStart, std::strlen(tag.pszName), tag.pszName) == 0)
        {
            run.nKind = tag.nKind;
            nPos += std::strlen(tag.pszName);
            break;
        }
    // In "&link3<12>Help" this reads 3, then 12 as the argument, and leaves "Help" as the text.
    run.nValue = ReadNumber(strText, nPos, nEnd);
    if (nPos < nEnd && strText[nPos] == '<')
    {
        ++nPos;
        run.nArgument = ReadNumber(strText, nPos, nEnd);
        // The caller drops the whole segment, its text included: "&link3<12 Help" shows nothing.
        if (nPos >= nEnd || strText[nPos] != '>')
            return false;
        ++nPos;
    }
    run.strText = strText.substr(nPos, nEnd - nPos).c_str();
    return true;
}
}

std::vector<MarkupRun> ParseMarkup(const char* pszText)
{
    const std::string strText = pszText ? pszText : "";
    const size_t nMark = strText.find(kPlainTextMark);
    const size_t nEnd = nMark == std::string::npos ? strText.size() : nMark;
    std::vector<MarkupRun> runs;

    size_t nTag = FindTag(strText, 0, nEnd);
    MarkupRun first;
    // This run is added even when empty, so the result holds at least one run, also for a null
    // text.
    first.nKind = MARKUP_FONT;
    first.strText = strText.substr(0, nTag == std::string::npos ? nEnd : nTag).c_str();
    runs.push_back(first);
    while (nTag != std::string::npos)
    {
        // One past the current tag's ampersand, or the same tag would be found again.
        size_t nNext = FindTag(strText, nTag + 1, nEnd);
        MarkupRun run;
        if (ParseSegment(strText, nTag, nNext == std::string::npos ? nEnd : nNext, run))
            runs.push_back(run);
        nTag = nNext;
    }
    if (nMark != std::string::npos)
    {
        MarkupRun plain;
        plain.nKind = MARKUP_PLAIN;
        plain.strText = strText.substr(nMark + 1).c_str();
        runs.push_back(plain);
    }
    return runs;
}

CString AppendPlainText(const char* pszMarkup, const char* pszPlain)
{
    std::string strPlain = pszPlain ? pszPlain : "";
    // The first mark in the whole text splits it; a further one from the name would end up among
    // the characters drawn.
    strPlain.erase(std::remove(strPlain.begin(), strPlain.end(), kPlainTextMark), strPlain.end());
    return CString((std::string(pszMarkup) + kPlainTextMark + strPlain).c_str());
}

// nImage must be 0 or more: ReadNumber knows no minus sign, so -1 would give image 0 and show
// "-1<0>" as text.
CString MakeImageItemText(int nImage, const char* pszName)
{
    return AppendPlainText(("&image" + std::to_string(nImage) + "<0>").c_str(), pszName);
}
