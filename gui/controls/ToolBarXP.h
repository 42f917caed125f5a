#pragma once
// CToolBarXP: the main frame's toolbar: buttons with text labels from a toolbar resource and a
// string resource, and 32-bit colour image lists for the normal, hot and disabled states. The
// main frame calls LoadToolBarResource, CreateImageList (0 normal, 1 disabled), LoadButtonTexts
// and SetupButtons in this order after creating the bar.
//
// The image lists are filled against the system's button face and rebuilt for the new colours
// when the system colours change (before Windows XP; later systems draw the alpha themselves).

#include "gui/controls/BitmapImageList.h"
#include "ui/ToolBar.h"

class CToolBarXP : public CToolBar
{
public:
    ~CToolBarXP() override;

    // Resource nID of type 241: version, image width and height, item count, then one command id
    // per item (0 for a separator).
    BOOL LoadToolBarResource(UINT nID);
    // False for another list than 0 or 1, for a list that exists, without a toolbar resource,
    // and when the list cannot be made or filled.
    bool CreateImageList(int nList, UINT nBitmapID);
    // String nID: one text per button, separated by line feeds. Only once.
    BOOL LoadButtonTexts(UINT nID);
    void SetupButtons();

    CBitmapImageList& GetImageList(int nList) { return nList == 0 ? m_imlNormal : m_imlDisabled; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnSysColorChange();

private:
    struct ToolBarData
    {
        WORD wVersion;
        WORD wWidth;
        WORD wHeight;
        WORD wItemCount;
        WORD aItems[1];
    };
    void RebuildImageList(CBitmapImageList& list, UINT nMessage, UINT nHotMessage);

    const ToolBarData* m_pToolBarData = nullptr;
    CBitmapImageList m_imlNormal;
    CBitmapImageList m_imlDisabled;
    CString m_strTexts;
    char* m_pszTexts = nullptr;
};
