#pragma once
// The About box: the product title with its build date in bold, a link to the maker's web page,
// and the product logo, which the dialog places and paints itself on the theme's light colour.
// The dialog grows to make room for the logo: beside the texts for a nearly square logo, else
// right of them above the OK button.

#include "gui/controls/LinkLabel.h"
#include "ui/Dialog.h"
#include "ui/ImageList.h"

class CAboutDlg : public CDialog
{
public:
    // nLinkNotifyMsg 0: a click on the link opens it with the shell; otherwise the dialog is
    // sent that message with the link's target.
    explicit CAboutDlg(UINT nLinkNotifyMsg = 0);
    ~CAboutDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CPoint GetLogoPosition() const { return m_ptLogo; }
    CSize GetLogoSize() const { return m_sizeLogo; }
    bool IsLogoTransparent() const { return m_bTransparentLogo; }
    COLORREF GetBackgroundColor() const { return m_crBackground; }

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage);
    void OnLButtonDown(UINT nFlags, CPoint point);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnPaint();

private:
    void PlaceLogo();
    void PlaceSquareLogo();
    void PlaceWideLogo();
    CRect GetItemClientRect(int nID) const;
    void MoveItemBy(int nID, int dx, int dy);

    CBrush m_brBackground;
    CImageList m_imlLogo;
    CFont m_fontTitle;
    CSize m_sizeLogo;
    CPoint m_ptLogo;
    bool m_bSquareLogo = false;
    bool m_bTransparentLogo = false;
    COLORREF m_crBackground = 0;
    CLinkLabel m_link;
    UINT m_nLinkNotifyMsg;
};
