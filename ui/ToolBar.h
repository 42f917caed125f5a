#pragma once
// CToolBar: the common toolbar control as a bar of a frame. Buttons come from a toolbar resource
// (type 241: WORD version 1, image width, image height, item count, then one command id per
// item, 0 for a separator) and a bitmap strip with the same id, or are set up by the caller
// with the control's own messages. Every idle pass enables and checks the buttons through their
// update handlers; buttons without any handler are disabled.

#include "ui/ControlBar.h"

#include <commctrl.h>

const WORD RT_TOOLBAR_ID = 241;

class CToolBar : public CControlBar
{
public:
    ~CToolBar() override;

    // dwCtrlStyle: TBSTYLE_ bits of the control; dwStyle: window and CBRS_ bits.
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                  CRect rcBorders = CRect(0, 0, 0, 0), UINT nID = AFX_IDW_TOOLBAR);
    // Buttons and images of toolbar resource nID and bitmap nID (mask colour: the top-left pixel
    // is not used; the bitmap's button-face grey becomes transparent).
    BOOL LoadToolBar(UINT nID);
    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    int GetCount() const { return (int)SendMsg(TB_BUTTONCOUNT); }
    int CommandToIndex(UINT nID) const { return (int)SendMsg(TB_COMMANDTOINDEX, nID); }
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, RECT* pRect) const { SendMsg(TB_GETITEMRECT, nIndex, (LPARAM)pRect); }
    BOOL SetButtonText(int nIndex, const char* pszText);

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler) override;
    void RepositionBar() override { SendMsg(TB_AUTOSIZE); }

private:
    HIMAGELIST m_hImages = nullptr;   // made by LoadToolBar
};
