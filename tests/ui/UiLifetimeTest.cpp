// Lifetimes of window objects: windows that delete themselves from inside their own handlers, a
// frame closed while a dialog of its own runs, subclasses stacked on one window, exceptions in
// the set-up of a window, the window-class registry used by many threads and across a change of
// the resource module, and the temporary wrappers of a modal run. Freed objects are poisoned and
// kept, so that a write after the delete shows.
#include "UiDemoIds.h"
#include "support/UiThread.h"
#include "support/WindowDriver.h"

#include "foundation/Tracer.h"
#include "ui/Dialog.h"
#include "ui/FrameWnd.h"
#include "ui/ResourceModule.h"
#include "ui/TempObjects.h"
#include "ui/WindowMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
typedef CWindowDriver Driver;

const UINT ID_CLOSE_NOW = 41001;
const UINT ID_OPEN_DIALOG = 41002;
const UINT WM_TEST_PING = WM_USER + 21;
const unsigned char kPoison = 0xDD;

// Freed objects: filled with the poison and never given back, so that any later write shows.
struct Graveyard
{
    std::mutex lock;
    std::vector<std::pair<unsigned char*, size_t>> blocks;

    void Bury(void* p, size_t n)
    {
        std::memset(p, kPoison, n);
        std::lock_guard<std::mutex> guard(lock);
        blocks.emplace_back(static_cast<unsigned char*>(p), n);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return blocks.size();
    }
    // Bytes of buried objects that were written after the delete.
    size_t WrittenAfterDelete()
    {
        std::lock_guard<std::mutex> guard(lock);
        size_t nWritten = 0;
        for (auto& block : blocks)
            for (size_t i = 0; i < block.second; ++i)
                nWritten += block.first[i] != kPoison;
        return nWritten;
    }
};

Graveyard& Buried()
{
    static Graveyard graveyard;
    return graveyard;
}

// The pair below allocates with malloc and never frees; the compiler's pairing check does not
// follow class-specific operators through a virtual destructor.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

template <class Base>
class CPoisoned : public Base
{
public:
    using Base::Base;
    static void* operator new(size_t n)
    {
        if (void* p = std::malloc(n))
            return p;
        throw std::bad_alloc();
    }
    static void operator delete(void* p, size_t n) { Buried().Bury(p, n); }
};

// What the windows saw, kept outside them since they are gone when the test reads it.
struct Record
{
    std::atomic<int> nDialogResult{-2};
    std::atomic<bool> bFrameAliveAfterDialog{false};
    std::atomic<HWND> hDialog{nullptr};
};
Record g_record;

class CEmptyDialog : public CDialog
{
public:
    explicit CEmptyDialog(CWnd* pParent = nullptr) : CDialog(IDD_DEMO_SETTINGS, pParent) {}
};

class CSelfClosingFrame : public CFrameWnd
{
public:
    int m_nAfterDestroy = 0;

protected:
    DECLARE_MESSAGE_MAP()
    void OnCloseNow()
    {
        DestroyWindow();
        m_nAfterDestroy = 1;   // the object outlives its window until this handler returns
    }
    void OnOpenDialog()
    {
        CEmptyDialog dialog(this);
        g_record.nDialogResult = (int)dialog.DoModal();
        g_record.bFrameAliveAfterDialog = IsWindow() != FALSE;
    }
};

BEGIN_MESSAGE_MAP(CSelfClosingFrame, CFrameWnd)
    ON_COMMAND(ID_CLOSE_NOW, OnCloseNow)
    ON_COMMAND(ID_OPEN_DIALOG, OnOpenDialog)
END_MESSAGE_MAP()

// A modeless dialog that goes with its OK button and deletes itself.
class CSelfClosingDialog : public CDialog
{
public:
    void OnOK() override
    {
        DestroyWindow();
        m_bClosed = true;
    }
    void PostNcDestroy() override { delete this; }
    bool m_bClosed = false;
};

HWND MakeFrame()
{
    CFrameWnd* pFrame = new CPoisoned<CSelfClosingFrame>;
    if (!pFrame->CreateEx(0, nullptr, "Self-closing frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 200,
                          nullptr, nullptr))
        return nullptr;
    return pFrame->m_hWnd;
}

