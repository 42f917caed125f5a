#pragma once
// The engine's log as it grows: a read-only rich edit that every half second appends the lines
// written since the last look, at the chosen level of detail, in columns and colours. A new log
// (re-created or shrunk) is shown again from its top; a file that cannot be read leaves the view
// empty until it can.

#include "gui/app/LogReader.h"
#include "ui/CommonCtrls.h"
#include "ui/QuietTimer.h"

class CLogView : public CRichEditCtrl, public IQuietTimer
{
public:
    CLogView() = default;
    virtual ~CLogView();

    // The old rich edit class, whose character positions count a line break as two.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    void StartTail();
    // After each read that brought lines the parent gets WM_COMMAND with EN_CHANGE, sent, so that
    // what it shows beside the log can be brought up to the same moment.
    void NotifyParentOfReads() { m_bNotifyReads = true; }
    // Opens the log file and reads it at once; a file that does not open leaves the view as it is.
    void Open(const char* pszPath) { OpenFrom(pszPath, 0); }
    // The same, with the bytes before nStart taken as read already: only the lines written after
    // them show, unless the file turns out to be a new log, which shows from its top.
    void OpenFrom(const char* pszPath, DWORD nStart);
    // Remembers the path only: the view's next tick opens and reads the file, and it comes as soon
    // as the windows have painted, so a window that shows the view is not kept waiting for the log.
    void OpenLater(const char* pszPath);
    void Close() { AttachFile(INVALID_HANDLE_VALUE); }
    void AttachFile(HANDLE hFile);
    // Empties the view and starts the file from its top; bDefer leaves the reading to the next tick.
    void Reset(bool bDefer);
    void Poll();
    // Reads at once, in as many slices as it takes, the lines the log holds now: a window that
    // shows what the engine does beside the view calls it before it shows a newer status, so
    // that the view is never behind what that status names. Lines written meanwhile wait for the
    // next tick; older lines of a long log still come with the ticks.
    void CatchUp();

    // The owner sets the level (LogDetail) and then calls Reset.
    int GetDetail() const { return m_reader.m_nDetail; }
    void SetDetail(int nDetail) { m_reader.m_nDetail = nDetail; }
    // How many of the newest lines the control keeps.
    void SetLineLimit(int nLines) { m_reader.m_nMaxLines = nLines; }
    // Whether the last poll left lines for the next: newer ones (the view then polls again at
    // once) or the older lines of a long log (they come with the next regular tick).
    bool IsCatchingUp() const { return m_reader.HasMore() || m_reader.HasOlderLines(); }
    // A tick that found the log as it was, or still no file to open.
    bool IsQuietTick(UINT_PTR nIDEvent) const override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR nIDEvent);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnNcPaint();

private:
    void SetColumns();
    void SetTextArea();
    int MeasureTwips(const char* pszText);

    void SetTickInterval(UINT nInterval);

    static const UINT_PTR kTimerId = 7;
    static const UINT kTickMs = 500;
    // While a large log is read, the next slice follows at once, after the messages waiting.
    static const UINT kCatchUpMs = 10;

    CLogReader m_reader;
    UINT_PTR m_nTimer = 0;
    int m_nTextInset = 0;   // pixels between the left border and the text area
    UINT m_nInterval = kTickMs;
    bool m_bQuietPoll = false;
    bool m_bNotifyReads = false;
    CString m_strFileName;
};
