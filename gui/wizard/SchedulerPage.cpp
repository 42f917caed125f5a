#include "gui/wizard/SchedulerPage.h"

#include "gui/wizard/SchedulerPageIds.h"

#include "model/TimeUtils.h"
#include "ui/DataExchange.h"

#include <climits>

const char kInvalidIntervalMessage[] =
    "Please specify a custom interval of at least one second and at most 596523 hours (whole numbers).";

namespace
{
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

const char* const kDescriptions[4] = {
    "B&ackup will be started once at date and time specified.",
    "B&ackup will be started every day at time specified.",
    "B&ackup will be started at specified time on following week days:",
    "B&ackup will be started periodically according to specified interval:",
};

const int kEnabledControls[] = {
    IDC_SCHEDULE_RUN_AT,      IDC_SCHEDULE_DATE,          IDC_SCHEDULE_TIME,    IDC_SCHEDULE_RECURRENCE,
    IDC_SCHEDULE_ONCE,        IDC_SCHEDULE_DAILY,         IDC_SCHEDULE_WEEKLY,  IDC_SCHEDULE_CUSTOM,
    IDC_SCHEDULE_DESCRIPTION, IDC_SCHEDULE_DAYS,          IDC_SCHEDULE_HOURS,   IDC_SCHEDULE_HOURS_LABEL,
    IDC_SCHEDULE_MINUTES,     IDC_SCHEDULE_MINUTES_LABEL, IDC_SCHEDULE_SECONDS, IDC_SCHEDULE_SECONDS_LABEL};
const int kIntervalControls[] = {IDC_SCHEDULE_HOURS,         IDC_SCHEDULE_HOURS_LABEL, IDC_SCHEDULE_MINUTES,
                                 IDC_SCHEDULE_MINUTES_LABEL, IDC_SCHEDULE_SECONDS,     IDC_SCHEDULE_SECONDS_LABEL};

COleDateTime LocalStart(const ScheduleInfo& info)
{
    if (IsNullSystemTime(info.stStart))
        return COleDateTime::Now();
    SYSTEMTIME st = info.stStart;
    SystemTimeToLocalTime(st);
    return COleDateTime(st);
}

// An empty edit counts as 0; anything else must be a whole number from 0 up.
bool ParseIntervalPart(const CString& strText, long long& nValue)
{
    nValue = 0;
    if (strText.IsEmpty())
        return true;
    unsigned long long nParsed = 0;
    if (!ParseUnsignedInteger(strText, INT_MAX, nParsed))
        return false;
    nValue = (long long)nParsed;
    return true;
}
}   // namespace

BEGIN_MESSAGE_MAP(CSchedulerPage, CWizardPage)
ON_BN_CLICKED(IDC_SCHEDULE_ENABLED, OnChanged)
ON_BN_CLICKED(IDC_SCHEDULE_ONCE, OnChanged)
ON_BN_CLICKED(IDC_SCHEDULE_DAILY, OnChanged)
ON_BN_CLICKED(IDC_SCHEDULE_WEEKLY, OnChanged)
ON_BN_CLICKED(IDC_SCHEDULE_CUSTOM, OnChanged)
ON_EN_CHANGE(IDC_SCHEDULE_HOURS, OnChanged)
ON_EN_CHANGE(IDC_SCHEDULE_MINUTES, OnChanged)
ON_EN_CHANGE(IDC_SCHEDULE_SECONDS, OnChanged)
ON_NOTIFY(DTN_DATETIMECHANGE, IDC_SCHEDULE_DATE, OnDateTimeChange)
ON_NOTIFY(DTN_DATETIMECHANGE, IDC_SCHEDULE_TIME, OnDateTimeChange)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_SCHEDULE_DAYS, OnDaysChanged)
END_MESSAGE_MAP()

CSchedulerPage::CSchedulerPage(CScheduleConfig* pSchedule)
    : CWizardPage(IDD_SCHEDULER_PAGE, PSWIZB_BACK | PSWIZB_NEXT), m_bEnabled(pSchedule->bEnabled),
      m_dtDate(LocalStart(pSchedule->schedule)), m_dtTime(m_dtDate), m_nKind(pSchedule->schedule.nType),
      m_pSchedule(pSchedule)
{
}

BOOL CSchedulerPage::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    FillDays();
    ShowInterval();
    m_bReady = true;
    UpdateControls();
    return TRUE;
}

void CSchedulerPage::FillDays()
{
    CRect rect;
    ::GetClientRect(m_listDays.m_hWnd, &rect);
    m_listDays.InsertColumn(0, "Days", LVCFMT_LEFT, rect.Width());
    m_listDays.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_UNDERLINEHOT);
    int nMask = m_pSchedule->schedule.nParam;
    if (m_pSchedule->schedule.nType != ScheduleInfo::Weekly)
    {
        SYSTEMTIME now;
        ::GetLocalTime(&now);
        nMask = 1 << now.wDayOfWeek;
    }
    for (int nDay = 0; nDay < 7; ++nDay)
    {
        const int nItem = m_listDays.InsertItem(nDay, kDayNames[nDay]);
        m_listDays.SetItemData(nItem, (DWORD_PTR)(1 << nDay));
        m_listDays.SetCheck(nItem, (nMask & (1 << nDay)) != 0);
    }
}