HWND MakeDialog()
{
    CDialog* pDialog = new CPoisoned<CSelfClosingDialog>;
    if (!pDialog->Create(IDD_DEMO_SETTINGS))
        return nullptr;
    pDialog->ShowWindow(SW_SHOW);
    return pDialog->m_hWnd;
}

// A window of the test's thread for the subclassing cases: a plain static control.
HWND MakeStatic()
{
    return ::CreateWindowExA(0, "STATIC", "start", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
}

class CPingWindow : public CWnd
{
public:
    std::vector<std::string>* pCalls = nullptr;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnPing(WPARAM, LPARAM)
    {
        pCalls->push_back("window");
        return 1;
    }
};

BEGIN_MESSAGE_MAP(CPingWindow, CWnd)
    ON_MESSAGE(WM_TEST_PING, OnPing)
END_MESSAGE_MAP()

class CPingPainter : public CWnd
{
public:
    std::vector<std::string>* pCalls = nullptr;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnPing(WPARAM, LPARAM)
    {
        pCalls->push_back("painter");
        return Default() + 10;
    }
    void PostNcDestroy() override { delete this; }
};

BEGIN_MESSAGE_MAP(CPingPainter, CWnd)
    ON_MESSAGE(WM_TEST_PING, OnPing)
END_MESSAGE_MAP()

// A foreign subclass as another library would put it on top of ours.
WNDPROC g_pfnUnderForeign = nullptr;
std::atomic<int> g_nForeignCalls{0};
LRESULT CALLBACK ForeignProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++g_nForeignCalls;
    return ::CallWindowProcA(g_pfnUnderForeign, hWnd, message, wParam, lParam);
}

class CThrowingSetUp : public CWnd
{
protected:
    void PreSubclassWindow() override { throw std::runtime_error("set-up failed"); }
};
} // namespace

struct SelfDeletion
{
    const char* pszName;
    std::function<HWND()> make;
    std::function<void(HWND)> close;
};

TEST(UiLifetimeTest, WindowsDeletedFromInsideTheirOwnHandlersAreNotTouchedAfterTheDelete)
{
    const SelfDeletion cases[] = {
        {"close box", MakeFrame, [](HWND hWnd) { ::PostMessageA(hWnd, WM_CLOSE, 0, 0); }},
        {"command handler", MakeFrame, [](HWND hWnd) { ::PostMessageA(hWnd, WM_COMMAND, ID_CLOSE_NOW, 0); }},
        {"dialog's OK", MakeDialog, [](HWND hWnd) { Driver::Click(::GetDlgItem(hWnd, IDOK)); }},
    };
    for (const SelfDeletion& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        size_t nBuried = Buried().Count();
        std::atomic<HWND> hWnd{nullptr};
        {
            CUiThread thread([&]() {
                hWnd = test.make();
                MSG msg;
                while (::GetMessageA(&msg, nullptr, 0, 0) > 0)
                {
                    ::TranslateMessage(&msg);
                    ::DispatchMessageA(&msg);
                }
            });
            ASSERT_TRUE(Driver::WaitFor([&]() { return hWnd != nullptr; }));
            ASSERT_TRUE(::IsWindow(hWnd));
            test.close(hWnd);
            EXPECT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hWnd) && Buried().Count() == nBuried + 1; }));
        }
        EXPECT_EQ(0u, Buried().WrittenAfterDelete());
    }
}

TEST(UiLifetimeTest, AFrameClosedWhileItsDialogRunsEndsTheDialogFirstAndClosesAfterwards)
{
    size_t nBuried = Buried().Count();
    std::atomic<HWND> hFrame{nullptr};
    CUiThread thread([&]() {
        hFrame = MakeFrame();
        MSG msg;
        while (::GetMessageA(&msg, nullptr, 0, 0) > 0)
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    });
    ASSERT_TRUE(Driver::WaitFor([&]() { return hFrame != nullptr; }));
    ::PostMessageA(hFrame, WM_COMMAND, ID_OPEN_DIALOG, 0);
    HWND hDialog = Driver::WaitForShownWindow("#32770", "Demo Settings");
    ASSERT_NE(nullptr, hDialog);
    EXPECT_FALSE(Driver::SaveScreenshot(hDialog, "LifetimeDialogOverFrame").empty());

    // As the engine client does when the engine goes: WM_CLOSE posted to the main window.
    ::PostMessageA(hFrame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hFrame) && Buried().Count() == nBuried + 1; }));
    EXPECT_FALSE(::IsWindow(hDialog));
    EXPECT_EQ(IDCANCEL, g_record.nDialogResult);
    EXPECT_TRUE(g_record.bFrameAliveAfterDialog);
    EXPECT_EQ(0u, Buried().WrittenAfterDelete());
}

