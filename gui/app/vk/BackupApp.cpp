// Winsock before windows.h.
#include "transfer/BaseSocket.h"

#include "gui/app/vk/BackupApp.h"

#include "foundation/AppPaths.h"
#include "foundation/Serialization.h"
#include "foundation/Tracer.h"
#include "gui/app/AboutDlg.h"
#include "gui/app/CommandImages.h"
#include "gui/app/CommandLine.h"
#include "gui/app/CommandLineActions.h"
#include "gui/app/EngineClient.h"
#include "gui/app/MainFrame.h"
#include "gui/app/MainFrameIds.h"
#include "gui/app/MainView.h"
#include "gui/app/WaitDlg.h"
#include "gui/app/vk/VkResource.h"
#include "gui/controls/MenuXP.h"
#include "gui/controls/SysImageList.h"

#include <objbase.h>

#include <cstdio>
#include <vector>

namespace
{
const int CONNECT_ATTEMPTS = 3;
const DWORD CONNECT_RETRY_WAIT_MS = 1000;
// How long a second copy looks for the running copy's window before it tries the mutex again.
const DWORD HANDOVER_WAIT_MS = 2000;
const int HANDOVER_ROUNDS = 5;
const int FETCH_ATTEMPTS = 2;
// How long a program on its way out waits for a busy engine to take the lines kept for it.
const DWORD KEPT_LINES_WAIT_MS = 60000;

bool HasKnownOption(const std::string& strCmdLine)
{
    CCommandLineOptions options;
    BuildCommandLineOptions(options);
    CCommandLineArgs args;
    return args.Parse(strCmdLine.c_str(), options);
}

void ShowError(const std::string& strText)
{
    GetApp()->MsgBox(strText.c_str(), MB_OK | MB_ICONERROR);
}
} // namespace

BEGIN_MESSAGE_MAP(CBackupApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

CBackupApp::CBackupApp() : CWinApp(nullptr), m_bSecondInstance(false), m_bObeyingHandOver(false)
{
    HANDLE hMutex = ::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, GetGuiFileName());
    if (hMutex != nullptr || ::GetLastError() == ERROR_ACCESS_DENIED)
    {
        m_hMutex.Attach(hMutex);
        m_bSecondInstance = true;
        return;
    }
    // A failed creation leaves the program running without the guard.
    m_hMutex.Attach(::CreateMutexA(nullptr, TRUE, GetGuiFileName()));
}

CBackupApp::~CBackupApp()
{
    UnregisterTracedThread();
    m_hMutex.Close();
}

BOOL CBackupApp::InitInstance()
{
    RegisterTracedThread();
    TRACED_OPERATION("BOOL CBackupApp::InitInstance()");
    ::CoInitialize(nullptr);
    if (m_bSecondInstance && HandOverToRunningCopy())
        return FALSE;
    // The shell builds its icon lists for the main window meanwhile.
    PrepareSystemImageLists();
    // Other copies started from now on hand their command lines to this one.
    m_receiver.Create();
    SetSystemCodePageLocale();
    CBaseSocket::WSAStartup();

    CEngineClient& client = GetEngineClient();
    const ErrorID nResult = ConnectToEngine();
    if (nResult != ERR_OK)
    {
        char szText[1024];
        std::snprintf(szText, sizeof(szText), "Failed to initialize communication with %s engine.\n\nReason: %s",
                      GetProductName(), GetErrorText(nResult).c_str());
        ShowError(szText);
        return FALSE;
    }
    if (!FetchConfiguration())
    {
        client.m_channel.Close();
        return FALSE;
    }
    const BOOL bOpen = ProcessCommandLine();
    ProcessHandedOverCommandLines();
    if (!bOpen)
    {
        ObeyKeptCommandLines();
        client.m_channel.Close();
        return FALSE;
    }
    // From now on the message loop delivers the lines of copies started later (Explorer's
    // "Add to Backup Set" while the window is open).
    m_receiver.SetArrivalHandler([this]() { OnCommandLineHandedOver(); });
    // The menu hook waits until the program first waits for its user (OnIdle) or gets input
    // (PreTranslateMessage): a thread hook on every sent message costs each of them a trip to the
    // window system, a third of the time to the first picture. No menu can open before input,
    // and a popup gets the look only while the frame, which is not shown yet, is in front.
    return CreateMainFrame();
}

