// Faultview.dll: ShowError, called by the crash handler of vk and vke with the failure report.
#include "faultview/FailureReportDlg.h"

#include "ui/ResourceModule.h"

#include <commctrl.h>
#include <objbase.h>

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD nReason, void*)
{
    if (nReason == DLL_PROCESS_ATTACH)
    {
        SetResourceModule(hInstance);
        ::DisableThreadLibraryCalls(hInstance);
    }
    return TRUE;
}

// Shows the report dialog modally over the calling thread's active window and returns when the
// user has left it. A null text counts as empty. Nothing escapes into the crashing program.
extern "C" void __stdcall ShowError(int nCode, const char* pszExePath, const char* pszAppName, const char* pszBuild,
                                    const char* pszReportPath, const char* pszReportText)
{
    const HRESULT hrCom = ::CoInitialize(nullptr);
    INITCOMMONCONTROLSEX controls = { sizeof(controls), ICC_BAR_CLASSES | ICC_COOL_CLASSES };
    ::InitCommonControlsEx(&controls);
    try
    {
        FailureReportValues values;
        values.nCode = nCode;
        values.strExePath = pszExePath ? pszExePath : "";
        values.strAppName = pszAppName ? pszAppName : "";
        values.strBuild = pszBuild ? pszBuild : "";
        values.strReportPath = pszReportPath ? pszReportPath : "";
        values.strReportText = pszReportText ? pszReportText : "";
        CFailureReportDlg dialog(values, CWnd::FromHandle(::GetActiveWindow()));
        dialog.DoModal();
    }
    catch (...)
    {
    }
    if (SUCCEEDED(hrCom))
        ::CoUninitialize();
}
