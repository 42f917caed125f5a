#pragma once
// Data exchange between a dialog's controls and its members. DoDataExchange lists one routine
// per control; the same list shows the values (m_bSaveAndValidate false) and reads them back
// (true). A value that cannot be read shows its message, puts the focus on the control and
// stops the exchange (UpdateData returns FALSE); the members read before it keep the new values.

#include "ui/OleDateTime.h"
#include "ui/String.h"

#include <windows.h>

#include <string>

class CWnd;

// Why a value was refused; the dialog's GetRefusalText may replace the message shown.
enum class ExchangeRefusal
{
    Integer,                      // "Please enter an integer."
    PositiveInteger,              // "Please enter a positive integer."
    TooManyCharacters,            // "Enter no more than N characters."
    IntegerOutOfRange,            // "Enter an integer between N and M."
    PositiveIntegerOutOfRange     // "Enter a positive integer between N and M."
};

// Thrown by Fail, caught by UpdateData.
struct CDataExchangeFailure
{
};

class CDataExchange
{
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    // The control's window (a missing control is a fault of the program: it is traced and fails
    // the exchange without a message).
    HWND PrepareCtrl(int nID);
    HWND PrepareEditCtrl(int nID);
    // Focus (and selection) to the last prepared control, then the exchange stops.
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = nullptr;
    bool m_bEditLastControl = false;
};

void DDX_Text(CDataExchange* pDX, int nID, CString& value);
void DDX_Text(CDataExchange* pDX, int nID, std::string& value);
// "Please enter an integer." when the text is no integer in the type's range.
void DDX_Text(CDataExchange* pDX, int nID, int& value);
// "Please enter a positive integer." when the text is not an unsigned integer in range.
void DDX_Text(CDataExchange* pDX, int nID, UINT& value);
void DDX_Text(CDataExchange* pDX, int nID, DWORD& value);
// Check box state: 0, 1 or 2 (indeterminate); the bool form reads indeterminate as checked.
void DDX_Check(CDataExchange* pDX, int nID, int& value);
void DDX_Check(CDataExchange* pDX, int nID, bool& value);
// The index of the checked radio button in the group that starts at nID (-1 for none).
void DDX_Radio(CDataExchange* pDX, int nID, int& value);
// The selected index of a combo box (-1 for none).
void DDX_CBIndex(CDataExchange* pDX, int nID, int& value);
// The text of a combo box (its edit, or the selected item of a drop-down list).
void DDX_CBString(CDataExchange* pDX, int nID, CString& value);
// The date (and time) of a date-time picker.
void DDX_DateTimeCtrl(CDataExchange* pDX, int nID, COleDateTime& value);
// Ties a control object to the dialog's control (subclassed once, on the first exchange).
void DDX_Control(CDataExchange* pDX, int nID, CWnd& control);

// Validation after the matching DDX_Text.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int nMin, int nMax);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT nMin, UINT nMax);

// The parsing behind DDX_Text of numbers: blanks around the digits are allowed, nothing else.
bool ParseSignedInteger(const char* pszText, long long nMin, long long nMax, long long& nValue);
bool ParseUnsignedInteger(const char* pszText, unsigned long long nMax, unsigned long long& nValue);
