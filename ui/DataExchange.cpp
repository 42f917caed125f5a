/*
 * Copies values between a dialog's controls and variables, one control per call, in the direction
 * m_bSaveAndValidate gives. The DDX routines reach their control through PrepareCtrl or
 * PrepareEditCtrl, which record it in the CDataExchange. Fail uses that record to lead the user
 * back to the entry, and so do the DDV checks, so a DDV call must come straight after the DDX call
 * for its value. A refusal leaves by exception, and nothing later in the list runs. The number
 * parsers touch no window and report by their result.
 */
#include "ui/DataExchange.h"

#include "ui/Dialog.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include "foundation/Tracer.h"

#include <commctrl.h>

#include <cctype>
#include <climits>

namespace
{
// Never returns, because Fail throws. The callers rely on this and store their value right after
// the call without a further test.
void ShowRefusal(CDataExchange* pDX, ExchangeRefusal eKind, const char* pszText)
{
    // A dialog or page may say it in its own words. The icon is the one of the program's own
    // checks of the user's input, so that every refused entry looks alike.
    CString strText(pszText);
    if (CDialog* pDialog = dynamic_cast<CDialog*>(pDX->m_pDlgWnd))
        strText = pDialog->GetRefusalText(eKind, strText);
    ::MessageBoxA(pDX->m_pDlgWnd->GetSafeHwnd(), strText, GetAppTitle(), MB_OK | MB_ICONERROR);
    // Comes after the message box has closed, so that the focus set by Fail stays on the refused
    // control.
    pDX->Fail();
}

CString ControlText(HWND hWnd)
{
    return CWnd::FromHandle(hWnd)->GetText();
}

// Only spaces and tabs count as blanks; a line break is left for the caller to refuse.
const char* SkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// Digits up to the first non-digit; false on overflow of nMax or when there are none.
bool ReadDigits(const char*& p, unsigned long long nMax, unsigned long long& nValue)
{
    // The cast keeps characters above 127 from reaching isdigit as negative numbers, for which it
    // is undefined.
    if (!std::isdigit((unsigned char)*p))
        return false;
    nValue = 0;
    for (; std::isdigit((unsigned char)*p); ++p)
    {
        unsigned nDigit = (unsigned)(*p - '0');
        // Tests before multiplying, so nValue cannot pass nMax or wrap. With nMax 255 and 25 read
        // so far, a 5 passes (250 / 10 = 25) and a 6 is refused (249 / 10 = 24).
        if (nValue > (nMax - nDigit) / 10)
            return false;
        nValue = nValue * 10 + nDigit;
    }
    return true;
}
}

// ---- CDataExchange -----------------------------------------------------------------------------

HWND CDataExchange::PrepareCtrl(int nID)
{
    HWND hWnd = ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nID);
    if (!hWnd)
    {
        // A fault of the program, not of the user's input: nothing is shown, but it is traced.
        CString strTrace;
        strTrace.Format("! data exchange: no control %d in \"%s\"", nID, (const char*)m_pDlgWnd->GetText());
        CheckPoint(strTrace);
        // Thrown directly and not through Fail, since the recorded control is still the one before
        // and must not get the focus.
        throw CDataExchangeFailure();
    }
    m_hWndLastControl = hWnd;
    m_bEditLastControl = false;
    return hWnd;
}

HWND CDataExchange::PrepareEditCtrl(int nID)
{
    HWND hWnd = PrepareCtrl(nID);
    // Must follow PrepareCtrl, which clears the flag.
    m_bEditLastControl = true;
    return hWnd;
}

