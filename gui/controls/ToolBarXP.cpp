#include "gui/controls/ToolBarXP.h"

#include "ui/ResourceModule.h"
#include "ui/WindowMessages.h"

#include <vector>

namespace
{
const int SEPARATOR_WIDTH = 6;
}   // namespace

BEGIN_MESSAGE_MAP(CToolBarXP, CToolBar)
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

CToolBarXP::~CToolBarXP()
{
    m_pszTexts = nullptr;
    m_imlNormal.Destroy();
    m_imlDisabled.Destroy();
}

BOOL CToolBarXP::LoadToolBarResource(UINT nID)
{
    HINSTANCE hModule = GetResourceModule();
    HRSRC hInfo = ::FindResourceA(hModule, MAKEINTRESOURCEA(nID), MAKEINTRESOURCEA(RT_TOOLBAR_ID));
    HGLOBAL hData = hInfo != nullptr ? ::LoadResource(hModule, hInfo) : nullptr;
    const ToolBarData* pData = hData != nullptr ? (const ToolBarData*)::LockResource(hData) : nullptr;
    const DWORD nSize = hInfo != nullptr ? ::SizeofResource(hModule, hInfo) : 0;
    // The item list must lie inside the resource.
    if (pData == nullptr || nSize < 8 || nSize < 8 + 2 * (DWORD)pData->wItemCount)
        return FALSE;
    m_pToolBarData = pData;
    return TRUE;
}

bool CToolBarXP::CreateImageList(int nList, UINT nBitmapID)
{
    if ((nList != 0 && nList != 1) || m_pToolBarData == nullptr)
        return false;
    CBitmapImageList& list = GetImageList(nList);
    if (list.GetSafeHandle() != nullptr)
        return false;
    if (!list.Create(m_pToolBarData->wWidth, m_pToolBarData->wHeight, m_pToolBarData->wItemCount, 0))
        return false;
    // The system colour index is recorded, so that a rebuild reads the new colour of that index.
    if (list.AddBitmapSysColor(nBitmapID, COLOR_BTNFACE) < 0)
    {
        list.Destroy();
        return false;
    }
    return true;
}

BOOL CToolBarXP::LoadButtonTexts(UINT nID)
{
    if (m_pszTexts != nullptr)
        return FALSE;
    CString strTexts;
    if (!strTexts.LoadFromResource(nID))
        return FALSE;
    strTexts.Trim("\n");
    if (strTexts.IsEmpty())
        return FALSE;
    strTexts += '\n';
    const int nLength = strTexts.GetLength();
    m_strTexts = strTexts;
    char* pszBuffer = m_strTexts.GetBuffer(nLength + 1);
    pszBuffer[nLength] = '\0';
    for (int i = 1; i < nLength; ++i)
        if (pszBuffer[i] == '\n')
            pszBuffer[i] = '\0';
    m_pszTexts = pszBuffer;
    return TRUE;
}

void CToolBarXP::SetupButtons()
{
    if (m_pszTexts != nullptr)
        SendMsg(TB_ADDSTRINGA, 0, (LPARAM)m_pszTexts);
    SendMsg(TB_SETIMAGELIST, 0, (LPARAM)m_imlNormal.GetSafeHandle());
    SendMsg(TB_SETHOTIMAGELIST, 0, (LPARAM)m_imlNormal.GetSafeHandle());
    SendMsg(TB_SETDISABLEDIMAGELIST, 0, (LPARAM)m_imlDisabled.GetSafeHandle());
    if (m_pToolBarData == nullptr)
        return;
    std::vector<TBBUTTON> buttons(m_pToolBarData->wItemCount);
    int nButton = 0;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        TBBUTTON& button = buttons[i];
        button = {};
        button.idCommand = m_pToolBarData->aItems[i];
        if (button.idCommand == 0)
        {
            button.fsStyle = TBSTYLE_SEP;
            button.iBitmap = SEPARATOR_WIDTH;
            continue;
        }
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = TBSTYLE_AUTOSIZE;
        button.iBitmap = nButton;
        button.iString = nButton;
        ++nButton;
    }
    if (!buttons.empty())
        SendMsg(TB_ADDBUTTONSA, buttons.size(), (LPARAM)buttons.data());
    CRect rcFirst;
    GetItemRect(0, &rcFirst);
    const int h = rcFirst.Height() + 3;
    SetSizes(CSize(h, h), CSize(m_pToolBarData->wWidth, m_pToolBarData->wHeight + 2));
}

void CToolBarXP::OnSysColorChange()
{
    RebuildImageList(m_imlNormal, TB_SETIMAGELIST, TB_SETHOTIMAGELIST);
    RebuildImageList(m_imlDisabled, TB_SETDISABLEDIMAGELIST, 0);
    CToolBar::OnSysColorChange();
}

void CToolBarXP::RebuildImageList(CBitmapImageList& list, UINT nMessage, UINT nHotMessage)
{
    CBitmapImageList rebuilt;
    if (!rebuilt.Rebuild(list))
        return;
    list.Swap(rebuilt);
    rebuilt.Destroy();
    SendMsg(nMessage, 0, (LPARAM)list.GetSafeHandle());
    if (nHotMessage != 0)
        SendMsg(nHotMessage, 0, (LPARAM)list.GetSafeHandle());
}
