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
// Time the freshly started engine gets to create the channel's objects.
const DWORD ENGINE_START_WAIT_MS = 500;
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
    const ErrorID nResult = StartEngine();
    if (nResult != ERR_OK)
        return nResult;
    ::Sleep(ENGINE_START_WAIT_MS);
    return m_channel.Open(true);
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
    // The engine runs on its own; nothing here waits for it.
    CAutoHandle process(info.hProcess);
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