void CDataExchange::Fail()
{
    // While values are being shown there is no entry to correct, so the focus stays where it is.
    if (m_bSaveAndValidate && m_hWndLastControl)
    {
        ::SetFocus(m_hWndLastControl);
        // Selects the whole text so that typing replaces the refused entry; EM_SETSEL has meaning
        // only for edit controls.
        if (m_bEditLastControl)
            ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw CDataExchangeFailure();
}

// ---- Parsing -----------------------------------------------------------------------------------

bool ParseSignedInteger(const char* pszText, long long nMin, long long nMax, long long& nValue)
{
    const char* p = SkipBlanks(pszText);
    bool bNegative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    unsigned long long nMagnitude = 0;
    // The magnitude allowed below zero, found without negating nMin itself, which would overflow
    // for the lowest long long. For INT_MIN: 2147483647 + 1 = 2147483648.
    unsigned long long nLimit = bNegative ? (unsigned long long)(-(nMin + 1)) + 1 : (unsigned long long)nMax;
    // Text left over after the digits and blanks, as in "12 a", refuses the whole entry. nValue is
    // then untouched.
    if (!ReadDigits(p, nLimit, nMagnitude) || *SkipBlanks(p))
        return false;
    // Subtracts 1 before the conversion and again after it, so the lowest value fits: 2147483648
    // becomes -2147483647 - 1. "-0" comes out as 0.
    nValue = bNegative ? -(long long)(nMagnitude - 1) - 1 : (long long)nMagnitude;
    return true;
}

// A minus sign is no digit, so "-5" is refused. nValue is meaningful only on true: "12x" returns
// false but leaves 12 in it.
bool ParseUnsignedInteger(const char* pszText, unsigned long long nMax, unsigned long long& nValue)
{
    const char* p = SkipBlanks(pszText);
    if (*p == '+')
        ++p;
    return ReadDigits(p, nMax, nValue) && !*SkipBlanks(p);
}

// ---- Texts and numbers -------------------------------------------------------------------------

void DDX_Text(CDataExchange* pDX, int nID, CString& value)
{
    HWND hWnd = pDX->PrepareEditCtrl(nID);
    if (pDX->m_bSaveAndValidate)
        value = ControlText(hWnd);
    else
        ::SetWindowTextA(hWnd, value);
}

void DDX_Text(CDataExchange* pDX, int nID, std::string& value)
{
    CString strValue(value);
    DDX_Text(pDX, nID, strValue);
    value = strValue.str();
}

void DDX_Text(CDataExchange* pDX, int nID, int& value)
{
    HWND hWnd = pDX->PrepareEditCtrl(nID);
    if (!pDX->m_bSaveAndValidate)
    {
        CString strText;
        strText.Format("%d", value);
        ::SetWindowTextA(hWnd, strText);
        return;
    }
    long long nValue = 0;
    // An empty box is refused too, since at least one digit is required; it is not read as 0.
    if (!ParseSignedInteger(ControlText(hWnd), INT_MIN, INT_MAX, nValue))
        ShowRefusal(pDX, ExchangeRefusal::Integer, "Please enter an integer.");
    // Reached only with a parsed number within int's range, so the cast loses nothing and a
    // refused entry leaves the member as it was.
    value = (int)nValue;
}

void DDX_Text(CDataExchange* pDX, int nID, UINT& value)
{
    HWND hWnd = pDX->PrepareEditCtrl(nID);
    if (!pDX->m_bSaveAndValidate)
    {
        CString strText;
        strText.Format("%u", value);
        ::SetWindowTextA(hWnd, strText);
        return;
    }
    unsigned long long nValue = 0;
    if (!ParseUnsignedInteger(ControlText(hWnd), UINT_MAX, nValue))
        ShowRefusal(pDX, ExchangeRefusal::PositiveInteger, "Please enter a positive integer.");
    value = (UINT)nValue;
}

void DDX_Text(CDataExchange* pDX, int nID, DWORD& value)
{
    // DWORD and UINT are distinct types of the same size, so a reference to one cannot bind to the
    // other; the copy bridges them.
    UINT nValue = value;
    DDX_Text(pDX, nID, nValue);
    value = nValue;
}

// ---- Buttons and combo boxes -------------------------------------------------------------------

void DDX_Check(CDataExchange* pDX, int nID, int& value)
{
    HWND hWnd = pDX->PrepareCtrl(nID);
    if (pDX->m_bSaveAndValidate)
        value = (int)::SendMessageA(hWnd, BM_GETCHECK, 0, 0);
    else
        ::SendMessageA(hWnd, BM_SETCHECK, (WPARAM)value, 0);
}

void DDX_Check(CDataExchange* pDX, int nID, bool& value)
{
    int nValue = value ? BST_CHECKED : BST_UNCHECKED;
    DDX_Check(pDX, nID, nValue);
    value = nValue != BST_UNCHECKED;
}

void DDX_Radio(CDataExchange* pDX, int nID, int& value)
{
    HWND hFirst = pDX->PrepareCtrl(nID);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int nIndex = 0;
    HWND hWnd = hFirst;
    do
    {
        // Only radio buttons are counted. In a group of radio, label, radio, the second button has
        // index 1.
        if (::SendMessageA(hWnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
        {
            if (pDX->m_bSaveAndValidate)
            {
                if (::SendMessageA(hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED)
                    value = nIndex;
            }
            else
                ::SendMessageA(hWnd, BM_SETCHECK, nIndex == value ? BST_CHECKED : BST_UNCHECKED, 0);
            ++nIndex;
        }
        // Follows the sibling order until the next control with WS_GROUP. The test comes after the
        // step, so the first control's own WS_GROUP does not end the walk.
        hWnd = ::GetWindow(hWnd, GW_HWNDNEXT);
    } while (hWnd && !(::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_GROUP));
}

void DDX_CBIndex(CDataExchange* pDX, int nID, int& value)
{
    HWND hWnd = pDX->PrepareCtrl(nID);
    if (pDX->m_bSaveAndValidate)
        value = (int)::SendMessageA(hWnd, CB_GETCURSEL, 0, 0);
    else
        ::SendMessageA(hWnd, CB_SETCURSEL, (WPARAM)value, 0);
}

void DDX_CBString(CDataExchange* pDX, int nID, CString& value)
{
    HWND hWnd = pDX->PrepareCtrl(nID);
    if (!pDX->m_bSaveAndValidate)
    {
        // An item that starts with the text is selected; otherwise the edit shows the text.
        if (::SendMessageA(hWnd, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)value.GetString()) == CB_ERR)
            ::SetWindowTextA(hWnd, value);
        return;
    }
    // The low two bits hold the combo box kind as a number from 1 to 3, so they are compared as a
    // whole and not tested bit by bit.
    if ((::GetWindowLongPtrA(hWnd, GWL_STYLE) & 3) == CBS_DROPDOWNLIST)
    {
        int nIndex = (int)::SendMessageA(hWnd, CB_GETCURSEL, 0, 0);
        value.Empty();
        if (nIndex != CB_ERR)
        {
            // The length excludes the terminating zero, hence the extra character in the buffer.
            int nLength = (int)::SendMessageA(hWnd, CB_GETLBTEXTLEN, nIndex, 0);
            ::SendMessageA(hWnd, CB_GETLBTEXT, nIndex, (LPARAM)value.GetBuffer(nLength + 1));
            value.ReleaseBuffer();
        }
        return;
    }
    value = ControlText(hWnd);
}

void DDX_DateTimeCtrl(CDataExchange* pDX, int nID, COleDateTime& value)
{
    HWND hWnd = pDX->PrepareCtrl(nID);
    SYSTEMTIME st = {};
    if (pDX->m_bSaveAndValidate)
    {
        // A picker whose check box is clear gives no date, which becomes the null status.
        if (::SendMessageA(hWnd, DTM_GETSYSTEMTIME, 0, (LPARAM)&st) == GDT_VALID)
            value = st;
        else
            value.SetStatus(COleDateTime::null);
        return;
    }
    if (value.GetAsSystemTime(st))
        ::SendMessageA(hWnd, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&st);
    else
        ::SendMessageA(hWnd, DTM_SETSYSTEMTIME, GDT_NONE, 0);
}

void DDX_Control(CDataExchange* pDX, int nID, CWnd& control)
{
    // On later exchanges this returns before PrepareCtrl, so the recorded control remains that of
    // the routine before.
    if (control.GetSafeHwnd())
        return;
    HWND hWnd = pDX->PrepareCtrl(nID);
    if (!control.SubclassWindow(hWnd))
        pDX->Fail();
}

// ---- Validation --------------------------------------------------------------------------------

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    // While showing, the limit is set on the edit control just prepared, so the user cannot type
    // past it.
    if (!pDX->m_bSaveAndValidate)
    {
        if (pDX->m_hWndLastControl && pDX->m_bEditLastControl)
            ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, nChars, 0);
        return;
    }
    // Still needed when reading, because EM_LIMITTEXT does not shorten text the program put there.
    if (value.GetLength() > nChars)
    {
        CString strText;
        strText.Format("Enter no more than %d characters.", nChars);
        ShowRefusal(pDX, ExchangeRefusal::TooManyCharacters, strText);
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int nMin, int nMax)
{
    // Both limits are allowed values. DDX_Text has already stored the number, so the member keeps
    // it even when it is refused here.
    if (pDX->m_bSaveAndValidate && (value < nMin || value > nMax))
    {
        CString strText;
        strText.Format("Enter an integer between %d and %d.", nMin, nMax);
        ShowRefusal(pDX, ExchangeRefusal::IntegerOutOfRange, strText);
    }
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT nMin, UINT nMax)
{
    if (pDX->m_bSaveAndValidate && (value < nMin || value > nMax))
    {
        CString strText;
        strText.Format("Enter a positive integer between %u and %u.", nMin, nMax);
        ShowRefusal(pDX, ExchangeRefusal::PositiveIntegerOutOfRange, strText);
    }
}
