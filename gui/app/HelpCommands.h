#pragma once
// What the Help menu opens: the help file's contents through the system's HTML Help (loaded when
// first asked for), the product's web page and a feedback mail through the shell.

#include <windows.h>

#include <string>

// The feedback mail's link: every field percent-encoded as a mailto link asks (RFC 6068), so
// that no text of the build or the system can end a field or add one.
std::string BuildFeedbackLink(const std::string& strAddress, const std::string& strSubject, const std::string& strBody);
// Bytes outside the unreserved characters as %XX.
std::string PercentEncode(const std::string& strText);

// HTML Help's entry point: owner, file, command, the command's data.
typedef HWND(WINAPI* HtmlHelpFunction)(HWND, LPCSTR, UINT, DWORD_PTR);

// The contents of the help file, owned by the desktop; false when HTML Help is not there.
bool ShowHelpContents(const std::string& strHelpFile);
// Where help requests go from now on; null: the system's HTML Help, loaded when first asked for.
// Lets a test see what the program asks of a viewer that cannot run in its display.
void SetHtmlHelpFunction(HtmlHelpFunction pfnHtmlHelp);
void OpenWebPage(const char* pszAddress);
void OpenFeedbackMail(HWND hOwner);
