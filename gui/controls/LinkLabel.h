#pragma once
// CLinkLabel: a static text of a dialog shown as a small hypertext. Parts of the window text
// written as <target|shown text> appear blue and underlined; a bracket pair without a bar is a
// link with an empty target. The text is word-wrapped to the control's width once, in Init.
//
// The label handles no mouse message itself: the host dialog forwards its WM_SETCURSOR to
// OnSetCursor and its WM_LBUTTONDOWN to OnClick, and the label reads the cursor position from
// the system. A click opens the target with the shell, or, when Init was given a message,
// sends that message to the parent with the label as WPARAM and the target's characters as
// LPARAM (valid only during the call).

#include "ui/Gdi.h"
#include "ui/StandardControls.h"
#include "ui/String.h"

#include <vector>

class CLinkLabel : public CStatic
{
public:
    struct LineRecord
    {
        int nLine;   // 0-based line number
        int nEnd;    // offset in the display text just past the line's last character
    };
    // Two per link: where its shown text starts and where it ends.
    struct BoundaryRecord
    {
        int nLine;
        int nOffset;   // offset in the display text
        int nX;        // pixels from the left of the control to the boundary on its line
    };

    CLinkLabel() {}
    ~CLinkLabel() override;

    // Parses the window text, makes the fonts and wraps the text to the client width. FALSE,
    // with the text parsed but not wrapped, when the control has no font or a font cannot be
    // made. A later change of the text or size is not seen until Init runs again.
    BOOL Init(UINT nNotifyMsg);
    // TRUE, after setting the hand cursor, when the cursor is over a link.
    BOOL OnSetCursor();
    // TRUE when the cursor is over a link, whose target then went to OnLinkClicked.
    BOOL OnClick();
    virtual int OnLinkClicked(const char* pszTarget);
    // Whether a message that reached the host is this label's click: the message given to Init,
    // with this label as WPARAM. The host must ask before acting: the numbers a host picks from
    // WM_USER up are also dialog messages (WM_USER + 1 is DM_SETDEFID), and a click must then not
    // go on to the dialog's default handling either.
    bool IsClickMessage(UINT message, WPARAM wParam) const;

    // The target of the link under a point of the client area, or null when there is none.
    const CString* HitTest(POINT ptClient) const;

    const CString& GetDisplayText() const { return m_strDisplay; }
    const std::vector<LineRecord>& GetLines() const { return m_lstLines; }
    const std::vector<BoundaryRecord>& GetBounds() const { return m_lstBounds; }
    const std::vector<CString>& GetTargets() const { return m_lstTargets; }
    int GetLineHeight() const { return m_nLineHeight; }

    // The blue of the link text.
    static const COLORREF LINK_COLOR = 0xFF0000;

protected:
    DECLARE_MESSAGE_MAP()
    void OnPaint();

private:
    void ParseMarkup(CString strText);
    bool MakeFonts();
    void WrapText(CDC* pDC);
    int FindLineEnd(CDC* pDC, int nStart);
    void PlaceBoundaries(CDC* pDC, int nLine, int nStart, int nEnd, size_t& nNextBound);
    bool CursorInClient(POINT& pt) const;

    CFont m_fontNormal;
    CFont m_fontUnderline;
    std::vector<LineRecord> m_lstLines;
    std::vector<BoundaryRecord> m_lstBounds;
    std::vector<CString> m_lstTargets;
    CString m_strDisplay;
    int m_nWidth = 0;
    // 0 until Init has measured the font: the hit test must never divide by it before then.
    int m_nLineHeight = 0;
    UINT m_nNotifyMsg = 0;
};
