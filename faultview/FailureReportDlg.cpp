/*
 * Shows the failure of a program to its user and offers the report for reading or mailing. The
 * constructor copies the values and converts the report text once; painting draws the white header
 * band, while the details button is drawn by its owner as an underlined link. Mouse moves over the
 * dialog or the link end in UpdateCursor, which picks the hand or the arrow. Sending tries MAPI
 * first and falls back to a mailto address.
 */
#include "faultview/FailureReportDlg.h"

#include "faultview/ErrorDetailsDlg.h"
#include "faultview/FaultviewResource.h"
#include "faultview/ReportMail.h"

#include "ui/Gdi.h"
#include "ui/ResourceModule.h"
#include "ui/String.h"

namespace
{
// Height of the white header band in pixels.
const int kBandHeight = 58;
const COLORREF kLinkColour = RGB(0, 0, 200);

// The fonts live as long as the library: made on first use from the stock fonts.
CFont& GetBoldFont(CFont& font)
{
    // Only the first call finds no handle and makes the font; each caller passes its own static
    // object, so the handle stays valid between paints.
    if (!font.GetSafeHandle())
    {
        LOGFONTA logFont = {};
        ::GetObjectA(::GetStockObject(ANSI_VAR_FONT), sizeof(logFont), &logFont);
        logFont.lfWeight = 600;
        font.CreateFromLogFont(&logFont);
    }
    return font;
}

CFont& GetStaticFont()
{
    static CFont font;
    return GetBoldFont(font);
}

CFont& GetHeaderFont()
{
    static CFont font;
    return GetBoldFont(font);
}

CFont& GetLinkFont()
{
    static CFont font;
    if (!font.GetSafeHandle())
    {
        LOGFONTA logFont = {};
        ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont), &logFont);
        logFont.lfUnderline = TRUE;
        font.CreateFromLogFont(&logFont);
    }
    return font;
}

std::string WithWindowsLineEnds(const std::string& strText)
{
    std::string strResult;
    // Room for one added '\r' per 32 characters; text with shorter lines merely makes the string
    // grow again.
    strResult.reserve(strText.size() + strText.size() / 32);
    for (char c : strText)
    {
        // Expects bare '\n' ends, as an earlier '\r' is not looked for: the three characters
        // "a\nb" become the four of "a\r\nb".
        if (c == '\n')
            strResult += '\r';
        strResult += c;
    }
    return strResult;
}
} // namespace

BEGIN_MESSAGE_MAP(CReportLinkButton, CWnd)
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

void CReportLinkButton::OnMouseMove(UINT, CPoint)
{
    // Moves over the button reach the button and not the dialog, so they are passed on for the
    // cursor's sake. No position goes along, because UpdateCursor asks the system for it.
    GetParent()->SendMsg(WM_MOUSEMOVE);
}

CFailureReportDlg::CFailureReportDlg(const FailureReportValues& values, CWnd* pOwner)
    : CDialog(IDD_FAILURE_REPORT, pOwner),
      m_strReportText(WithWindowsLineEnds(values.strReportText)),
      m_strExePath(values.strExePath),
      m_strReportPath(values.strReportPath),
      m_strAppName(values.strAppName),
      m_strBuild(values.strBuild),
      m_nCode(values.nCode),
      m_icon(GetResourceModule(), values.strExePath)
{
}

BEGIN_MESSAGE_MAP(CFailureReportDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_DRAWITEM()
    ON_BN_CLICKED(IDC_SHOW_DETAILS, OnShowDetails)
END_MESSAGE_MAP()

std::string CFailureReportDlg::GetHeaderText() const
{
    return m_strAppName + " has encountered a problem and needs to close. We are sorry for the inconvenience.";
}

BOOL CFailureReportDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    SendMsg(WM_SETICON, ICON_BIG, (LPARAM)::LoadIconA(nullptr, (LPCSTR)IDI_HAND));
    // WM_SETFONT does not hand over the font, which therefore has to outlive the control; the
    // static object does.
    GetDlgItem(IDC_TELL_US)->SendMsg(WM_SETFONT, (WPARAM)(HFONT)GetStaticFont(), TRUE);
    // From here on the button's mouse moves go through CReportLinkButton, and m_linkButton has the
    // window handle that UpdateCursor compares.
    m_linkButton.SubclassDlgItem(IDC_SHOW_DETAILS, this);
    return TRUE;
}

void CFailureReportDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CRect band(client.left, client.top, client.right, client.top + kBandHeight);
    dc.FillSolidRect(&band, RGB(255, 255, 255));
    CRect edge = band;
    ::DrawEdge(dc.GetSafeHdc(), &edge, EDGE_ETCHED, BF_BOTTOM);

    HICON hIcon = m_icon.Get() ? m_icon.Get() : ::LoadIconA(nullptr, (LPCSTR)IDI_HAND);
    // The 32-pixel icon starts 45 from the right edge, leaving 13 there, and 13 + 32 + 13 fills
    // the band's height of 58.
    dc.DrawIconEx(band.right - 45, band.top + 13, hIcon, 32, 32);

    CGdiSelection font(dc.GetSafeHdc(), GetHeaderFont().GetSafeHandle());
    dc.SetBkMode(TRANSPARENT);
    const std::string strHeader = GetHeaderText();
    CRect text(band.left + 26, band.top + 13, band.right - 58, band.bottom - 13);
    CRect measured = text;
    // DT_CALCRECT draws nothing and only fits the rectangle to the wrapped text. The header font
    // must already be selected, or the height would belong to another font.
    dc.DrawString(strHeader.c_str(), (int)strHeader.size(), &measured, DT_WORDBREAK | DT_CALCRECT);
    const int nHeight = measured.Height();
    // Centres the text in the band: with the band at 0 to 58 and a height of 26, the top is (58 -
    // 26 - 1) / 2 = 15 and the bottom 41.
    text.top = (band.top + band.bottom - nHeight - 1) / 2;
    text.bottom = text.top + nHeight;
    dc.DrawString(strHeader.c_str(), (int)strHeader.size(), &text, DT_WORDBREAK);
}

void CFailureReportDlg::UpdateCursor()
{
    POINT point = {};
    ::GetCursorPos(&point);
    const bool bOverLink = ::WindowFromPoint(point) == m_linkButton.m_hWnd;
    ::SetCursor(::LoadCursorA(nullptr, bOverLink ? (LPCSTR)IDC_HAND : (LPCSTR)IDC_ARROW));
}

BOOL CFailureReportDlg::OnSetCursor(CWnd*, UINT, UINT)
{
    UpdateCursor();
    // TRUE ends the handling of the message; the default handling would put the window class's
    // cursor back.
    return TRUE;
}

void CFailureReportDlg::OnMouseMove(UINT, CPoint)
{
    UpdateCursor();
}

void CFailureReportDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT pDrawItem)
{
    if (nIDCtl != IDC_SHOW_DETAILS)
        return;
    // The link is drawn into the button's own surface: the dialog's face, the underlined text
    // in link blue at the top left, and the focus frame around it.
    CDC* pDC = CDC::FromHandle(pDrawItem->hDC);
    CRect item(pDrawItem->rcItem);
    // The fill also wipes a focus frame left by an earlier drawing, since DrawFocusRect works by
    // XOR and a second frame on top would erase the first.
    pDC->FillSolidRect(&item, ::GetSysColor(COLOR_BTNFACE));
    CGdiSelection font(pDrawItem->hDC, GetLinkFont().GetSafeHandle());
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(kLinkColour);
    const CString strText = m_linkButton.GetText();
    CRect text = item;
    pDC->DrawString(strText, &text, DT_SINGLELINE | DT_LEFT | DT_TOP);
    if (pDrawItem->itemState & ODS_FOCUS)
    {
        CRect focus = item;
        // Shrinks the rectangle to the text's own size, so that the frame surrounds the words and
        // not the whole button.
        pDC->DrawString(strText, &focus, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_CALCRECT);
        ::DrawFocusRect(pDrawItem->hDC, &focus);
    }
}

void CFailureReportDlg::OnShowDetails()
{
    // The details dialog keeps only a pointer to the text; the member outlives it because DoModal
    // returns first.
    CErrorDetailsDlg details(&m_strReportText, this);
    details.DoModal();
}

void CFailureReportDlg::OnSend()
{
    ReportMail mail;
    mail.strMailbox = LoadResourceString(IDS_SUPPORT_MAILBOX).GetString();
    mail.strAppName = m_strAppName;
    mail.strBuild = m_strBuild;
    mail.strReportPath = m_strReportPath;
    // A message that MAPI took (or the user cancelled in the mail program) leaves the dialog
    // open until the user closes it.
    if (SendReportByMapi("SMTP:" + mail.strMailbox, "Vaultkeep Support", GetReportMailSubject(mail),
                         GetReportMailNote(mail.strMailbox), m_strReportPath, "Failure Report.txt"))
        return;
    // Reached only when MAPI did not take the message. An opened mail client closes the dialog; a
    // failure is shown and leaves it open for another try.
    if (OpenMailClient(BuildMailtoAddress(mail)))
        EndDialog(IDOK);
    else
        MsgBox("Failed to open Mail Client.", "Error", MB_OK | MB_ICONERROR);
}
