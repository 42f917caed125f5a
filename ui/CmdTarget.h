#pragma once
// CCmdTarget: an object with a message map. Message maps are tables of typed entries, one table
// per class, chained to the base class's table; lookups walk from the most derived table to the
// base, so a derived class's entry hides the base's entry for the same message or command.
//
//     class CMyView : public CWnd
//     {
//         DECLARE_MESSAGE_MAP()
//         void OnPaint();
//         void OnBackup();
//         void OnUpdateBackup(CCmdUI* pCmdUI);
//     };
//     BEGIN_MESSAGE_MAP(CMyView, CWnd)
//         ON_WM_PAINT()
//         ON_COMMAND(32774, OnBackup)
//         ON_UPDATE_COMMAND_UI(32774, OnUpdateBackup)
//     END_MESSAGE_MAP()
//
// Each entry macro names the handler by member and checks its signature at compile time: an
// entry's thunk casts the object back to the declaring class and calls the member with the
// message's parameters taken apart.

#include <windows.h>

class CCmdTarget;
class CCmdUI;

// Command notification codes of OnCmdMsg beside the controls' own (BN_CLICKED, ...).
const int CN_COMMAND = 0;
const int CN_UPDATE_COMMAND_UI = -1;

// WM_NOTIFY codes travel through OnCmdMsg with the message in the high word, so that one route
// serves commands and notifications: OnCmdMsg(id, MakeNotifyCode(LVN_ITEMCHANGED), &notifyArgs).
inline int MakeNotifyCode(int nNotifyCode) { return (int)MAKELONG((WORD)nNotifyCode, WM_NOTIFY); }
inline bool IsNotifyCode(int nCode) { return nCode != CN_UPDATE_COMMAND_UI && HIWORD(nCode) == WM_NOTIFY; }

// Child notifications reflected back to the control that sent them are looked up in the
// control's map under the message number plus this base (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR...).
const UINT WM_REFLECT_BASE = 0xBC00;

// Sent to a frame and its bars when the application's message queue runs empty, so that toolbar
// buttons and status panes follow their command-UI handlers.
const UINT WM_IDLEUPDATECMDUI = 0x0363;

// The arguments of one message as the thunks see them.
struct MessageArgs
{
    UINT nMessage;
    WPARAM wParam;
    LPARAM lParam;
};

typedef LRESULT (*MessageThunk)(CCmdTarget* pTarget, const MessageArgs& args);
// Command and command-UI thunks get the command id and the extra argument of OnCmdMsg.
typedef BOOL (*CommandThunk)(CCmdTarget* pTarget, UINT nID, int nCode, void* pExtra);

struct MessageMapEntry
{
    UINT nMessage;        // WM_COMMAND and WM_NOTIFY (plus WM_REFLECT_BASE when reflected) use the next three
    int nCode;            // notification code, CN_COMMAND or CN_UPDATE_COMMAND_UI
    UINT nFirstID;        // command or control ids, inclusive range
    UINT nLastID;
    MessageThunk pfnMessage;
    CommandThunk pfnCommand;
};

struct MessageMap
{
    const MessageMap* (*pfnGetBaseMap)();
    const MessageMapEntry* pEntries;   // ends with an entry whose nMessage is 0 and thunks null
};

// What OnCmdMsg reports when asked only whether a handler exists (nothing is called then).
// The extra argument of OnCmdMsg for a WM_NOTIFY notification.
struct NotifyArgs
{
    NMHDR* pNMHDR;
    LRESULT* pResult;
};

struct CmdHandlerInfo
{
    CCmdTarget* pTarget = nullptr;
};

class CCmdTarget
{
public:
    CCmdTarget() {}
    virtual ~CCmdTarget() {}

    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Offers command nID with code nCode to this object's map. pExtra is the CCmdUI* of a
    // command-UI update (nCode CN_UPDATE_COMMAND_UI) or the NMHDR of a notification. With
    // pHandlerInfo set nothing is called: the result says whether a handler exists.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo);

    virtual const MessageMap* GetMessageMap() const { return GetThisMessageMap(); }
    static const MessageMap* GetThisMessageMap();

