#include "gui/app/HeldRequestExchange.h"

#include "foundation/Thread.h"
#include "gui/app/KernelRequest.h"

#include <exception>

namespace
{
// Keeps the channel's closing from the exchange's thread: the observer shows windows.
class CClosingRecorder : public IChannelObserver
{
public:
    void OnChannelClosed(bool bPeerClosed) override
    {
        m_bClosed = true;
        m_bPeerClosed = bPeerClosed;
    }
    bool m_bClosed = false;
    bool m_bPeerClosed = false;
};

struct HeldExchange
{
    CSharedMemChannel& channel;
    CBufferStream& request;
    CBufferStream& reply;
    ErrorID nResult;
};

unsigned __stdcall RunExchange(void* pArg)
{
    HeldExchange& exchange = *static_cast<HeldExchange*>(pArg);
    try
    {
        exchange.nResult = ExchangeKernelRequest(exchange.channel, exchange.request, exchange.reply);
    }
    catch (const std::exception&)
    {
        exchange.nResult = ErrorFromWin32(ERROR_OUTOFMEMORY);
    }
    return 0;
}

// Paints and answers sent messages (PeekMessage delivers those whatever its filter) until the
// thread has ended.
void WaitResponsively(HANDLE hThread)
{
    HCURSOR hBefore = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    for (;;)
    {
        MSG msg;
        // Bounded: a window that does not validate itself would hand out its paint for ever.
        for (int nPaints = 0; nPaints < 64 && ::PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++nPaints)
            ::DispatchMessageA(&msg);
        if (::MsgWaitForMultipleObjects(1, &hThread, FALSE, INFINITE, QS_PAINT | QS_SENDMESSAGE) == WAIT_OBJECT_0)
            break;
    }
    ::SetCursor(hBefore);
}
}   // namespace

ErrorID ExchangeHeldRequest(CSharedMemChannel& channel, CBufferStream& request, CBufferStream& reply)
{
    if (!::IsGUIThread(FALSE))
        return ExchangeKernelRequest(channel, request, reply);
    CClosingRecorder closing;
    IChannelObserver* pObserver = channel.GetObserver();
    channel.SetObserver(&closing);
    HeldExchange exchange = {channel, request, reply, ERR_OK};
    CThread thread;
    if (thread.Create(&RunExchange, &exchange) == ERR_OK)
        WaitResponsively(thread);
    else
        RunExchange(&exchange);
    channel.SetObserver(pObserver);
    if (closing.m_bClosed && pObserver != nullptr)
        pObserver->OnChannelClosed(closing.m_bPeerClosed);
    return exchange.nResult;
}
