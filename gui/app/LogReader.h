#pragma once
// The tail of the engine's log in a rich edit control: each Read takes the lines written since
// the last one, appends them coloured by kind and category, and keeps the caret's line in view.
// A log that shrank or was created anew (its creation time changed) is shown again from its top.

#include "gui/app/LogLineParser.h"

#include <richedit.h>
#include <windows.h>

#include <string>

class CLogReader
{
public:
    CLogReader();

    // Word wrap off, the default GUI font as the control's format, the line height measured.
    void Attach(HWND hWnd);
    void Detach() { m_hWnd = nullptr; }
    HWND GetWindow() const { return m_hWnd; }

    // Replaces the file (the reader does not close it); the next read starts at its top.
    void SetFile(HANDLE hFile);
    HANDLE GetFile() const { return m_hFile; }

    // 0, or the system error of the file or the stream.
    DWORD Read();
    // Empties the control and moves back to the file's beginning.
    DWORD Rewind();

    int m_nDetail = kLogDetailFull;

private:
    struct SavedView
    {
        CHARRANGE selection = {0, 0};
        bool bFollow = true;
        int nFirstLine = 0;
    };

    bool IsNewLog(DWORD nSize, DWORD nPosition);
    bool HasNewHead(DWORD nPosition);
    void SaveView(SavedView& view);
    long SelectEnd();
    void ColourRuns(long nStart, const std::vector<LogRun>& runs);
    void RestoreView(const SavedView& view);
    void SelectRange(long nStart, long nEnd);

    HWND m_hWnd = nullptr;
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    FILETIME m_ftCreation = {0, 0};
    bool m_bCreationKnown = false;
    std::string m_strHead;   // the first bytes of the log as last seen
    COLORREF m_colours[kLogAutoColour];
    int m_nLineHeight = 16;
    CHARFORMATA m_format;
};
