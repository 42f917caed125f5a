// A small program on the class library: application object, a top-level window of a class with
// the program's icon, a button whose handler changes the title, and the message loop.
#include "DemoProgramIds.h"

#include "ui/WinApp.h"
#include "ui/Wnd.h"

namespace
{
class CDemoWindow : public CWnd
{
public:
    DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA pCreate)
    {
        if (CWnd::OnCreate(pCreate) == -1)
            return -1;
        CRect buttonRect(10, 10, 110, 40);
        CRect editRect(120, 12, 300, 36);
        if (!m_button.Create("BUTTON", "Greet", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, buttonRect, this, IDC_GREET) ||
            !m_edit.CreateEx(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                             editRect, this, IDC_INPUT))
            return -1;
        m_button.SetFont((HFONT)::GetStockObject(DEFAULT_GUI_FONT));
        m_edit.SetFont((HFONT)::GetStockObject(DEFAULT_GUI_FONT));
        return 0;
    }
    void OnGreet() { SetText("Hello, " + m_edit.GetText()); }
    void OnDestroy()
    {
        CWnd::OnDestroy();
        ::PostQuitMessage(0);
    }

private:
    CWnd m_button;
    CWnd m_edit;
};

BEGIN_MESSAGE_MAP(CDemoWindow, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_GREET, OnGreet)
END_MESSAGE_MAP()

class CDemoApp : public CWinApp
{
public:
    BOOL InitInstance() override
    {
        const char* pszClass = RegisterWindowClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                                   (HBRUSH)(COLOR_BTNFACE + 1), LoadAppIcon(IDI_DEMO));
        if (!m_window.CreateEx(0, pszClass, m_strAppName, WS_OVERLAPPEDWINDOW, 40, 40, 360, 120, nullptr, nullptr))
            return FALSE;
        m_pMainWnd = &m_window;
        m_window.ShowWindow(m_nCmdShow);
        m_window.UpdateWindow();
        return TRUE;
    }

private:
    CDemoWindow m_window;
};

CDemoApp theApp;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR pszCmdLine, int nCmdShow)
{
    return RunWinApp(hInstance, pszCmdLine, nCmdShow);
}
