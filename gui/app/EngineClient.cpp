#include "gui/app/EngineClient.h"

#include "foundation/AppPaths.h"
#include "foundation/AutoHandle.h"
#include "foundation/Tracer.h"
#include "gui/app/ConnectionClosedDlg.h"
#include "gui/app/ModuleFolder.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

namespace
{
// Time the freshly started engine gets to create the channel's objects before the channel is
// tried again.
const DWORD ENGINE_START_WAIT_MS = 500;
// The longest the engine started here may take to open its channel while it runs: a loaded
// machine can hold a start up for many seconds, and a second engine started meanwhile would race
// the first for the engine's mutex.
const DWORD ENGINE_START_LIMIT_MS = 60000;
} // namespace

CEngineClient::CEngineClient() : m_hMainWindow(nullptr), m_bLeaving(false)
{
    m_channel.SetObserver(this);
}

CEngineClient::~CEngineClient()
{
    m_channel.SetObserver(nullptr);
    m_channel.Close();
}

std::string CEngineClient::GetEnginePath() const
{
    return m_strEnginePath.empty() ? GetModuleFolder() + GetEngineFileName() : m_strEnginePath;
}

ErrorID CEngineClient::Connect()
{
    TRACED_OPERATION("ErrorID CEngineClient::Connect()");
    if (m_channel.Open(true) == ERR_OK)
        return ERR_OK;
    if (!IsStartedEngineRunning())
    {
        const ErrorID nResult = StartEngine();
        if (nResult != ERR_OK)
            return nResult;
    }
    return WaitForStartedEngine();
}

bool CEngineClient::IsStartedEngineRunning() const
{
    return m_startedEngine.IsValid() && ::WaitForSingleObject(m_startedEngine, 0) == WAIT_TIMEOUT;
}

ErrorID CEngineClient::WaitForStartedEngine()
{
    // An engine that ended without a channel (one that found another engine running, or one that
    // failed) gives the failed open at once.
    const DWORD dwStart = ::GetTickCount();
    for (;;)
    {
        const bool bEnded = ::WaitForSingleObject(m_startedEngine, ENGINE_START_WAIT_MS) != WAIT_TIMEOUT;
        const ErrorID nResult = m_channel.Open(true);
        if (nResult == ERR_OK || bEnded || ::GetTickCount() - dwStart >= ENGINE_START_LIMIT_MS)
            return nResult;
    }
}

ErrorID CEngineClient::StartEngine()
{
    const std::string strPath = GetEnginePath();
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    ::GetStartupInfoA(&startup);
    PROCESS_INFORMATION info = {};
    if (!::CreateProcessA(strPath.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return LastErrorID();
    // The engine runs on its own; its process is kept only to see whether it still starts.
    m_startedEngine.Attach(info.hProcess);
    CAutoHandle thread(info.hThread);
    return ERR_OK;
}

ErrorID CEngineClient::Request(int nCommand, const std::string& strPath, FileInfoReply& result)
{
    return SendKernelRequest(m_channel, nCommand, strPath, result);
}

void CEngineClient::OnChannelClosed(bool bPeerClosed)
{
    if (!bPeerClosed && m_pLossListener != nullptr)
        m_pLossListener->OnEngineLost();
    if (bPeerClosed || !WaitForReconnect())
    {
        m_bLeaving = true;
        CloseMainWindow();
    }
}

void CEngineClient::CloseMainWindow()
{
    HWND hWnd = m_hMainWindow != nullptr ? m_hMainWindow : CWnd::SafeHwnd(GetMainWnd());
    if (hWnd != nullptr && ::IsWindow(hWnd))
        ::PostMessageA(hWnd, WM_CLOSE, 0, 0);
}

bool CEngineClient::WaitForReconnect()
{
    CConnectionClosedDlg dlg(m_channel);
    return dlg.DoModal() == IDOK;
}

CEngineClient& GetEngineClient()
{
    static CEngineClient s_client;
    return s_client;
}
