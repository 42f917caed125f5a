/*
 * Shows one group of backup settings either as a step-by-step wizard for a new set or as a
 * properties sheet. The constructor copies the client's settings into members that the pages edit
 * through pointers; if the dialog ends with Finish or OK, Commit copies them into the m_result
 * members, which GetCommitted hands out. Nothing here writes to the client's settings, so the
 * caller applies the result after a true return. Use one Run method per object, since each adds
 * its pages to the same sheet.
 */
#include "gui/wizard/BackupWizard.h"

#include "gui/wizard/WizardColors.h"
#include "gui/wizard/WizardIds.h"

#include "foundation/AppPaths.h"
#include "gui/app/EngineClient.h"
#include "ui/ResourceModule.h"
#include "ui/WinApp.h"

namespace
{
// Shared by all sheets of the process and not stored beyond it.
int s_nLastPage = 0;

// DefaultWindowProc recognises the page by this text, so it must equal the page's caption to the
// letter.
const char kWhereTitle[] = "Where To Backup";
const char kRestoreTargetTitle[] = "Restore Target";

HBITMAP LoadSideBitmap(UINT nID)
{
    return ::LoadBitmapA(GetResourceModule(), MAKEINTRESOURCEA(nID));
}
}   // namespace

// Members are initialised in the order of their declaration in the class, not of this list.
// CActionsPage reads its configuration while it is constructed, so m_actions has to be declared
// before m_pageActions.
CBackupWizard::CBackupWizard(UINT nIDCaption, CEngineClient* pClient, bool bFromFirstPage, CWnd* pParent)
    : CPropertySheet(nIDCaption, pParent, bFromFirstPage ? 0 : s_nLastPage), m_host(pClient->m_props.host),
      m_config(pClient->m_props.config), m_source(pClient->m_props.source), m_schedule(pClient->m_props.schedule),
      m_actions(pClient->m_props.actions), m_pageWelcome(&m_nMode), m_pageWhat(&m_source), m_pageHow(&m_config),
      m_pageScheduler(&m_schedule), m_pageActions(&m_actions), m_nMode(WIZARD_BACKUP), m_pClient(pClient),
      m_bCommitted(false), m_bSecure(IsSecureProtocol(pClient->m_props.host.nProtocol))
{
}

bool CBackupWizard::IsSecureProtocol(int nProtocol)
{
    // A protocol added later gives true unless it is listed here.
    return nProtocol != HostInfo::PROTOCOL_FTP && nProtocol != HostInfo::PROTOCOL_LOCAL;
}

void CBackupWizard::AddPages(const std::vector<CPropertyPage*>& pages)
{
    for (CPropertyPage* pPage : pages)
        AddPage(pPage);
}

bool CBackupWizard::RunNewSetWizard()
{
    AddPages({&m_pageWelcome, &m_pageWhat, &m_pageHow, &m_pageScheduler, &m_pageActions});
    SetWizardMode();
    // In wizard mode DoModal reports the Finish button as ID_WIZFINISH, not IDOK.
    if (DoModal() == ID_WIZFINISH)
        Commit();
    return m_bCommitted;
}

bool CBackupWizard::RunPropertiesSheet()
{
    AddPages({&m_pageWhat, &m_pageHow, &m_pageScheduler, &m_pageActions});
    if (DoModal() == IDOK)
        Commit();
    return m_bCommitted;
}

void CBackupWizard::Commit()
{
    m_resultHost = m_host;
    m_resultConfig = m_config;
    m_resultSource = m_source;
    m_resultSchedule = m_schedule;
    m_resultActions = m_actions;
    m_bCommitted = true;
}

CStaticProperties CBackupWizard::GetCommitted() const
{
    CStaticProperties props;
    props.host = m_resultHost;
    props.config = m_resultConfig;
    props.source = m_resultSource;
    props.schedule = m_resultSchedule;
    props.actions = m_resultActions;
    return props;
}

void CBackupWizard::SetSecure(bool bSecure)
{
    if (bSecure == m_bSecure)
        return;
    m_bSecure = bSecure;
    // The side bitmap depends on m_bSecure, so pages are told after the change; pages of other
    // types are skipped.
    for (int i = 0; i < GetPageCount(); ++i)
        if (CWizardPage* pPage = dynamic_cast<CWizardPage*>(GetPage(i)))
            pPage->UpdateSideBitmap();
}

HBITMAP CBackupWizard::GetSideBitmap() const
{
    // Loaded once on the first call and shared by all wizards, so a page must not delete the
    // bitmap it gets.
    static HBITMAP s_hSide = LoadSideBitmap(IDB_WIZARD_SIDE);
    static HBITMAP s_hSecureSide = LoadSideBitmap(IDB_WIZARD_SIDE_SECURE);
    return m_bSecure ? s_hSecureSide : s_hSide;
}

HBRUSH CBackupWizard::GetWizardCtlColor(HDC hdc, UINT nCtlColor) const
{
    if (!IsWizard())
        return nullptr;
    // Without the leading :: this would call the member itself without end.
    return ::GetWizardCtlColor(hdc, nCtlColor);
}

int CBackupWizard::GetLastPage()
{
    return s_nLastPage;
}

// In restore mode the caption "Where To Backup" becomes the product name followed by " - Restore
// Target". WM_SETTEXT copies the text, so the local string need only last until the base call
// returns.
LRESULT CBackupWizard::DefaultWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The system titles a wizard with the active page's caption.
    if (message == WM_SETTEXT && IsWizard() && lParam)
    {
        std::string strPage = reinterpret_cast<const char*>(lParam);
        if (m_nMode == WIZARD_RESTORE && strPage == kWhereTitle)
            strPage = kRestoreTargetTitle;
        const std::string strTitle = std::string(GetProductName()) + " - " + strPage;
        return CPropertySheet::DefaultWindowProc(message, wParam, (LPARAM)strTitle.c_str());
    }
    return CPropertySheet::DefaultWindowProc(message, wParam, lParam);
}

BOOL CBackupWizard::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Taken before the base class handles OK and closes the sheet. Finish has another id, so the
    // index counts the pages of the properties sheet, where 2 is the scheduler page.
    if (LOWORD(wParam) == IDOK)
        s_nLastPage = GetActiveIndex();
    return CPropertySheet::OnCommand(wParam, lParam);
}
