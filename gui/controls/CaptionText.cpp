#include "gui/controls/CaptionText.h"

#include <vector>

namespace
{
const char kEllipsis[] = "...";

int TextWidth(HDC hdc, const char* pszText, int nLength)
{
    SIZE size = {0, 0};
    return ::GetTextExtentPoint32A(hdc, pszText, nLength, &size) ? (int)size.cx : 0;
}
}   // namespace

CString FitTextWithEllipsis(HDC hdc, const CString& strText, int nWidth)
{
    const char* pszText = strText.GetString();
    const int nLength = strText.GetLength();
    if (nLength == 0 || TextWidth(hdc, pszText, nLength) <= nWidth)
        return strText;
    const int nRoom = nWidth - TextWidth(hdc, kEllipsis, (int)sizeof(kEllipsis) - 1);
    // The width of each beginning of the text, byte by byte, for the nFit bytes that fit.
    std::vector<int> widths((size_t)nLength, 0);
    int nFit = 0;
    SIZE size = {0, 0};
    if (nRoom <= 0 || !::GetTextExtentExPointA(hdc, pszText, nLength, nRoom, &nFit, widths.data(), &size))
        return CString(kEllipsis);
    // The last character that ends within the room, so that no double-byte character is split.
    int nKept = 0;
    for (const char* p = pszText; *p != '\0';)
    {
        const char* pNext = ::CharNextA(p);
        const int nEnd = (int)(pNext - pszText);
        if (nEnd > nFit || widths[(size_t)nEnd - 1] > nRoom)
            break;
        nKept = nEnd;
        p = pNext;
    }
    CString strFitted(pszText, nKept);
    strFitted += kEllipsis;
    return strFitted;
}