void CSchedulerPage::ShowInterval()
{
    int nParts[3] = {0, 0, 0};
    if (m_pSchedule->schedule.nType == ScheduleInfo::Custom)
        m_pSchedule->schedule.GetInterval(nParts[0], nParts[1], nParts[2]);
    const int nEdits[3] = {IDC_SCHEDULE_HOURS, IDC_SCHEDULE_MINUTES, IDC_SCHEDULE_SECONDS};
    for (int i = 0; i < 3; ++i)
        SetItemText(nEdits[i], nParts[i] ? std::to_string(nParts[i]).c_str() : "");
}

void CSchedulerPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_SCHEDULE_DAYS, m_listDays);
    DDX_Check(pDX, IDC_SCHEDULE_ENABLED, m_bEnabled);
    DDX_DateTimeCtrl(pDX, IDC_SCHEDULE_DATE, m_dtDate);
    DDX_DateTimeCtrl(pDX, IDC_SCHEDULE_TIME, m_dtTime);
    DDX_Radio(pDX, IDC_SCHEDULE_ONCE, m_nKind);
}

void CSchedulerPage::UpdateControls()
{
    UpdateData(TRUE);
    for (int nID : kEnabledControls)
        ::EnableWindow(::GetDlgItem(m_hWnd, nID), m_bEnabled != 0);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_SCHEDULE_DAYS), m_nKind == ScheduleInfo::Weekly ? SW_SHOW : SW_HIDE);
    for (int nID : kIntervalControls)
        ::ShowWindow(::GetDlgItem(m_hWnd, nID), m_nKind == ScheduleInfo::Custom ? SW_SHOW : SW_HIDE);
    SetItemText(IDC_SCHEDULE_DESCRIPTION, m_nKind >= 0 && m_nKind < 4 ? kDescriptions[m_nKind] : "");
}

void CSchedulerPage::OnChanged()
{
    if (!m_bReady)
        return;
    UpdateControls();
    SetModified(TRUE);
}

void CSchedulerPage::OnDateTimeChange(NMHDR*, LRESULT* pResult)
{
    OnChanged();
    *pResult = 0;
}

void CSchedulerPage::OnDaysChanged(NMHDR* pNotify, LRESULT* pResult)
{
    const NMLISTVIEW* pItem = reinterpret_cast<const NMLISTVIEW*>(pNotify);
    if (pItem->uNewState & LVIS_STATEIMAGEMASK)
        OnChanged();
    *pResult = 0;
}

bool CSchedulerPage::ReadInterval(int& nHours, int& nMinutes, int& nSeconds)
{
    long long nParts[3] = {0, 0, 0};
    const int nEdits[3] = {IDC_SCHEDULE_HOURS, IDC_SCHEDULE_MINUTES, IDC_SCHEDULE_SECONDS};
    for (int i = 0; i < 3; ++i)
        if (!ParseIntervalPart(GetItemText(nEdits[i]), nParts[i]))
            return false;
    const long long nTotal = nParts[0] * 3600 + nParts[1] * 60 + nParts[2];
    if (nTotal <= 0 || nTotal > INT_MAX)
        return false;
    nHours = (int)nParts[0];
    nMinutes = (int)nParts[1];
    nSeconds = (int)nParts[2];
    return true;
}

BOOL CSchedulerPage::Validate()
{
    if (!UpdateData(TRUE))
        return FALSE;
    ScheduleInfo& info = m_pSchedule->schedule;
    int nHours = 0, nMinutes = 0, nSeconds = 0;
    if (m_nKind == ScheduleInfo::Custom && !ReadInterval(nHours, nMinutes, nSeconds))
    {
        MsgBox(kInvalidIntervalMessage, nullptr, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    m_pSchedule->bEnabled = m_bEnabled != 0;
    info.nType = m_nKind;
    SYSTEMTIME st = {};
    st.wYear = (WORD)m_dtDate.GetYear();
    st.wMonth = (WORD)m_dtDate.GetMonth();
    st.wDay = (WORD)m_dtDate.GetDay();
    st.wHour = (WORD)m_dtTime.GetHour();
    st.wMinute = (WORD)m_dtTime.GetMinute();
    st.wSecond = (WORD)m_dtTime.GetSecond();
    LocalTimeToSystemTime(st);
    info.stStart = st;
    if (m_nKind == ScheduleInfo::Custom)
        info.SetInterval(nHours, nMinutes, nSeconds);
    if (m_nKind == ScheduleInfo::Weekly)
    {
        int nMask = 0;
        for (int nItem = 0; nItem < m_listDays.GetItemCount(); ++nItem)
            if (m_listDays.GetCheck(nItem))
                nMask |= (int)m_listDays.GetItemData(nItem);
        info.nParam = nMask;
        if (nMask == 0)
        {
            MsgBox("Please specify at least one week day.", nullptr, MB_OK | MB_ICONERROR);
            return FALSE;
        }
    }
    return TRUE;
}
