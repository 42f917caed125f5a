/*
 * Shows the product title, build date, a link and a logo on a themed background. OnInitDialog
 * fills the texts and then calls PlaceLogo, which loads the bitmap, picks one of two layouts by
 * its shape and enlarges the window to fit. The layout leaves the logo's position and image list
 * in members, from which OnPaint draws. Mouse messages go to the link first and to the base class
 * only if it declines them.
 */
#include "gui/app/AboutDlg.h"

#include "foundation/AppPaths.h"
#include "gui/app/AboutDlgIds.h"
#include "gui/controls/ThemeManager.h"
#include "ui/ResourceModule.h"
#include "ui/WindowMessages.h"

namespace
{
const COLORREF LOGO_MASK_COLOR = RGB(255, 0, 255);
const int LOGO_MARGIN = 10;
}   // namespace

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_CTLCOLOR()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(UINT nLinkNotifyMsg) : CDialog(IDD_ABOUTBOX), m_nLinkNotifyMsg(nLinkNotifyMsg)
{
}

CAboutDlg::~CAboutDlg()
{
}

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_ABOUT_LINK, m_link);
}

BOOL CAboutDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which binds m_link to its control, so it must come before
    // m_link.Init.
    CDialog::OnInitDialog();
    CString strTitle;
    strTitle.Format("%s\nBuild: %s", GetProductTitle(), GetBuildDate());
    SetItemText(IDC_ABOUT_TITLE, strTitle);
    m_link.Init(m_nLinkNotifyMsg);
    LOGFONTA lf = {};
    if (::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf))
    {
        lf.lfWeight = FW_BOLD;
        // The font is a member because the control keeps using the handle after SetFont.
        if (m_fontTitle.CreateFromLogFont(&lf))
            GetDlgItem(IDC_ABOUT_TITLE)->SetFont(&m_fontTitle, TRUE);
    }
    PlaceLogo();
    return TRUE;
}

void CAboutDlg::PlaceLogo()
{
    HBITMAP hLogo = (HBITMAP)::LoadImageA(GetResourceModule(), MAKEINTRESOURCEA(IDB_ABOUT_LOGO), IMAGE_BITMAP, 0, 0,
                                          LR_CREATEDIBSECTION);
    CBitmap bmpLogo;
    bmpLogo.Attach(hLogo);
    DIBSECTION dib = {};
    // The brush is made before the early return below, so the dialog gets its themed background
    // even without a logo.
    m_crBackground = GetThemeLightColor();
    m_brBackground.DeleteObject();
    m_brBackground.CreateSolidBrush(m_crBackground);
    if (hLogo == nullptr || ::GetObjectA(hLogo, sizeof(dib), &dib) == 0 || dib.dsBm.bmBits == nullptr)
        return;
    const BYTE* pFirst = (const BYTE*)dib.dsBm.bmBits;
    // From 24 bits up, a pixel starts with its blue, green and red bytes; FF 00 FF is the mask
    // colour. The first pixel in memory thus decides whether the logo is drawn transparent.
    m_bTransparentLogo = dib.dsBm.bmBitsPixel >= 24 && pFirst[0] == 0xFF && pFirst[1] == 0 && pFirst[2] == 0xFF;
    m_sizeLogo = CSize(dib.dsBm.bmWidth, dib.dsBm.bmHeight);
    // A 120 by 100 logo gives 1.2 and counts as square, 200 by 100 gives 2.0 and counts as wide.
    // Zero height gives 0 and so the wide layout.
    const double fRatio = m_sizeLogo.cy > 0 ? (double)m_sizeLogo.cx / m_sizeLogo.cy : 0;
    m_bSquareLogo = fRatio > 0.7 && fRatio < 1.3;
    m_imlLogo.DeleteImageList();
    if (m_imlLogo.Create(m_sizeLogo.cx, m_sizeLogo.cy, ILC_COLOR32 | ILC_MASK, 1, 1))
        m_imlLogo.Add(hLogo, LOGO_MASK_COLOR);
    if (m_bSquareLogo)
        PlaceSquareLogo();
    else
        PlaceWideLogo();
}

// The logo at the left, the texts and OK moved right beside it.
void CAboutDlg::PlaceSquareLogo()
{
    const int dx = m_sizeLogo.cx + LOGO_MARGIN;
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    SetWindowPos((HWND) nullptr, 0, 0, rcWindow.Width() + dx, rcWindow.Height(), SWP_NOMOVE | SWP_NOZORDER);
    for (int nID : {IDC_ABOUT_TITLE, IDC_ABOUT_TEXT, IDC_ABOUT_LINK, IDOK})
        MoveItemBy(nID, dx, 0);
    m_ptLogo = CPoint(LOGO_MARGIN, LOGO_MARGIN);
}

// The logo right of the texts with a margin on either side, above the OK button.
void CAboutDlg::PlaceWideLogo()
{
    CRect rcWindow, rcText;
    GetWindowRect(&rcWindow);
    GetDlgItem(IDC_ABOUT_TEXT)->GetWindowRect(&rcText);
    // Only the missing space is added. For a logo 200 wide and 40 pixels between the text's right
    // edge and the window's, dx is 200 + 20 - 40 = 180; a negative result means there is room
    // already, and the window never shrinks.
    const int dx = m_sizeLogo.cx + 2 * LOGO_MARGIN - (rcWindow.right - rcText.right);
    const int dy = m_sizeLogo.cy + 2 * LOGO_MARGIN - GetItemClientRect(IDOK).top;
    if (dx > 0 || dy > 0)
    {
        SetWindowPos((HWND) nullptr, 0, 0, rcWindow.Width() + (dx > 0 ? dx : 0), rcWindow.Height() + (dy > 0 ? dy : 0),
                     SWP_NOMOVE | SWP_NOZORDER);
        MoveItemBy(IDOK, dx > 0 ? dx : 0, dy > 0 ? dy : 0);
    }
    m_ptLogo = CPoint(GetItemClientRect(IDC_ABOUT_TEXT).right + LOGO_MARGIN, LOGO_MARGIN);
}

CRect CAboutDlg::GetItemClientRect(int nID) const
{
    CRect rc;
    GetDlgItem(nID)->GetWindowRect(&rc);
    // SetWindowPos expects a child's position in the parent's client coordinates, while
    // GetWindowRect gives screen coordinates.
    ScreenToClient(&rc);
    return rc;
}

void CAboutDlg::MoveItemBy(int nID, int dx, int dy)
{
    const CRect rc = GetItemClientRect(nID);
    GetDlgItem(nID)->SetWindowPos((HWND) nullptr, rc.left + dx, rc.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

BOOL CAboutDlg::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage)
{
    if (m_link.OnSetCursor())
        return TRUE;
    return CDialog::OnSetCursor(pWnd, nHitTest, nMessage);
}

void CAboutDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (!m_link.OnClick())
        CDialog::OnLButtonDown(nFlags, point);
}

HBRUSH CAboutDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH hBrush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    if ((nCtlColor == CTLCOLOR_DLG || nCtlColor == CTLCOLOR_STATIC) && m_brBackground.m_hObject != nullptr)
    {
        // Text is painted with the device context's own background colour, so it has to match the
        // brush.
        pDC->SetBkColor(m_crBackground);
        return m_brBackground;
    }
    return hBrush;
}

void CAboutDlg::OnPaint()
{
    // Constructed even when there is no logo, because it validates the update region; otherwise
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (m_imlLogo.GetSafeHandle() != nullptr)
        m_imlLogo.Draw(&dc, 0, m_ptLogo, m_bTransparentLogo ? ILD_TRANSPARENT : ILD_NORMAL);
}
