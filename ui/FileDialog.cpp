/*
 * Wraps the system's Open and Save As dialogs around one OPENFILENAMEA whose pointers lead into
 * the object's own strings and name buffer. The constructor fills the structure, DoModal lets the
 * system write the choice into the buffer, and the path getters parse that buffer anew on each
 * call, so they give a chosen file only after IDOK.
 */
#include "ui/FileDialog.h"

#include "ui/WinApp.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* pszDefExt, const char* pszFileName, DWORD dwFlags,
                         const char* pszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_nameBuffer(MAX_PATH, '\0')
{
    if (pszFilter)
    {
        // The system wants the parts separated by zeros and ended by two.
        m_strFilter = pszFilter;
        for (char& ch : m_strFilter)
            if (ch == '|')
                ch = '\0';
        // Together with the string's own terminator this gives the two closing zeros even when the
        // filter lacks its final bars: "Text|*.txt" ends as "Text\0*.txt\0\0".
        m_strFilter.push_back('\0');
    }
    if (pszDefExt)
        m_strDefExt = pszDefExt;
    if (pszFileName)
        lstrcpynA(m_nameBuffer.data(), pszFileName, (int)m_nameBuffer.size());

    m_ofn = {};
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.hwndOwner = CWnd::SafeHwnd(pParentWnd);
    m_ofn.lpstrFilter = pszFilter ? m_strFilter.c_str() : nullptr;
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrFile = m_nameBuffer.data();
    m_ofn.nMaxFile = (DWORD)m_nameBuffer.size();
    m_ofn.lpstrDefExt = pszDefExt ? m_strDefExt.c_str() : nullptr;
    // OFN_EXPLORER is forced because GetNextPathName needs names separated by zeros; the old
    // dialog style separates them by spaces.
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
}

INT_PTR CFileDialog::DoModal()
{
    if (CWnd::HasClosingBegun())
        return IDCANCEL;
    if (!m_ofn.hwndOwner)
        m_ofn.hwndOwner = ::GetActiveWindow();
    BOOL bChosen = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    // The dialog runs a message loop of its own, so closing may have begun meanwhile; the choice
    // is then dropped. A failed call also ends as IDCANCEL.
    return bChosen && !CWnd::HasClosingBegun() ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT))
        return CString(m_ofn.lpstrFile);
    size_t nPosition = GetStartPosition();
    return nPosition ? GetNextPathName(nPosition) : CString();
}

CString CFileDialog::GetFileName() const
{
    CString strPath = GetPathName();
    return strPath.Mid(strPath.ReverseFind('\\') + 1);
}

CString CFileDialog::GetFileExt() const
{
    CString strName = GetFileName();
    int nDot = strName.ReverseFind('.');
    return nDot < 0 ? CString() : strName.Mid(nDot + 1);
}

CString CFileDialog::GetFolderPath() const
{
    CString strPath(m_ofn.lpstrFile);
    // A multiple selection starts with the folder; a single path ends with the file name.
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_ofn.lpstrFile[strPath.GetLength() + 1])
        return strPath;
    // "C:\a\b.txt" gives "C:\a", without the backslash.
    return strPath.Left(strPath.ReverseFind('\\'));
}

CString CFileDialog::GetNextPathName(size_t& nPosition) const
{
    // One file: "path\0\0". Several: "folder\0name1\0name2\0\0".
    const char* pBuffer = m_ofn.lpstrFile;
    size_t nFirstLength = std::string(pBuffer).size();
    bool bMultiple = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && pBuffer[nFirstLength + 1];
    if (!bMultiple)
    {
        nPosition = 0;
        return CString(pBuffer);
    }
    // Position 1 only marks the start, as no name can begin there. With "C:\d\0a.txt\0b.txt\0\0"
    // the first call reads offset 5 and leaves 11; the second reads 11, finds a zero at 17 and
    // leaves 0, the end.
    size_t nOffset = nPosition == 1 ? nFirstLength + 1 : nPosition;
    std::string strName(pBuffer + nOffset);
    size_t nNext = nOffset + strName.size() + 1;
    nPosition = pBuffer[nNext] ? nNext : 0;
    std::string strFolder(pBuffer);
    if (!strFolder.empty() && strFolder.back() != '\\')
        strFolder += '\\';
    return CString(strFolder + strName);
}

int AppMessageBox(const char* pszText, UINT nType)
{
    if (CWnd::HasClosingBegun())
        return IDCANCEL;
    return CWnd::ShowMessageBox(::GetActiveWindow(), pszText, GetAppTitle(), nType);
}