    // The first entry of the map chain that answers the message (and, for WM_COMMAND and
    // WM_NOTIFY kinds, the code and id), or null.
    static const MessageMapEntry* FindEntry(const MessageMap* pMap, UINT nMessage, int nCode, UINT nID);
    // Finds and calls a command entry of this object's map; false when there is none.
    BOOL DispatchCommand(UINT nMessage, UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo);
};

// ---- Declaring and defining maps -------------------------------------------------------------

#define DECLARE_MESSAGE_MAP()                                                               \
public:                                                                                     \
    static const MessageMap* GetThisMessageMap();                                           \
    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }        \
protected:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                              \
    const MessageMap* theClass::GetThisMessageMap()                                         \
    {                                                                                       \
        typedef theClass ThisClass;                                                         \
        typedef baseClass TheBaseClass;                                                     \
        static const MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                                   \
            { 0, 0, 0, 0, nullptr, nullptr }                                                \
        };                                                                                  \
        static const MessageMap map = { &TheBaseClass::GetThisMessageMap, entries };        \
        return &map;                                                                        \
    }

// The class that declares a handler: a derived map may name a handler it inherits (OnBarCheck)
// or its base's by full name (CFrameWnd::OnBarCheck when it is public), and the thunk calls it
// on the derived object. The signature is still checked against the entry.
template <class M>
struct HandlerClassOf;
template <class C, class R, class... A>
struct HandlerClassOf<R (C::*)(A...)>
{
    typedef C type;
};
#define VK_HANDLER_CLASS(memberFxn) HandlerClassOf<decltype(&ThisClass::memberFxn)>::type

// ---- Thunks of the command entries -------------------------------------------------------------

class CCmdUI;
void BeginUpdateRouting(CCmdUI* pCmdUI);
BOOL EndUpdateRouting(CCmdUI* pCmdUI);

namespace MessageMapThunks
{
template <class T, class C, void (C::*F)()>
BOOL Command(CCmdTarget* p, UINT, int, void*) { (static_cast<T*>(p)->*F)(); return TRUE; }

template <class T, class C, void (C::*F)(UINT)>
BOOL CommandRange(CCmdTarget* p, UINT nID, int, void*) { (static_cast<T*>(p)->*F)(nID); return TRUE; }

template <class T, class C, BOOL (C::*F)(UINT)>
BOOL CommandEx(CCmdTarget* p, UINT nID, int, void*) { return (static_cast<T*>(p)->*F)(nID); }

// An update handler may call ContinueRouting to let the next target of the route see the item.
template <class T, class C, void (C::*F)(CCmdUI*)>
BOOL UpdateUI(CCmdTarget* p, UINT, int, void* pExtra)
{
    CCmdUI* pCmdUI = static_cast<CCmdUI*>(pExtra);
    BeginUpdateRouting(pCmdUI);
    (static_cast<T*>(p)->*F)(pCmdUI);
    return EndUpdateRouting(pCmdUI);
}

template <class T, class C, void (C::*F)(NMHDR*, LRESULT*)>
BOOL Notify(CCmdTarget* p, UINT, int, void* pExtra)
{
    auto* pArgs = static_cast<NotifyArgs*>(pExtra);
    (static_cast<T*>(p)->*F)(pArgs->pNMHDR, pArgs->pResult);
    return TRUE;
}

template <class T, class C, void (C::*F)(UINT, NMHDR*, LRESULT*)>
BOOL NotifyRange(CCmdTarget* p, UINT nID, int, void* pExtra)
{
    auto* pArgs = static_cast<NotifyArgs*>(pExtra);
    (static_cast<T*>(p)->*F)(nID, pArgs->pNMHDR, pArgs->pResult);
    return TRUE;
}

template <class T, class C, LRESULT (C::*F)(WPARAM, LPARAM)>
LRESULT Message(CCmdTarget* p, const MessageArgs& a) { return (static_cast<T*>(p)->*F)(a.wParam, a.lParam); }
}

