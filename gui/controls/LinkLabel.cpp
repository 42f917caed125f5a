/*
 * Init turns the window text into a display string without markup, plus two boundaries and one
 * target per link, then breaks the string into lines and gives boundaries their line and x
 * position. Painting and hit testing only read these lists, so Init must run first and again after
 * a change. Boundaries alternate between start and end of a link: OnPaint switches colour and font
 * at each one, and HitTest tells from an index's parity whether a point is inside a link.
 */
#include "gui/controls/LinkLabel.h"

#include "ui/WindowMessages.h"

#include <shellapi.h>

namespace
{
// Shared by every label; never released. Stays null where the system has no hand cursor.
HCURSOR g_hHandCursor = nullptr;
}   // namespace

BEGIN_MESSAGE_MAP(CLinkLabel, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CLinkLabel::~CLinkLabel()
{
}

BOOL CLinkLabel::Init(UINT nNotifyMsg)
{
    m_nNotifyMsg = nNotifyMsg;
    if (g_hHandCursor == nullptr)
        g_hHandCursor = ::LoadCursor(nullptr, IDC_HAND);
    // Parsing comes before the fonts and also clears the lines, so if MakeFonts fails nothing is
    // painted or hit from an earlier layout.
    ParseMarkup(GetText());
    if (!MakeFonts())
        return FALSE;
    CClientDC dc(this);
    CGdiSelection font(dc, m_fontNormal);
    CRect rcClient;
    GetClientRect(&rcClient);
    m_nWidth = rcClient.Width();
    TEXTMETRICA tm = {};
    dc.GetFontMetrics(&tm);
    m_nLineHeight = tm.tmHeight;
    WrapText(&dc);
    return TRUE;
}

bool CLinkLabel::MakeFonts()
{
    // Lets Init run repeatedly. Both fonts are copies of the control's font, which itself stays
    // untouched.
    m_fontNormal.DeleteObject();
    m_fontUnderline.DeleteObject();
    CFont* pFont = GetFont();
    LOGFONTA lf = {};
    if (pFont == nullptr || pFont->m_hObject == nullptr || !pFont->GetLogFont(&lf))
        return false;
    if (!m_fontNormal.CreateFromLogFont(&lf))
        return false;
    lf.lfUnderline = TRUE;
    return m_fontUnderline.CreateFromLogFont(&lf);
}

// <target|shown text> is a link; there is no escape for '<', '|' or '>'. The bar is searched
// in the whole rest of the text, not only before the next '>'.
void CLinkLabel::ParseMarkup(CString strText)
{
    // The added space keeps a closing link's end boundary before the end of the text;
    // PlaceBoundaries places only offsets below a line's end.
    if (!strText.IsEmpty() && strText[strText.GetLength() - 1] == '>')
        strText += ' ';
    m_strDisplay.Empty();
    m_lstBounds.clear();
    m_lstTargets.clear();
    m_lstLines.clear();
    const int nLength = strText.GetLength();
    int nPos = 0;
    for (;;)
    {
        const int nOpen = strText.Find('<', nPos);
        if (nOpen < 0)
        {
            m_strDisplay += strText.Mid(nPos);
            return;
        }
        m_strDisplay += strText.Mid(nPos, nOpen - nPos);
        const int nAfter = nOpen + 1;
        const int nBar = strText.Find('|', nAfter);
        const int nShown = nBar >= 0 ? nBar + 1 : nAfter;
        CString strTarget = nBar >= 0 ? strText.Mid(nAfter, nBar - nAfter) : CString();
        const int nClose = strText.Find('>', nShown);
        const int nEnd = nClose >= 0 ? nClose : nLength;
        // For "See <u|here> now" the boundaries get offsets 4 and 8 in "See here now" and the
        // target is "u". Line and x stay 0 until PlaceBoundaries fills them in.
        m_lstBounds.push_back({0, m_strDisplay.GetLength(), 0});
        m_strDisplay += strText.Mid(nShown, nEnd - nShown);
        m_lstBounds.push_back({0, m_strDisplay.GetLength(), 0});
        m_lstTargets.push_back(strTarget);
        nPos = nClose >= 0 ? nEnd + 1 : nEnd;
    }
}

void CLinkLabel::WrapText(CDC* pDC)
{
    m_lstLines.clear();
    // Carried from line to line, so the boundaries are walked only once.
    size_t nNextBound = 0;
    const int nLength = m_strDisplay.GetLength();
    for (int nLine = 0, nStart = 0;; ++nLine)
    {
        const int nEnd = FindLineEnd(pDC, nStart);
        m_lstLines.push_back({nLine, nEnd});
        PlaceBoundaries(pDC, nLine, nStart, nEnd, nNextBound);
        if (nEnd >= nLength)
            return;
        nStart = nEnd;
    }
}

// A newline ends a line (it becomes a space of that line); a line that is too wide breaks
// after its last space that fits, else inside the word. At least one character goes onto a
// line, so that a control narrower than one character still makes progress.
int CLinkLabel::FindLineEnd(CDC* pDC, int nStart)
{
    const int nNewline = m_strDisplay.Find('\n', nStart);
    const int nCandidateEnd = nNewline >= 0 ? nNewline : m_strDisplay.GetLength();
    const int nCount = nCandidateEnd - nStart;
    int nFit = 0;
    SIZE size = {};
    ::GetTextExtentExPointA(*pDC, m_strDisplay.GetString() + nStart, nCount, m_nWidth, &nFit, nullptr, &size);
    if (nFit >= nCount)
    {
        if (nNewline < 0)
            return nCandidateEnd;
        // Replacing the newline keeps the length, so the boundary offsets stay valid, and the next
        // search does not find it again.
        m_strDisplay.SetAt(nCandidateEnd, ' ');
        return nCandidateEnd + 1;
    }
    // With "the quick" and six characters fitting, the search goes back from index 5 to the space
    // at 3 and returns 4: the line keeps its space and the next one starts at "quick".
    for (int i = nStart + nFit - 1; i >= nStart; --i)
        if (m_strDisplay[i] == ' ')
            return i + 1;
    return nStart + (nFit > 0 ? nFit : 1);
}

// Boundaries are placed in order; one at a line's end belongs to the next line, at x 0.
void CLinkLabel::PlaceBoundaries(CDC* pDC, int nLine, int nStart, int nEnd, size_t& nNextBound)
{
    for (; nNextBound < m_lstBounds.size() && m_lstBounds[nNextBound].nOffset < nEnd; ++nNextBound)
    {
        BoundaryRecord& bound = m_lstBounds[nNextBound];
        bound.nLine = nLine;
        const int nCount = bound.nOffset - nStart;
        bound.nX = nCount > 0 ? pDC->GetTextExtent(m_strDisplay.GetString() + nStart, nCount).cx : 0;
    }
}

void CLinkLabel::OnPaint()
{
    // Made before the early return because it validates the window; otherwise the paint message
    // would keep coming.
    CPaintDC dc(this);
    if (m_fontNormal.m_hObject == nullptr)
        return;
    HGDIOBJ hOldFont = dc.SelectGdiObject(m_fontNormal);
    dc.SetBkMode(TRANSPARENT);
    // The look that is not in use at the moment. Each boundary exchanges it with the current one,
    // and it lives outside the line loop so that a link running over several lines keeps its look.
    COLORREF crOther = LINK_COLOR;
    HFONT hOtherFont = m_fontUnderline;
    size_t nBound = 0;
    int nStart = 0;
    for (const LineRecord& line : m_lstLines)
    {
        const int y = line.nLine * m_nLineHeight;
        int x = 0;
        int nOffset = nStart;
        // A boundary exactly at the line's end is already taken here, though it was placed on the
        // next line at x 0: the remaining run is then empty and the next line starts with the
        // switched look.
        for (; nBound < m_lstBounds.size() && m_lstBounds[nBound].nOffset <= line.nEnd; ++nBound)
        {
            const BoundaryRecord& bound = m_lstBounds[nBound];
            dc.TextAt(x, y, m_strDisplay.GetString() + nOffset, bound.nOffset - nOffset);
            x = bound.nX;
            nOffset = bound.nOffset;
            crOther = dc.SetTextColor(crOther);
            hOtherFont = (HFONT)dc.SelectGdiObject(hOtherFont);
        }
        dc.TextAt(x, y, m_strDisplay.GetString() + nOffset, line.nEnd - nOffset);
        nStart = line.nEnd;
    }
    dc.SelectGdiObject(hOldFont);
}

const CString* CLinkLabel::HitTest(POINT pt) const
{
    CRect rcClient;
    GetClientRect(&rcClient);
    if (m_lstLines.empty() || m_nLineHeight <= 0 || !rcClient.PtInRect(pt))
        return nullptr;
    const int nLine = pt.y / m_nLineHeight;
    bool bLineExists = false;
    for (const LineRecord& line : m_lstLines)
        bLineExists = bLineExists || line.nLine == nLine;
    if (!bLineExists)
        return nullptr;
    // The first boundary after the point decides. With a link from x 30 to 60, x 40 meets its end
    // (index 1) and is inside, x 10 meets its start and is outside, and x 70 meets none.
    for (size_t i = 0; i < m_lstBounds.size(); ++i)
    {
        const BoundaryRecord& bound = m_lstBounds[i];
        const bool bAfterPoint = bound.nLine > nLine || (bound.nLine == nLine && pt.x < bound.nX);
        if (!bAfterPoint)
            continue;
        const bool bEndOfLink = (i % 2) == 1;
        // Points into m_lstTargets, so the result is good only until Init parses again.
        return bEndOfLink && i / 2 < m_lstTargets.size() ? &m_lstTargets[i / 2] : nullptr;
    }
    return nullptr;
}

bool CLinkLabel::CursorInClient(POINT& pt) const
{
    if (!::GetCursorPos(&pt))
        return false;
    ScreenToClient(&pt);
    return true;
}

BOOL CLinkLabel::OnSetCursor()
{
    POINT pt;
    // FALSE leaves the choice of cursor to the host's normal handling.
    if (g_hHandCursor == nullptr || !CursorInClient(pt) || HitTest(pt) == nullptr)
        return FALSE;
    ::SetCursor(g_hHandCursor);
    return TRUE;
}

BOOL CLinkLabel::OnClick()
{
    POINT pt;
    const CString* pTarget = CursorInClient(pt) ? HitTest(pt) : nullptr;
    if (pTarget == nullptr)
        return FALSE;
    OnLinkClicked(*pTarget);
    return TRUE;
}

bool CLinkLabel::IsClickMessage(UINT message, WPARAM wParam) const
{
    // Without a message given to Init, clicks go to the shell, so a message numbered 0 must not
    // match.
    return m_nNotifyMsg != 0 && message == m_nNotifyMsg && wParam == (WPARAM)this;
}

int CLinkLabel::OnLinkClicked(const char* pszTarget)
{
    // The result has two meanings: from the shell, a value above 32 is success; otherwise it is
    // the parent's answer to the message. OnClick ignores both.
    if (m_nNotifyMsg == 0)
        return (int)(INT_PTR)::ShellExecuteA(nullptr, "open", pszTarget, nullptr, "", SW_SHOWMAXIMIZED);
    return (int)::SendMessageA(::GetParent(m_hWnd), m_nNotifyMsg, (WPARAM)this, (LPARAM)pszTarget);
}
