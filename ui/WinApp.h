#pragma once
// CWinApp: the application object of a program (one per process, a static object built before
// the entry point runs). The program's WinMain calls RunWinApp, which runs InitInstance, the
// message loop with its idle processing (command-UI updates of the main window's bars) and
// ExitInstance.
//
//     CBackupApp theApp;
//     int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR pszCmdLine, int nCmdShow)
//     {
//         return RunWinApp(hInstance, pszCmdLine, nCmdShow);
//     }

#include "ui/CmdTarget.h"
#include "ui/String.h"

#include <windows.h>

#include <exception>

class CWnd;

// Commands the library's classes answer on their own.
const UINT ID_APP_ABOUT = 57664;          // 0xE140
const UINT ID_APP_EXIT = 57665;           // 0xE141
const UINT ID_VIEW_TOOLBAR = 59392;       // 0xE800
const UINT ID_VIEW_STATUS_BAR = 59393;    // 0xE801
const UINT ID_EDIT_COPY = 57634;
const UINT ID_EDIT_CUT = 57635;
const UINT ID_EDIT_PASTE = 57637;
const UINT ID_EDIT_UNDO = 57643;
const UINT ID_NEXT_PANE = 57680;
const UINT ID_PREV_PANE = 57681;
const UINT ID_WIZFINISH = 12325;
// The application's title when the object names none.
const UINT IDS_APP_TITLE = 57344;         // 0xE000

class CWinApp : public CCmdTarget
{
public:
    explicit CWinApp(const char* pszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance();
    virtual int Run();
    // Called while the queue is empty with a count from 0; TRUE asks for another call. The
    // first call updates the command UI of the main window and its bars and deletes the
    // temporary wrappers.
    virtual BOOL OnIdle(LONG lCount);
    // Brings the main window's command items (toolbar buttons, status panes) up to date, as the
    // first idle moment does.
    void UpdateCommandItems();
    // Whether the message just handled calls for idle work: input, timers and commands do; mouse
    // moves, paints and the caret's blink do not, so that moving the mouse over a window does not
    // update every command item on the way.
    virtual BOOL IsIdleMessage(const MSG* pMsg);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // A C++ exception that reached a window procedure: shown in a message box by default; the
    // result is what the window procedure returns (-1 for WM_CREATE, so creation fails).
    virtual LRESULT ProcessWndProcException(std::exception_ptr pException, const MSG* pMsg);

    // Retrieves and dispatches one message; false on WM_QUIT.
    bool PumpMessage();
    int MsgBox(const char* pszText, UINT nType = MB_OK, HWND hOwner = nullptr);
    HICON LoadAppIcon(UINT nID) const;

    HINSTANCE m_hInstance = nullptr;
    const char* m_lpCmdLine = "";      // the command line after the program's name
    int m_nCmdShow = SW_SHOWNORMAL;
    CString m_strAppName;
    CWnd* m_pMainWnd = nullptr;
    int m_nExitCode = 0;
    MSG m_msgCur = {};                 // the message PumpMessage handled last

    DECLARE_MESSAGE_MAP()
    void OnAppExit();
};

// The application object, or null in a process that has none (a DLL's host, a test).
CWinApp* GetApp();
CWnd* GetMainWnd();
// The title of message boxes: the application's name, or the program's file name.
CString GetAppTitle();

// The entry of a program: sets up the application object and runs it.
int RunWinApp(HINSTANCE hInstance, const char* pszCmdLine, int nCmdShow);

// Offers a message to PreTranslateMessage of the windows from its target up to its top-level
// window; TRUE when one of them took it.
BOOL PreTranslateThroughParents(MSG* pMsg);

// What the window procedure does with a C++ exception (the application's handler, or a trace
// entry when there is no application object).
LRESULT ReportWindowProcException(std::exception_ptr pException, const MSG& msg);
// The text shown for an exception.
CString DescribeException(std::exception_ptr pException);