// ---- Command entries ---------------------------------------------------------------------------

// Menu, accelerator and toolbar commands, and control notifications with code 0 (BN_CLICKED).
#define ON_COMMAND(id, memberFxn) \
    { WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), nullptr, &MessageMapThunks::Command<ThisClass, VK_HANDLER_CLASS(memberFxn), &ThisClass::memberFxn> },
#define ON_COMMAND_RANGE(idFirst, idLast, memberFxn) \
    { WM_COMMAND, CN_COMMAND, (UINT)(idFirst), (UINT)(idLast), nullptr, &MessageMapThunks::CommandRange<ThisClass, VK_HANDLER_CLASS(memberFxn), &ThisClass::memberFxn> },
// A handler that may decline (FALSE lets the command go on along the route).
#define ON_COMMAND_EX(id, memberFxn) \
    { WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), nullptr, &MessageMapThunks::CommandEx<ThisClass, VK_HANDLER_CLASS(memberFxn), &ThisClass::memberFxn> },
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
    { WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), nullptr, &MessageMapThunks::UpdateUI<ThisClass, VK_HANDLER_CLASS(memberFxn), &ThisClass::memberFxn> },
#define ON_UPDATE_COMMAND_UI_RANGE(idFirst, idLast, memberFxn) \
    { WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(idFirst), (UINT)(idLast), nullptr, &MessageMapThunks::UpdateUI<ThisClass, VK_HANDLER_CLASS(memberFxn), &ThisClass::memberFxn> },

// Notifications of child controls through WM_COMMAND.
#define ON_CONTROL(code, id, memberFxn) \
    { WM_COMMAND, (int)(code), (UINT)(id), (UINT)(id), nullptr, &MessageMapThunks::Command<ThisClass, VK_HANDLER_CLASS(memberFxn), &ThisClass::memberFxn> },
#define ON_CONTROL_RANGE(code, idFirst, idLast, memberFxn) \
    { WM_COMMAND, (int)(code), (UINT)(idFirst), (UINT)(idLast), nullptr, &MessageMapThunks::CommandRange<ThisClass, VK_HANDLER_CLASS(memberFxn), &ThisClass::memberFxn> },
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)

// Notifications of child controls through WM_NOTIFY: void OnX(NMHDR*, LRESULT*).
#define ON_NOTIFY(code, id, memberFxn) \
    { WM_NOTIFY, (int)(code), (UINT)(id), (UINT)(id), nullptr, &MessageMapThunks::Notify<ThisClass, VK_HANDLER_CLASS(memberFxn), &ThisClass::memberFxn> },
#define ON_NOTIFY_RANGE(code, idFirst, idLast, memberFxn) \
    { WM_NOTIFY, (int)(code), (UINT)(idFirst), (UINT)(idLast), nullptr, &MessageMapThunks::NotifyRange<ThisClass, VK_HANDLER_CLASS(memberFxn), &ThisClass::memberFxn> },

// A control's own handling of what it sent its parent (the parent offers it back first).
#define ON_NOTIFY_REFLECT(code, memberFxn) \
    { WM_REFLECT_BASE + WM_NOTIFY, (int)(code), 0, 0xFFFFFFFF, nullptr, &MessageMapThunks::Notify<ThisClass, VK_HANDLER_CLASS(memberFxn), &ThisClass::memberFxn> },
#define ON_CONTROL_REFLECT(code, memberFxn) \
    { WM_REFLECT_BASE + WM_COMMAND, (int)(code), 0, 0xFFFFFFFF, nullptr, &MessageMapThunks::Command<ThisClass, VK_HANDLER_CLASS(memberFxn), &ThisClass::memberFxn> },
#define ON_CBN_CLOSEUP_REFLECT(memberFxn) ON_CONTROL_REFLECT(CBN_CLOSEUP, memberFxn)

// Any message, registered or private: LRESULT OnX(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn) \
    { (UINT)(message), 0, 0, 0, &MessageMapThunks::Message<ThisClass, VK_HANDLER_CLASS(memberFxn), &ThisClass::memberFxn>, nullptr },
