#pragma once
// CFileDialog: the system's Open and Save As dialogs. The filter is "Text|*.txt|All|*.*||"
// (bars between the parts). A multiple selection (OFN_ALLOWMULTISELECT) is read with
// GetStartPosition/GetNextPathName; the name buffer holds 260 characters unless the caller
// gives m_ofn a larger one.

#include "ui/Wnd.h"

#include <commdlg.h>

#include <string>
#include <vector>

class CFileDialog
{
public:
    CFileDialog(BOOL bOpenFileDialog, const char* pszDefExt = nullptr, const char* pszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* pszFilter = nullptr,
                CWnd* pParentWnd = nullptr);
    virtual ~CFileDialog() {}

    // IDOK or IDCANCEL.
    virtual INT_PTR DoModal();
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFolderPath() const;
    // Walks the chosen files of a multiple selection (one file gives itself).
    size_t GetStartPosition() const { return m_ofn.lpstrFile && m_ofn.lpstrFile[0] ? 1 : 0; }
    CString GetNextPathName(size_t& nPosition) const;

    OPENFILENAMEA m_ofn;

private:
    BOOL m_bOpenFileDialog;
    std::string m_strFilter;
    std::string m_strDefExt;
    std::vector<char> m_nameBuffer;
};

// Shows the hourglass for a scope (restored on leaving it).
class CWaitCursor
{
public:
    CWaitCursor() : m_hOld(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}
    ~CWaitCursor() { ::SetCursor(m_hOld); }
    void Restore() { ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT)); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    HCURSOR m_hOld;
};

// A message box with the application's title, owned by the active window of the thread.
int AppMessageBox(const char* pszText, UINT nType = MB_OK);
