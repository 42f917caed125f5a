/*
 * Opens help by two routes: the HTML Help viewer, called through a function pointer, and the
 * shell, which takes the web page and the feedback mail. ShowHelpContents prefers a function set
 * beforehand and otherwise looks one up in the system's library. The mail's subject and body are
 * percent-encoded before they are joined into its link.
 */
#include "gui/app/HelpCommands.h"

#include "foundation/AppPaths.h"
#include "foundation/CrashHandler.h"

#include <shellapi.h>

namespace
{
const char kFeedbackAddress[] = "support@halvorix.example";
const UINT kDisplayContents = 0x0001;   // HH_DISPLAY_TOC

HtmlHelpFunction g_pfnHtmlHelp = nullptr;

bool IsUnreserved(unsigned char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' ||
           ch == '_' || ch == '~';
}
}   // namespace

std::string PercentEncode(const std::string& strText)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string strEncoded;
    for (const char ch : strText)
    {
        // Unsigned, because a byte above 0x7F held in a signed char would shift to a negative
        // index into kHex. A space, 0x20, becomes "%20".
        const unsigned char byte = (unsigned char)ch;
        if (IsUnreserved(byte))
        {
            strEncoded += ch;
            continue;
        }
        strEncoded += '%';
        strEncoded += kHex[byte >> 4];
        strEncoded += kHex[byte & 0x0F];
    }
    return strEncoded;
}

std::string BuildFeedbackLink(const std::string& strAddress, const std::string& strSubject, const std::string& strBody)
{
    return "mailto:" + strAddress + "?subject=" + PercentEncode(strSubject) + "&body=" + PercentEncode(strBody);
}

namespace
{
HtmlHelpFunction SystemHtmlHelp()
{
    // Loaded once and kept: the viewer's windows live in this process until it ends.
    static HMODULE s_hHtmlHelp = ::LoadLibraryA("hhctrl.ocx");
    // The load is tried once: a failure stays in the static, and later calls return null without
    // another attempt.
    if (s_hHtmlHelp == nullptr)
        return nullptr;
    return (HtmlHelpFunction)(void*)::GetProcAddress(s_hHtmlHelp, "HtmlHelpA");
}
}   // namespace

void SetHtmlHelpFunction(HtmlHelpFunction pfnHtmlHelp)
{
    g_pfnHtmlHelp = pfnHtmlHelp;
}

bool ShowHelpContents(const std::string& strHelpFile)
{
    const HtmlHelpFunction pfnHtmlHelp = g_pfnHtmlHelp != nullptr ? g_pfnHtmlHelp : SystemHtmlHelp();
    if (pfnHtmlHelp == nullptr)
        return false;
    // The viewer's own result is not looked at, so true means only that it was called.
    pfnHtmlHelp(::GetDesktopWindow(), strHelpFile.c_str(), kDisplayContents, 0);
    return true;
}

void OpenWebPage(const char* pszAddress)
{
    ::ShellExecuteA(nullptr, "open", pszAddress, nullptr, "", SW_SHOWNORMAL);
}

void OpenFeedbackMail(HWND hOwner)
{
    const std::string strBody = std::string("Build: ") + GetBuildDate() + "\r\nOS: " + GetOSVersionText();
    const std::string strLink =
        BuildFeedbackLink(kFeedbackAddress, std::string(GetProductTitle()) + " feedback", strBody);
    ::ShellExecuteA(hOwner, "open", strLink.c_str(), nullptr, "", SW_SHOWNORMAL);
}
