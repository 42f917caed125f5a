// A small program on the class library: application object, a top-level window of a class with
// the program's icon, a button whose handler changes the title, another that asks a question in a
// message box, a list, a tree, a combo box, a toolbar and a status bar for the tests that read
// another process's windows, and the message loop.
#include "DemoProgramIds.h"

#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <commctrl.h>

namespace
{
// Creation runs in two steps: OnCreate makes the button and the edit field, then
// CreateItemControls makes and fills the rest. The handlers report their outcome in the window's
// title, where a test in another process can read it.
class CDemoWindow : public CWnd
{
public:
    DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA pCreate)
    {
        // The base class goes first. A result of -1 from here makes Windows destroy the window, so
        // the CreateEx call in InitInstance fails and the program does not start.
        if (CWnd::OnCreate(pCreate) == -1)
            return -1;
        // The rectangles give left, top, right and bottom, so this button is 100 wide and 30 high.
        CRect buttonRect(10, 10, 110, 40);
        CRect editRect(120, 12, 300, 36);
        if (!m_button.Create("BUTTON", "Greet", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, buttonRect, this, IDC_GREET) ||
            !m_edit.CreateEx(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                             editRect, this, IDC_INPUT))
            return -1;
        m_button.SetFont((HFONT)::GetStockObject(DEFAULT_GUI_FONT));
        m_edit.SetFont((HFONT)::GetStockObject(DEFAULT_GUI_FONT));
        return CreateItemControls() ? 0 : -1;
    }
    // With "Ann" in the edit field the title becomes "Hello, Ann"; an empty field leaves just
    // "Hello, ".
    void OnGreet() { SetText("Hello, " + m_edit.GetText()); }
    void OnAsk()
    {
        // The call blocks until the box is answered. Any result other than IDYES, a failure
        // included, counts as No.
        int nAnswer = MsgBox("Back up the music folder now?", "Question", MB_YESNO | MB_ICONQUESTION);
        SetText(nAnswer == IDYES ? "Answer: Yes" : "Answer: No");
    }
    void OnPeriodChosen()
    {
        // CB_GETLBTEXT takes no buffer size, so the buffer must hold the longest entry and its
        // final zero. "Monthly" needs 8 of the 64 bytes; a longer period name must still fit.
        char szText[64] = "";
        int nIndex = (int)m_combo.SendMsg(CB_GETCURSEL);
        m_combo.SendMsg(CB_GETLBTEXT, nIndex, (LPARAM)szText);
        SetText(CString("Chosen: ") + szText);
    }
    void OnDestroy()
    {
        // Posting the quit message ends the message loop, and with it the program, once this
        // window is gone.
        CWnd::OnDestroy();
        ::PostQuitMessage(0);
    }

private:
    bool CreateItemControls()
    {
        HFONT hFont = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
        // The chain stops at the first control that fails, and OnCreate then gives up. The combo
        // box's height of 100 includes its dropped list. The status bar gets an empty rectangle
        // because it works out its own place along the bottom edge.
        if (!m_ask.Create("BUTTON", "Ask", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, CRect(310, 10, 370, 40), this, IDC_ASK) ||
            !m_list.CreateEx(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT,
                             CRect(10, 50, 200, 160), this, IDC_ITEMS) ||
            !m_tree.CreateEx(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS,
                             CRect(210, 50, 370, 160), this, IDC_FOLDERS) ||
            !m_combo.Create(WC_COMBOBOXA, "", WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(380, 50, 470, 150), this,
                            IDC_PERIOD) ||
            !m_tools.Create(TOOLBARCLASSNAMEA, "",
                            WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER,
                            CRect(10, 166, 300, 196), this, IDC_TOOLS) ||
            !m_status.Create(STATUSCLASSNAMEA, "", WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_STATUS))
            return false;
        // A stock font belongs to the system, so it is shared by all the controls and never
        // deleted.
        for (CWnd* pControl : {&m_ask, &m_list, &m_tree, &m_combo, &m_tools, &m_status})
            pControl->SetFont(hFont);

        const char* columns[] = {"Name", "Size"};
        for (int i = 0; i < 2; ++i)
        {
            // The initialisers follow the structure's order: mask, alignment (0 is left), width in
            // pixels, text. Without LVCF_WIDTH the 90 would be ignored.
            LVCOLUMNA column = {LVCF_TEXT | LVCF_WIDTH, 0, 90, const_cast<char*>(columns[i])};
            m_list.SendMsg(LVM_INSERTCOLUMNA, i, (LPARAM)&column);
        }
        const char* rows[][2] = {{"notes.txt", "12 KB"}, {"photo.jpg", "2 MB"}};
        for (int i = 0; i < 2; ++i)
        {
            // Inserting creates the row with its first column only, and iSubItem must be 0 for
            // that. The second column is then set on the existing row: for i = 1, "photo.jpg" is
            // inserted first and "2 MB" follows.
            LVITEMA item = {LVIF_TEXT, i, 0, 0, 0, const_cast<char*>(rows[i][0])};
            m_list.SendMsg(LVM_INSERTITEMA, 0, (LPARAM)&item);
            item.iSubItem = 1;
            item.pszText = const_cast<char*>(rows[i][1]);
            m_list.SendMsg(LVM_SETITEMTEXTA, i, (LPARAM)&item);
        }

        // Each call returns the handle that the next level needs as its parent, so parents come
        // first. The result is Documents with Letters and Media below it, and Music below Media.
        HTREEITEM hRoot = AddFolder("Documents", TVI_ROOT);
        AddFolder("Letters", hRoot);
        AddFolder("Music", AddFolder("Media", hRoot));
        // Expanding works only once the root has children. Media stays collapsed, so Music exists
        // in the tree but is not displayed at first.
        m_tree.SendMsg(TVM_EXPAND, TVE_EXPAND, (LPARAM)hRoot);

        for (const char* pszPeriod : {"Daily", "Weekly", "Monthly"})
            m_combo.SendMsg(CB_ADDSTRING, 0, (LPARAM)pszPeriod);
        // Selecting by message sends no CBN_SELCHANGE, so OnPeriodChosen does not run and the
        // title keeps its first text.
        m_combo.SendMsg(CB_SETCURSEL, 0);

        // The toolbar must learn the structure's size before any button is added, as it uses it to
        // tell which version of TBBUTTON it is given.
        m_tools.SendMsg(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
        TBBUTTON buttons[2] = {};
        const char* labels[] = {"Backup", "Restore"};
        const int commands[] = {ID_TOOL_BACKUP, ID_TOOL_RESTORE};
        for (int i = 0; i < 2; ++i)
        {
            // The buttons have no picture, only text beside where one would be.
            buttons[i].iBitmap = I_IMAGENONE;
            buttons[i].idCommand = commands[i];
            buttons[i].fsState = TBSTATE_ENABLED;
            buttons[i].fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
            // The field takes either a string index or a pointer. Here it is a pointer to a
            // literal, which lasts as long as the program.
            buttons[i].iString = (INT_PTR)labels[i];
        }
        m_tools.SendMsg(TB_ADDBUTTONSA, 2, (LPARAM)buttons);

        // These are right edges, not widths: the first part runs from 0 to 200, and -1 stretches
        // the second to the bar's end.
        int panes[] = {200, -1};
        m_status.SendMsg(SB_SETPARTS, 2, (LPARAM)panes);
        m_status.SendMsg(SB_SETTEXTA, 0, (LPARAM)"Ready");
        m_status.SendMsg(SB_SETTEXTA, 1, (LPARAM)"2 items");
        return true;
    }

    // TVI_LAST keeps siblings in the order of the calls. A failed insert returns null.
    HTREEITEM AddFolder(const char* pszName, HTREEITEM hParent)
    {
        TVINSERTSTRUCTA insert = {};
        insert.hParent = hParent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = const_cast<char*>(pszName);
        return (HTREEITEM)m_tree.SendMsg(TVM_INSERTITEMA, 0, (LPARAM)&insert);
    }

    CWnd m_button;
    CWnd m_edit;
    CWnd m_ask;
    CWnd m_list;
    CWnd m_tree;
    CWnd m_combo;
    CWnd m_tools;
    CWnd m_status;
};

BEGIN_MESSAGE_MAP(CDemoWindow, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_GREET, OnGreet)
    ON_BN_CLICKED(IDC_ASK, OnAsk)
    ON_CBN_SELCHANGE(IDC_PERIOD, OnPeriodChosen)
END_MESSAGE_MAP()

class CDemoApp : public CWinApp
{
public:
    BOOL InitInstance() override
    {
        // A system colour used as a class brush is given as its index plus one, so that index 0 is
        // not mistaken for no brush.
        const char* pszClass = RegisterWindowClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                                   (HBRUSH)(COLOR_BTNFACE + 1), LoadAppIcon(IDI_DEMO));
        // OnCreate runs inside this call, so all the controls exist before the window is first
        // shown.
        if (!m_window.CreateEx(0, pszClass, m_strAppName, WS_OVERLAPPEDWINDOW, 40, 40, 500, 260, nullptr, nullptr))
            return FALSE;
        m_pMainWnd = &m_window;
        m_window.ShowWindow(m_nCmdShow);
        m_window.UpdateWindow();
        return TRUE;
    }

private:
    // Being a member of the global application object, the window object outlives the window it
    // wraps.
    CDemoWindow m_window;
};

CDemoApp theApp;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR pszCmdLine, int nCmdShow)
{
    return RunWinApp(hInstance, pszCmdLine, nCmdShow);
}
