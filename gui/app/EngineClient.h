#pragma once
// The user's program's one connection to the engine: its working copy of the backup set's
// configuration and the client side of the request channel. Every window sends its requests
// through the channel held here, on the GUI thread, one at a time.

#include "foundation/AutoHandle.h"
#include "foundation/SharedMemChannel.h"
#include "gui/app/KernelRequest.h"
#include "model/StaticProperties.h"

#include <windows.h>

#include <string>

// Told when the engine went away without a notice, before the "Connection Closed" dialog waits
// for it: what the windows show of the engine's operation is no longer so.
class IEngineLossListener
{
public:
    virtual ~IEngineLossListener() {}
    virtual void OnEngineLost() = 0;
};

class CEngineClient : public IChannelObserver
{
public:
    CEngineClient();
    // Closes the channel, which tells the engine to wait for its next client.
    ~CEngineClient() override;
    CEngineClient(const CEngineClient&) = delete;
    CEngineClient& operator=(const CEngineClient&) = delete;

    // Opens the channel; when no engine answers, starts the engine program from the program's
    // folder (unless the one started by an earlier call still runs) and opens again every 500 ms
    // while that engine runs, up to a minute. A failed start gives the creation error.
    ErrorID Connect();

    // Request 8 (and any other request with a text argument and a list reply).
    ErrorID Request(int nCommand, const std::string& strPath, FileInfoReply& result);

    // Engine announced its closing: the main window closes. Engine lost without a notice: the
    // "Connection Closed" dialog, which closes the main window unless the engine comes back.
    void OnChannelClosed(bool bPeerClosed) override;

    // True once the engine announced its closing or the user gave up a lost connection: the
    // program is on its way out and reports no further failures.
    bool IsLeaving() const { return m_bLeaving; }

    // The window that closes when the engine goes away; the application's main window unless
    // one is named here.
    void SetMainWindow(HWND hWnd) { m_hMainWindow = hWnd; }
    // Who is told of a lost engine (one listener; null: nobody).
    void SetLossListener(IEngineLossListener* pListener) { m_pLossListener = pListener; }
    // The engine program Connect starts; the program's folder and "vke.exe" unless a test says
    // otherwise.
    void SetEnginePath(const std::string& strPath) { m_strEnginePath = strPath; }
    std::string GetEnginePath() const;

    CStaticProperties m_props;
    CSharedMemChannel m_channel;

protected:
    // The modal "Connection Closed" dialog: true when the channel is open again.
    virtual bool WaitForReconnect();
    void CloseMainWindow();

private:
    ErrorID StartEngine();
    bool IsStartedEngineRunning() const;
    ErrorID WaitForStartedEngine();

    HWND m_hMainWindow;
    IEngineLossListener* m_pLossListener = nullptr;
    std::string m_strEnginePath;
    CAutoHandle m_startedEngine;
    bool m_bLeaving;
};

CEngineClient& GetEngineClient();
