// A DLL that shows a modal dialog from its own resources: centred over its owner, with a child
// button subclassed by an object that has a message map of its own.
#include "UiDialogDllIds.h"

#include "ui/Dialog.h"
#include "ui/ResourceModule.h"

namespace
{
class CLinkButton : public CWnd
{
public:
    int* m_pnMouseMoves = nullptr;

    DECLARE_MESSAGE_MAP()
    void OnMouseMove(UINT, CPoint)
    {
        if (m_pnMouseMoves)
            ++*m_pnMouseMoves;
    }
};

BEGIN_MESSAGE_MAP(CLinkButton, CWnd)
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

class CReportDlg : public CDialog
{
public:
    CReportDlg(CWnd* pOwner, int* pnMouseMoves) : CDialog(IDD_REPORT, pOwner) { m_link.m_pnMouseMoves = pnMouseMoves; }

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CenterWindow();
        m_link.SubclassDlgItem(IDC_LINK, this);
        return TRUE;
    }

    DECLARE_MESSAGE_MAP()
    void OnDrawItem(int, LPDRAWITEMSTRUCT pDrawItem)
    {
        CDC* pDC = CDC::FromHandle(pDrawItem->hDC);
        pDC->SetTextColor(RGB(0, 0, 200));
        pDC->SetBkMode(TRANSPARENT);
        CRect rect(pDrawItem->rcItem);
        pDC->DrawString(m_link.GetText(), &rect, DT_SINGLELINE | DT_LEFT | DT_TOP);
    }

private:
    CLinkButton m_link;
};

BEGIN_MESSAGE_MAP(CReportDlg, CDialog)
    ON_WM_DRAWITEM()
END_MESSAGE_MAP()
}

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD nReason, void*)
{
    if (nReason == DLL_PROCESS_ATTACH)
    {
        SetResourceModule(hInstance);
        ::DisableThreadLibraryCalls(hInstance);
    }
    return TRUE;
}

extern "C" INT_PTR __stdcall ShowReport(HWND hOwner, int* pnMouseMoves)
{
    CReportDlg dialog(CWnd::FromHandle(hOwner), pnMouseMoves);
    return dialog.DoModal();
}
