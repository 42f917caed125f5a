#pragma once
// Handing the failure report to the user's mail program: Simple MAPI with the report attached,
// or, where that is not to be had, the registered "mailto:" handler with an address that asks
// the user to attach the file.

#include <string>

struct ReportMail
{
    std::string strMailbox;       // the support mailbox, without "SMTP:"
    std::string strAppName;
    std::string strBuild;
    std::string strReportPath;
};

std::string GetReportMailSubject(const ReportMail& mail);
// The MAPI message's text.
std::string GetReportMailNote(const std::string& strMailbox);
// "mailto:<mailbox>?subject=...&body=..." with subject and body percent-encoded as UTF-8: every
// byte outside the unreserved characters (letters, digits, "-", ".", "_", "~") is written as
// "%XX", so that no "&", "?", "#" or "%" of a path can change the message. The texts come in
// the system's ANSI code page.
std::string BuildMailtoAddress(const ReportMail& mail);
std::string PercentEncode(const std::string& strUtf8);
std::string AnsiToUtf8(const std::string& strAnsi);

// MAPISendMail of "MAPI32.DLL" (from the program's folder or the system's, never the current
// folder) with the report attached; the mail program may log on and shows its compose window.
// True when it took the message or the user cancelled there.
bool SendReportByMapi(const std::string& strAddress, const std::string& strName, const std::string& strSubject,
                      const std::string& strNote, const std::string& strAttachmentPath, const std::string& strAttachmentName);

// Starts the command of HKEY_CLASSES_ROOT\mailto\shell\open\command with the address for "%1"
// (or after a blank when the command has none); nothing waits for it. False when no handler is
// registered or it did not start.
bool OpenMailClient(const std::string& strAddress);
// The command line for the address; empty when the registered command is empty.
std::string BuildMailClientCommand(const std::string& strCommand, const std::string& strAddress);