TEST(UiLifetimeTest, UnsubclassingLeavesASubclassThatWasPutOnTopLaterInPlace)
{
    HWND hWnd = MakeStatic();
    ASSERT_NE(nullptr, hWnd);
    {
        CWnd ours;
        ASSERT_TRUE(ours.SubclassWindow(hWnd));
        g_pfnUnderForeign = (WNDPROC)::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)&ForeignProc);

        EXPECT_EQ(hWnd, ours.UnsubclassWindow());
        EXPECT_EQ((LONG_PTR)&ForeignProc, ::GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
        EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hWnd));
    }
    // Messages still pass the foreign subclass and reach the control itself.
    g_nForeignCalls = 0;
    ::SetWindowTextA(hWnd, "changed");
    EXPECT_GT(g_nForeignCalls, 0);
    EXPECT_EQ("changed", Driver::ReadText(hWnd));

    // With ours on top again, unsubclassing restores the foreign one exactly.
    {
        CWnd again;
        ASSERT_TRUE(again.SubclassWindow(hWnd));
        again.UnsubclassWindow();
        EXPECT_EQ((LONG_PTR)&ForeignProc, ::GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
    }
    ::DestroyWindow(hWnd);
}

TEST(UiLifetimeTest, APainterOnAWindowThatIsAlreadyAnObjectSeesMessagesFirstAndGoesWithTheWindow)
{
    HWND hWnd = MakeStatic();
    ASSERT_NE(nullptr, hWnd);
    std::vector<std::string> calls;
    CPingWindow window;
    window.pCalls = &calls;
    ASSERT_TRUE(window.SubclassWindow(hWnd));

    size_t nBuried = Buried().Count();
    CPingPainter* pPainter = new CPoisoned<CPingPainter>;
    pPainter->pCalls = &calls;
    ASSERT_TRUE(pPainter->SubclassWindow(hWnd));
    EXPECT_EQ(&window, CWnd::FromHandlePermanent(hWnd));

    EXPECT_EQ(11, ::SendMessageA(hWnd, WM_TEST_PING, 0, 0));
    EXPECT_EQ((std::vector<std::string>{"painter", "window"}), calls);

    // The window's own object lets go while the painter stays on top: the painter still works.
    window.UnsubclassWindow();
    calls.clear();
    ::SendMessageA(hWnd, WM_TEST_PING, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"painter"}), calls);

    ::DestroyWindow(hWnd);
    EXPECT_EQ(nBuried + 1, Buried().Count());
    EXPECT_EQ(0u, Buried().WrittenAfterDelete());
}

TEST(UiLifetimeTest, AnExceptionInTheSetUpOfAWindowStopsAtTheWindowProcedureBoundary)
{
    // Without an application object the boundary reports to the thread's trace.
    RegisterTracedThread();
    auto reported = []() {
        int nReports = 0;
        for (const CheckPointEntry& entry : GetCurrentThreadTrace()->entries)
            nReports += entry.strText == "! set-up failed";
        return nReports;
    };
    CThrowingSetUp window;
    EXPECT_TRUE(window.CreateEx(0, "STATIC", "set-up", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr));
    EXPECT_EQ("set-up", Driver::ReadText(window.m_hWnd));
    EXPECT_EQ(1, reported());
    window.DestroyWindow();

    HWND hWnd = MakeStatic();
    CThrowingSetUp subclassed;
    EXPECT_TRUE(subclassed.SubclassWindow(hWnd));
    EXPECT_EQ(2, reported());
    subclassed.UnsubclassWindow();
    ::DestroyWindow(hWnd);
    UnregisterTracedThread();
}