void CBackupApp::InstallMenuHook()
{
    if (m_bMenuHookInstalled)
        return;
    m_bMenuHookInstalled = true;
    CMenuXP::InstallHook();
}

BOOL CBackupApp::OnIdle(LONG lCount)
{
    InstallMenuHook();
    return CWinApp::OnIdle(lCount);
}

BOOL CBackupApp::PreTranslateMessage(MSG* pMsg)
{
    const UINT message = pMsg->message;
    if ((message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
        (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK))
        InstallMenuHook();
    return CWinApp::PreTranslateMessage(pMsg);
}

BOOL CBackupApp::CreateMainFrame()
{
    // The frame deletes itself after its window; one that failed to be made is deleted here.
    CMainFrame* pFrame = new CMainFrame;
    m_pMainWnd = pFrame;
    InitCommandImages(IDB_MENU_IMAGES, IDB_MENU_IMAGES_DISABLED);
    if (!pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
    {
        m_pMainWnd = nullptr;
        if (pFrame->m_hWnd == nullptr)
            delete pFrame;
        return FALSE;
    }
    pFrame->ShowWindow(m_nCmdShow);
    // The bars show their states from the first picture on, not only after the first idle moment
    // (a hidden bar is not brought up to date).
    UpdateCommandItems();
    pFrame->UpdateWindow();
    return TRUE;
}

void CBackupApp::OnAppAbout()
{
    CAboutDlg dlg;
    dlg.DoModal();
}

int CBackupApp::ExitInstance()
{
    ObeyKeptCommandLines();
    // Nobody can hand a line to a copy that is leaving: a second copy then takes over.
    m_receiver.Destroy();
    ::CoUninitialize();
    if (m_bMenuHookInstalled)
        CMenuXP::UninstallHook();
    return CWinApp::ExitInstance();
}

BOOL CBackupApp::ProcessCommandLine()
{
    const CommandLineOutcome outcome = ObeyCommandLineText(m_lpCmdLine, GetEngineClient(), true);
    if (outcome.bEngineBusy)
        m_receiver.KeepForLater(m_lpCmdLine);
    return outcome.bOpen ? TRUE : FALSE;
}

bool CBackupApp::HandOverToRunningCopy()
{
    // Without an option there is nothing to hand over: the copy ends as before.
    if (!HasKnownOption(m_lpCmdLine))
        return true;
    for (int i = 0; i < HANDOVER_ROUNDS; ++i)
    {
        if (HandOverCommandLine(m_lpCmdLine, HANDOVER_WAIT_MS))
            return true;
        // The running copy may have ended meanwhile: then this one takes its place.
        if (TakeOverMutex())
            return false;
    }
    ShowError(std::string(GetProductName()) + " is running and did not take the command line:\n\n" + m_lpCmdLine);
    return true;
}

bool CBackupApp::TakeOverMutex()
{
    if (!m_hMutex.IsValid())
        return false;
    const DWORD dwWait = ::WaitForSingleObject(m_hMutex, 0);
    if (dwWait != WAIT_OBJECT_0 && dwWait != WAIT_ABANDONED)
        return false;
    m_bSecondInstance = false;
    return true;
}

ErrorID CBackupApp::ConnectToEngine()
{
    ErrorID nResult = ERR_OK;
    for (int nAttempt = 1; nAttempt <= CONNECT_ATTEMPTS; ++nAttempt)
    {
        nResult = GetEngineClient().Connect();
        if (nResult == ERR_OK)
            return ERR_OK;
        if (nAttempt < CONNECT_ATTEMPTS)
            ::Sleep(CONNECT_RETRY_WAIT_MS);
    }
    return nResult;
}

bool CBackupApp::FetchConfiguration()
{
    CEngineClient& client = GetEngineClient();
    ErrorID nResult = ERR_OK;
    // A request that was waiting when the connection was lost fails even when the user got the
    // engine back: that case gets a second request.
    for (int nAttempt = 0; nAttempt < FETCH_ATTEMPTS && !client.IsLeaving(); ++nAttempt)
    {
        CStaticProperties props;
        nResult = SendKernelRequest(client.m_channel, KernelCommand::GetProperties, true, props);
        if (nResult == ERR_OK)
        {
            client.m_props = props;
            return true;
        }
    }
    if (client.IsLeaving())
        return false;
    ShowError(std::string("Failed to read the backup set from the ") + GetProductName() + " engine.\n\nReason: " +
              GetErrorText(nResult));
    return false;
}

bool CBackupApp::ProcessHandedOverCommandLines()
{
    bool bOpen = false;
    std::string strCmdLine;
    while (m_receiver.TakeCommandLine(strCmdLine))
    {
        const CommandLineOutcome outcome = ObeyCommandLineText(strCmdLine.c_str(), GetEngineClient(), true);
        if (outcome.bEngineBusy)
        {
            // The lines behind it wait too: a later one may undo what it does.
            m_receiver.KeepForLater(strCmdLine);
            break;
        }
        bOpen = outcome.bOpen || bOpen;
    }
    return bOpen;
}

void CBackupApp::ObeyKeptCommandLines()
{
    CEngineClient& client = GetEngineClient();
    ProcessHandedOverCommandLines();
    bool bWaited = true;
    if (m_receiver.HasCommandLines() && !client.IsLeaving())
    {
        // The window may be gone already: the wait says what the program still does.
        CKeptLinesObeyed condition(*this);
        CWaitDlg dlg(&condition, GetProductName(), "Adding the handed-over paths to the backup set...",
                     "The paths handed over to this program are not in the backup set yet.\n"
                     "Stop waiting and leave them out?");
        bWaited = dlg.DoModal() == IDOK;
    }
    std::string strCmdLine;
    if (!bWaited)
    {
        // The user chose to leave them out.
        while (m_receiver.TakeCommandLine(strCmdLine))
        {
        }
        return;
    }
    // Past the wait a refusal is reported like any other failure.
    while (m_receiver.TakeCommandLine(strCmdLine))
        ProcessCommandLineText(strCmdLine.c_str(), client);
}

CBackupApp::CKeptLinesObeyed::CKeptLinesObeyed(CBackupApp& app) : m_app(app), m_dwStart(::GetTickCount())
{
}

bool CBackupApp::CKeptLinesObeyed::IsDone()
{
    if (GetEngineClient().IsLeaving() || ::GetTickCount() - m_dwStart >= KEPT_LINES_WAIT_MS)
        return true;
    m_app.ProcessHandedOverCommandLines();
    return !m_app.m_receiver.HasCommandLines();
}

void CBackupApp::OnCommandLineHandedOver()
{
    // A line that arrives while one is obeyed (a message box of its failure runs a loop) waits
    // in the queue for the loop below.
    if (m_bObeyingHandOver)
        return;
    CMainFrame* pFrame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    CMainView* pView = pFrame != nullptr ? pFrame->GetMainView() : nullptr;
    // A sheet that runs commits the copy of the set it took when it opened: a line obeyed now
    // would be undone by it. The lines wait until it has closed.
    std::string strWaiting;
    if (pView != nullptr && pView->m_hWnd != nullptr && pView->IsSheetRunning() &&
        m_receiver.TakeCommandLine(strWaiting))
    {
        m_receiver.KeepForLater(strWaiting);
        return;
    }
    m_bObeyingHandOver = true;
    const bool bOpen = ProcessHandedOverCommandLines();
    m_bObeyingHandOver = false;
    // The engine's state may have changed and changed back between two polls of the view.
    pFrame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    pView = pFrame != nullptr ? pFrame->GetMainView() : nullptr;
    if (pView != nullptr && pView->m_hWnd != nullptr)
        pView->ShowSetChangedElsewhere();
    HWND hFrame = CWnd::SafeHwnd(m_pMainWnd);
    if (bOpen && hFrame != nullptr)
    {
        if (::IsIconic(hFrame))
            ::ShowWindow(hFrame, SW_RESTORE);
        ::SetForegroundWindow(hFrame);
    }
}
