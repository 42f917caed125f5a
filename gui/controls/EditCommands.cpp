/*
 * Translates the edit menu's command ids into messages for an edit control, which does the actual
 * work. UpdateEditCommandUI asks the same control what is possible now, so no state is kept here.
 */
#include "gui/controls/EditCommands.h"

#include "gui/controls/EditMenuIds.h"

namespace
{
bool HasSelection(HWND hEdit)
{
    DWORD dwStart = 0;
    DWORD dwEnd = 0;
    ::SendMessageA(hEdit, EM_GETSEL, (WPARAM)&dwStart, (LPARAM)&dwEnd);
    // Equal ends mean a bare caret. The positions are fetched through pointers because the
    // message's return value has only 16 bits for each.
    return dwStart != dwEnd;
}
}

bool IsEditCommand(UINT nCommand)
{
    switch (nCommand)
    {
    case ID_EDIT_UNDO:
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
    case ID_EDIT_DELETE:
    case ID_EDIT_SELECT_ALL_TEXT: return true;
    default: return false;
    }
}

void RunEditCommand(HWND hEdit, UINT nCommand)
{
    switch (nCommand)
    {
    case ID_EDIT_UNDO: ::SendMessageA(hEdit, EM_UNDO, 0, 0); break;
    case ID_EDIT_CUT: ::SendMessageA(hEdit, WM_CUT, 0, 0); break;
    case ID_EDIT_COPY: ::SendMessageA(hEdit, WM_COPY, 0, 0); break;
    case ID_EDIT_PASTE: ::SendMessageA(hEdit, WM_PASTE, 0, 0); break;
    // FALSE tells the control not to make this replacement undoable.
    case ID_EDIT_DELETE: ::SendMessageA(hEdit, EM_REPLACESEL, FALSE, (LPARAM) ""); break;
    // Selecting does not scroll by itself, so the caret is brought into view afterwards.
    case ID_EDIT_SELECT_ALL_TEXT:
        ::SendMessageA(hEdit, EM_SETSEL, 0, -1);
        ::SendMessageA(hEdit, EM_SCROLLCARET, 0, 0);
        break;
    // The message-map range runs from 57634 to 57643, so ids such as 57636 also arrive here and
    // are ignored.
    default: break;
    }
}

void UpdateEditCommandUI(HWND hEdit, CCmdUI* pCmdUI)
{
    switch (pCmdUI->m_nID)
    {
    case ID_EDIT_UNDO: pCmdUI->Enable(::SendMessageA(hEdit, EM_CANUNDO, 0, 0) != 0); break;
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_DELETE: pCmdUI->Enable(HasSelection(hEdit)); break;
    case ID_EDIT_SELECT_ALL_TEXT: pCmdUI->Enable(::GetWindowTextLengthA(hEdit) != 0); break;
    default:
        // Paste is always offered; other commands of the range keep their state.
        break;
    }
}
