/*
 * Builds a toolbar control from a resource and lets update handlers set its buttons' states. The
 * control holds the buttons; the object itself owns just the image list. CreateEx must come before
 * LoadToolBar, which sends its images and buttons to the window. OnUpdateCmdUI then walks the
 * buttons by index, and CToolCmdUI changes each through its command id.
 */
#include "ui/ToolBar.h"

#include "ui/FrameWnd.h"
#include "ui/ResourceModule.h"

#include <vector>

namespace
{
// A button of the bar while its update handler runs.
class CToolCmdUI : public CCmdUI
{
public:
    void Enable(BOOL bOn = TRUE) override
    {
        // TB_ENABLEBUTTON and TB_CHECKBUTTON address a button by command id, not by index.
        m_pOther->SendMsg(TB_ENABLEBUTTON, m_nID, MAKELPARAM(bOn ? TRUE : FALSE, 0));
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int nCheck = 1) override { m_pOther->SendMsg(TB_CHECKBUTTON, m_nID, MAKELPARAM(nCheck ? TRUE : FALSE, 0)); }
    void SetRadio(BOOL bOn = TRUE) override { SetCheck(bOn ? 1 : 0); }
    // A text set by a handler is ignored, so the button keeps its label.
    void SetText(const char*) override {}
};
}

CToolBar::~CToolBar()
{
    // The control does not destroy a list given by TB_SETIMAGELIST, so the bar has to.
    if (m_hImages)
        ::ImageList_Destroy(m_hImages);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect, UINT nID)
{
    m_dwStyle = dwStyle & CBRS_ALL;
    DWORD dwWindowStyle = (dwStyle & ~CBRS_ALL) | dwCtrlStyle | CCS_TOP | CCS_NODIVIDER;
    if (m_dwStyle & CBRS_TOOLTIPS)
        dwWindowStyle |= TBSTYLE_TOOLTIPS;
    CRect rect(0, 0, 0, 0);
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEA, nullptr, dwWindowStyle | WS_CHILD, rect, pParentWnd, nID))
        return FALSE;
    // The control needs the structure size before any button is added, to know which TBBUTTON
    // layout the caller uses.
    SendMsg(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT nID)
{
    HINSTANCE hModule = GetResourceModule();
    HRSRC hInfo = ::FindResourceA(hModule, MAKEINTRESOURCEA(nID), MAKEINTRESOURCEA(RT_TOOLBAR_ID));
    const WORD* pData = hInfo ? static_cast<const WORD*>(::LockResource(::LoadResource(hModule, hInfo))) : nullptr;
    // The four header WORDs take 8 bytes, so the size is checked before the counts are read.
    if (!pData || ::SizeofResource(hModule, hInfo) < 8 || pData[0] != 1)
        return FALSE;
    int nWidth = pData[1], nHeight = pData[2], nItems = pData[3];
    // Each item adds a 2-byte id: three items need 8 + 6 = 14 bytes.
    if (::SizeofResource(hModule, hInfo) < (DWORD)(8 + 2 * nItems))
        return FALSE;

    // The bitmap is loaded before anything is changed, so a failure up to here leaves the old
    // images and buttons in place.
    HBITMAP hBitmap = (HBITMAP)::LoadImageA(hModule, MAKEINTRESOURCEA(nID), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!hBitmap)
        return FALSE;
    if (m_hImages)
        ::ImageList_Destroy(m_hImages);
    m_hImages = ::ImageList_Create(nWidth, nHeight, ILC_COLOR24 | ILC_MASK, nItems, 0);
    ::ImageList_AddMasked(m_hImages, hBitmap, RGB(192, 192, 192));
    ::DeleteObject(hBitmap);
    SendMsg(TB_SETIMAGELIST, 0, (LPARAM)m_hImages);

    std::vector<TBBUTTON> buttons;
    int nImage = 0;
    for (int i = 0; i < nItems; ++i)
    {
        TBBUTTON button = {};
        button.idCommand = pData[4 + i];
        if (button.idCommand == 0)
        {
            button.fsStyle = BTNS_SEP;
            // For a separator iBitmap is its width in pixels, not an image index.
            button.iBitmap = 6;
        }
        else
        {
            button.fsStyle = BTNS_BUTTON;
            button.fsState = TBSTATE_ENABLED;
            // Only real buttons use up an image: ids 100, 0, 101 get image 0, a gap and image 1,
            // so the strip has no picture for separators.
            button.iBitmap = nImage++;
        }
        buttons.push_back(button);
    }
    SendMsg(TB_ADDBUTTONSA, buttons.size(), (LPARAM)buttons.data());
    // The extra 7 pixels leave room for the button's edges around the image: 16 x 15 images give
    // 23 x 22 buttons.
    SetSizes(CSize(nWidth + 7, nHeight + 7), CSize(nWidth, nHeight));
    return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage)
{
    SendMsg(TB_SETBITMAPSIZE, 0, MAKELPARAM(sizeImage.cx, sizeImage.cy));
    SendMsg(TB_SETBUTTONSIZE, 0, MAKELPARAM(sizeButton.cx, sizeButton.cy));
}

UINT CToolBar::GetItemID(int nIndex) const
{
    TBBUTTON button = {};
    // A bad index gives 0, the same as a separator from LoadToolBar, and OnUpdateCmdUI skips both.
    if (!SendMsg(TB_GETBUTTON, nIndex, (LPARAM)&button))
        return 0;
    return (UINT)button.idCommand;
}

BOOL CToolBar::SetButtonText(int nIndex, const char* pszText)
{
    TBBUTTONINFOA info = {};
    info.cbSize = sizeof(info);
    // TBIF_BYINDEX makes the control read nIndex as a position; without it the value would be
    // taken for a command id.
    info.dwMask = TBIF_TEXT | TBIF_BYINDEX;
    info.pszText = const_cast<char*>(pszText);
    return (BOOL)SendMsg(TB_SETBUTTONINFOA, nIndex, (LPARAM)&info);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler)
{
    CToolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = (UINT)GetCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex)
    {
        state.m_nID = GetItemID(state.m_nIndex);
        if (state.m_nID != 0)
            state.DoUpdate(pTarget, bDisableIfNoHandler);
    }
}