TEST(UiLifetimeTest, ManyThreadsRegisteringWindowClassesAtOnceGetOneLastingNamePerClass)
{
    // Style bits that go together freely, and a background per thread: every call a new class.
    const UINT styles[] = {CS_VREDRAW, CS_HREDRAW, CS_DBLCLKS, CS_PARENTDC, CS_NOCLOSE, CS_SAVEBITS,
                           CS_BYTEALIGNCLIENT, CS_BYTEALIGNWINDOW};
    const int kThreads = 8, kClasses = 256;
    std::vector<std::vector<const char*>> names(kThreads, std::vector<const char*>(kClasses));
    std::atomic<int> nReady{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t]() {
            for (++nReady; nReady < kThreads;)
                std::this_thread::yield();
            for (int i = 0; i < kClasses; ++i)
            {
                UINT nStyle = 0;
                for (int bit = 0; bit < 8; ++bit)
                    if (i & (1 << bit))
                        nStyle |= styles[bit];
                names[t][i] = RegisterWindowClass(nStyle, nullptr, (HBRUSH)(INT_PTR)(COLOR_3DDKSHADOW + t));
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    std::set<std::string> distinct;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kClasses; ++i)
        {
            ASSERT_NE(nullptr, names[t][i]);
            distinct.insert(names[t][i]);
            WNDCLASSEXA info = {};
            info.cbSize = sizeof(info);
            EXPECT_TRUE(::GetClassInfoExA(::GetModuleHandleA(nullptr), names[t][i], &info)) << names[t][i];
        }
    EXPECT_EQ((size_t)kThreads * kClasses, distinct.size());
    // Asked again, each class gives the very name it gave the first time.
    for (int t = 0; t < kThreads; ++t)
    {
        UINT nStyle = CS_VREDRAW | CS_HREDRAW;
        EXPECT_EQ(names[t][3], RegisterWindowClass(nStyle, nullptr, (HBRUSH)(INT_PTR)(COLOR_3DDKSHADOW + t)));
    }
}

TEST(UiLifetimeTest, AClassRegisteredWhileALibraryHeldTheResourcesStillMakesWindowsAfterwards)
{
    // A class of its own (the cross cursor), so that it is registered here, while another module
    // is the resource module, as a test or a DLL may make it for a while.
    const HINSTANCE hProgramResources = GetResourceModule();
    SetResourceModule(::GetModuleHandleA("kernel32.dll"));
    const char* pszClass = RegisterWindowClass(CS_PARENTDC, ::LoadCursorA(nullptr, IDC_CROSS));
    CWnd during;
    const BOOL bMadeDuring = during.CreateEx(0, pszClass, "During", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr);
    SetResourceModule(hProgramResources);
    ASSERT_NE(nullptr, pszClass);
    EXPECT_TRUE(bMadeDuring);

    CWnd after;
    EXPECT_TRUE(after.CreateEx(0, pszClass, "After", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr));
    EXPECT_EQ(::GetModuleHandleA(nullptr), (HINSTANCE)::GetWindowLongPtrA(after.m_hWnd, GWLP_HINSTANCE));
    if (during.m_hWnd)
        during.DestroyWindow();
    if (after.m_hWnd)
        after.DestroyWindow();
}

TEST(UiLifetimeTest, TemporaryWrappersOfAModalRunAreGoneWhenItEnds)
{
    class CWrappingDialog : public CDialog
    {
    public:
        CWrappingDialog() : CDialog(IDD_DEMO_SETTINGS) {}
        size_t nHeld = 0;
        BOOL OnInitDialog() override
        {
            CDialog::OnInitDialog();
            GetDlgItem(IDC_NAME)->GetText();   // a temporary wrapper of the edit
            GetDlgItem(IDOK)->IsWindowEnabled();
            nHeld = TempObjects::Count();
            EndDialog(IDOK);
            return TRUE;
        }
    };
    TempObjects::Purge();
    CWrappingDialog dialog;
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_GE(dialog.nHeld, 2u);
    EXPECT_EQ(0u, TempObjects::Count());
}
