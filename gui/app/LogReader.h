#pragma once
// The tail of the engine's log in a rich edit control: each Read takes the lines written since
// the last one, appends them coloured by kind and category, and keeps the caret's line in view.
// A log that shrank or was created anew (its creation time changed) is shown again from its top.
// An empty view given a long log shows the lines of its last screen first: the older lines that
// it keeps go in above them with a later read, so a window that shows the view is not kept
// waiting for lines that are out of sight.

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

    // The view's columns in twips: the indent before the time and the two tab stops; the lines
    // read from now on are set in them.
    void SetColumns(int nIndent, int nTimeStop, int nTextStop);

    // Replaces the file (the reader does not close it); the next read starts at its top.
    void SetFile(HANDLE hFile);
    // The file as if read up to nPosition: the next read starts there, and still tells a new log
    // (one that shrank below it or was created anew) and shows that from its top.
    void StartAt(DWORD nPosition);
    HANDLE GetFile() const { return m_hFile; }
    // Where the next read of new lines starts, and where the file ends now (0 without a file or
    // when it cannot be told).
    DWORD GetPosition() const;
    DWORD GetFileEnd() const;

    // 0, or the system error of the file or the stream. Each read holds the window for a bounded
    // time; HasMore tells that lines were left for the next.
    DWORD Read();
    bool HasMore() const { return m_bMore; }
    // Whether older lines of a long log are still to go in above the shown ones (with the next
    // read that has no newer lines to catch up with).
    bool HasOlderLines() const { return m_nOlderTo > m_nOlderFrom; }
    // Whether the last read changed the control: lines added, or a new log shown from its top.
    bool HasLastReadChanged() const { return m_bChanged; }
    // Empties the control and moves back to the file's beginning.
    DWORD Rewind();
    // A view that follows the log's end (the caret on its last line) shows that end again at the
    // left border: after a change of its size, which it may have had none of while lines came.
    void ShowEndAgain();

    int m_nDetail = kLogDetailFull;
    // The newest lines kept in the control; older ones leave it as new ones come.
    int m_nMaxLines = kMaxLogViewLines;

private:
    struct SavedView
    {
        CHARRANGE selection = {0, 0};
        bool bFollow = true;
        int nFirstLine = 0;
    };

    // The time one read may hold the window, and how many lines the control keeps: the control
    // takes about 0.2 ms and 12 to 20 KB per line here, so a log of a large backup cannot all go
    // in, and the lines kept are most of the program's memory.
    static const int kReadBudgetMs = 80;
    static const int kMaxLogViewLines = 500;
    static const size_t kFirstSliceLines = 200;
    static constexpr DWORD kCompareBytes = 64;   // compared at the log's start and before the read position

    bool IsNewLog(DWORD nSize, DWORD nPosition);
    bool HasOtherBytes(DWORD nPosition);
    std::string ReadBytesAt(DWORD nOffset, DWORD nBytes);
    void RememberBytesBeforePosition();
    DWORD ReadNewText();
    void SaveView(SavedView& view);
    long SelectEnd();
    DWORD StreamIn(CLogLineParser& parser);
    DWORD SkipToTail(DWORD nPosition, DWORD nSize);
    int ScreenLines() const;
    DWORD ReadOlderLines(DWORD nPosition);
    DWORD StreamOlderLines(DWORD nBytes);
    void DropOlderLines() { m_nOlderFrom = m_nOlderTo = 0; }
    void TrimToLimit(SavedView& view);
    void SizeNextSlice(double dMs, size_t nLines);
    void RestoreView(const SavedView& view);
    int FirstLineOfLastScreen() const;
    bool IsFirstLineWhole() const;
    void SelectRange(long nStart, long nEnd);

    HWND m_hWnd = nullptr;
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    FILETIME m_ftCreation = {0, 0};
    bool m_bCreationKnown = false;
    bool m_bMore = false;
    bool m_bChanged = false;
    size_t m_nSliceLines = kFirstSliceLines;   // the lines one read may add
    std::string m_strHead;                     // the first bytes of the log as last seen
    std::string m_strBefore;                   // the bytes that end at m_nBeforeEnd, as last read
    DWORD m_nBeforeEnd = 0;
    // The file's bytes of the older lines still to go in above the shown ones, and the character
    // where they go (after those that went in already).
    DWORD m_nOlderFrom = 0;
    DWORD m_nOlderTo = 0;
    long m_nOlderAt = 0;
    COLORREF m_colours[kLogAutoColour];
    int m_nLineHeight = 16;
    CHARFORMATA m_format;
    LogRtfLayout m_layout;
};
