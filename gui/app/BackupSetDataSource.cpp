/*
 * Answers the list's requests about a row by looking it up in the view's m_vecItems at each call,
 * so no row data is kept here. DrawCell and GetTextWidth both take their text from GetText, so the
 * measured text is the drawn one. m_pView and m_pList must be set before the list asks, as neither
 * is checked.
 */
#include "gui/app/BackupSetDataSource.h"

#include "gui/app/BackupSetItems.h"
#include "gui/app/BackupSetView.h"

bool CBackupSetDataSource::DrawImage(CDC*, int, const POINT*)
{
    return false;
}

bool CBackupSetDataSource::DrawCell(CDC* pDC, int nColumnId, int nItem, UINT nState, RECT* pText, const RECT*)
{
    // The list may ask for a row of a count it was given before the items were read again.
    if (nItem < 0 || nItem >= (int)m_pView->m_vecItems.size())
        return false;
    // Bit 0 marks a selected row, whose text keeps the colour the DC already has.
    if ((nState & 1) == 0)
        pDC->SetTextColor(GetBackupStateColor(m_pView->m_vecItems[nItem].nState));
    return m_pList->DrawCellText(pDC, pText, GetText(nColumnId, nItem), nColumnId);
}

bool CBackupSetDataSource::DrawBackground(CDC*, int, RECT*, UINT, bool)
{
    return false;
}

int CBackupSetDataSource::GetImage(int nItem)
{
    if (nItem < 0 || nItem >= (int)m_pView->m_vecItems.size())
        return -1;
    const CFileInfo& info = m_pView->m_vecItems[nItem];
    const DWORD dwSpec = info.nType == SourceInfo::Folder ? SYSICON_SMALL | SYSICON_NAME_PLAIN | SYSICON_FOLDER
                                                          : SYSICON_SMALL | SYSICON_NAME_GIVEN | SYSICON_FILE;
    return CSysImageListRef::GetSystemIconIndex(dwSpec, info.strLocalPath.c_str());
}

bool CBackupSetDataSource::HasImage(int)
{
    return true;
}

int CBackupSetDataSource::GetTextWidth(CDC* pDC, int nItem, int nColumnId)
{
    return pDC->GetTextExtent(GetText(nColumnId, nItem)).cx;
}

CString CBackupSetDataSource::GetText(int nColumnId, int nItem)
{
    // GetTextWidth relies on this check: a row out of range measures as empty text.
    if (nItem < 0 || nItem >= (int)m_pView->m_vecItems.size())
        return CString();
    return GetFileInfoColumnText(m_pView->m_vecItems[nItem], nColumnId);
}
