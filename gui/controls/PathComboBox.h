#pragma once
// CPathComboBox: the editable path box above the backup-set explorer. The owner shows a folder
// with SetText; a typed path is confirmed with Enter (the parent gets the key and reads the text)
// and undone when the field loses the focus. The edit field has the edit context menu in the XP
// look, whose commands work on the field.

#include "gui/controls/MenuXPHandlers.h"
#include "ui/CommonCtrls.h"

class CPathComboBox;

// The combo box's edit field, taken over to see its focus loss and right clicks.
class CPathComboEdit : public CWnd
{
public:
    CPathComboBox* m_pComboBox = nullptr;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnContextMenu(CWnd*, CPoint) {}
};

class CPathComboBox : public CComboBoxEx
{
public:
    void SetText(const CString& strText);
    void RestoreText();
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The edit field once it was taken over, else null.
    CWnd* GetSubclassedEdit() { return m_wndEdit.m_hWnd ? &m_wndEdit : nullptr; }

protected:
    DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA pCreate);
    void OnDestroy();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnCloseUp();
    void OnContextMenu(CWnd*, CPoint) {}
    DECLARE_MENUXP_HANDLERS()
    void OnEditCommand(UINT nCommand);
    void OnUpdateEditCommand(CCmdUI* pCmdUI);

private:
    void SubclassEdit();

    CString m_strText;
    int m_nSel = -1;
    int m_nSkipRestore = 0;
    CPathComboEdit m_wndEdit;
};
