#pragma once
// The application object of the user's program: one copy per session, the connection to the
// engine, the configuration fetched from it, and the command line obeyed.

#include "foundation/AutoHandle.h"
#include "foundation/ErrorID.h"
#include "gui/app/CommandLineHandOver.h"
#include "gui/app/WaitDlg.h"
#include "ui/WinApp.h"

#include <windows.h>

#include <string>

class CBackupApp : public CWinApp
{
public:
    // Takes the single-instance mutex "vk.exe", or notes that another copy holds it.
    CBackupApp();
    ~CBackupApp() override;
    CBackupApp(const CBackupApp&) = delete;
    CBackupApp& operator=(const CBackupApp&) = delete;

    // The start-up sequence. FALSE: the program ends (ExitInstance still runs).
    BOOL InitInstance() override;
    int ExitInstance() override;

    // Obeys the command line; TRUE when the main window is to open.
    BOOL ProcessCommandLine();

    bool IsSecondInstance() const { return m_bSecondInstance; }

    BOOL OnIdle(LONG lCount) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnAppAbout();

private:
    // The main frame, made and shown; FALSE when it cannot be made.
    BOOL CreateMainFrame();
    // A second copy hands its command line over; false when it turned out to be the only copy.
    bool HandOverToRunningCopy();
    bool TakeOverMutex();
    ErrorID ConnectToEngine();
    // The configuration of the set: a failure ends the start-up, since an empty copy would offer
    // to replace the engine's set.
    bool FetchConfiguration();
    // Obeys the command lines that other copies handed over meanwhile; true when one asked for
    // the main window. A change of the set that a busy engine refused is kept, with the lines
    // behind it, and tried again later.
    bool ProcessHandedOverCommandLines();
    // On the way out: waits for the engine to take the kept lines, within a limit.
    void ObeyKeptCommandLines();

    // The kept lines were taken by the engine, the wait's time is up or the engine is leaving.
    class CKeptLinesObeyed : public IWaitCondition
    {
    public:
        explicit CKeptLinesObeyed(CBackupApp& app);
        bool IsDone() override;

    private:
        CBackupApp& m_app;
        DWORD m_dwStart;
    };
    // A line arrived while the program runs: obeyed, and the window brought up when it asks so.
    void OnCommandLineHandedOver();
    // The XP-look menu hook, once: see InitInstance.
    void InstallMenuHook();

    CAutoHandle m_hMutex;
    bool m_bSecondInstance;
    bool m_bObeyingHandOver;
    bool m_bMenuHookInstalled = false;
    CCommandLineReceiver m_receiver;
};
