#pragma once
// A small message with "&Do not show this again": making the object shows the message (modally,
// before the constructor returns) unless the user ticked the box for this caption before and
// pressed OK. The choice is kept per user under Settings\Info, named by the caption's id.

#include "ui/Dialog.h"

class CInfoMessageDlg : public CDialog
{
public:
    CInfoMessageDlg(UINT nCaptionId, UINT nTextId, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    int m_bDoNotShow = FALSE;
    UINT m_nCaptionId;
    UINT m_nTextId;
};
