/*
 * Turns a failure report into a mail by one of two routes. SendReportByMapi loads the MAPI library
 * for the length of one call and passes it ready texts and the path of the attachment.
 * OpenMailClient starts the registered mail handler with an address such as BuildMailtoAddress
 * makes; that address cannot carry a file, so its body asks the user to attach it. Neither route
 * calls the other: each returns false when it could not hand the report over, and the caller
 * decides what follows.
 */
#include "faultview/ReportMail.h"

#include "foundation/AutoHandle.h"
#include "foundation/RegistryKey.h"

#include <windows.h>

#include <mapi.h>

#include <vector>

namespace
{

// The library owner of foundation takes full paths only; MAPI is found by its name, in the
// program's folder first and then the system's, but never in the current folder.
class CMapiLibrary
{
public:
    // A failed load leaves a null module, which GetSendMail turns into a null function.
    CMapiLibrary()
        : m_hModule(::LoadLibraryExA("MAPI32.DLL", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32))
    {
    }
    ~CMapiLibrary()
    {
        if (m_hModule)
            ::FreeLibrary(m_hModule);
    }
    CMapiLibrary(const CMapiLibrary&) = delete;
    CMapiLibrary& operator=(const CMapiLibrary&) = delete;

    // The pointer is good only while this object lives, since the destructor unloads the library.
    // Null when the library or the export is missing.
    LPMAPISENDMAIL GetSendMail() const
    {
        return m_hModule ? reinterpret_cast<LPMAPISENDMAIL>(reinterpret_cast<void*>(::GetProcAddress(m_hModule, "MAPISendMail")))
                         : nullptr;
    }

private:
    HMODULE m_hModule;
};

// The MAPI structures and CreateProcessA take pointers to non-const text, which c_str() cannot
// give. The added zero ends the text, so an empty string yields one zero byte and data() is never
// null.
std::vector<char> Writable(const std::string& strText)
{
    std::vector<char> buffer(strText.begin(), strText.end());
    buffer.push_back('\0');
    return buffer;
}

// The default value of the mail handler's key, environment variables expanded for
// REG_EXPAND_SZ; empty when it is missing or unreadable.
std::string ReadMailClientCommand()
{
    CRegistryKey key;
    if (key.Open(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", KEY_QUERY_VALUE) != ERROR_SUCCESS)
        return std::string();
    // The first query has no buffer and yields only type and size; the second reads the data. A
    // value that grows between the two makes the second fail, which counts as no handler.
    DWORD dwType = 0, nSize = 0;
    if (::RegQueryValueExA(key, nullptr, nullptr, &dwType, nullptr, &nSize) != ERROR_SUCCESS || nSize == 0 ||
        (dwType != REG_SZ && dwType != REG_EXPAND_SZ))
        return std::string();
    // The registry may hold a string without its closing zero; the extra byte, not counted in
    // nSize, supplies one.
    std::vector<char> value(nSize + 1, '\0');
    if (::RegQueryValueExA(key, nullptr, nullptr, &dwType, reinterpret_cast<BYTE*>(value.data()), &nSize) != ERROR_SUCCESS)
        return std::string();
    std::string strCommand(value.data());
    if (dwType != REG_EXPAND_SZ)
        return strCommand;
    // Expansion comes before the address is put in, so percent signs of the address are never
    // taken for variables. The call without a buffer returns the size needed, or 0 on failure.
    const DWORD nExpanded = ::ExpandEnvironmentStringsA(strCommand.c_str(), nullptr, 0);
    if (nExpanded == 0)
        return std::string();
    std::vector<char> expanded(nExpanded + 1, '\0');
    if (::ExpandEnvironmentStringsA(strCommand.c_str(), expanded.data(), nExpanded + 1) == 0)
        return std::string();
    return expanded.data();
}

} // namespace

std::string GetReportMailSubject(const ReportMail& mail)
{
    return mail.strAppName + " Build: " + mail.strBuild + " Failure Report";
}

std::string GetReportMailNote(const std::string& strMailbox)
{
    return "Please send this error report to " + strMailbox +
           "\nThis will help us to resolve the problem.\n\nThanks,\n  Vaultkeep Support Team.";
}

// Goes by way of UTF-16. In code page 1252 the byte E9 becomes U+00E9 and then the two bytes C3
// A9, which PercentEncode writes as "%C3%A9".
std::string AnsiToUtf8(const std::string& strAnsi)
{
    // MultiByteToWideChar treats a length of 0 as an error, so empty text must not reach it.
    if (strAnsi.empty())
        return strAnsi;
    const int nWide = ::MultiByteToWideChar(CP_ACP, 0, strAnsi.data(), (int)strAnsi.size(), nullptr, 0);
    // At least one element, so that data() is a real pointer even when the conversion failed. In
    // that case nWide is 0, the second conversion yields nothing too, and the result is empty.
    std::vector<WCHAR> wide(nWide > 0 ? nWide : 1);
    ::MultiByteToWideChar(CP_ACP, 0, strAnsi.data(), (int)strAnsi.size(), wide.data(), nWide);
    const int nUtf8 = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), nWide, nullptr, 0, nullptr, nullptr);
    std::string strUtf8(nUtf8 > 0 ? nUtf8 : 0, '\0');
    if (nUtf8 > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), nWide, &strUtf8[0], nUtf8, nullptr, nullptr);
    return strUtf8;
}

std::string PercentEncode(const std::string& strUtf8)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string strEncoded;
    // The byte must be unsigned: a signed one from 0x80 up would give a negative index into HEX. A
    // blank (0x20) becomes "%20", a backslash (0x5C) "%5C".
    for (unsigned char c : strUtf8)
    {
        const bool bUnreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                                 c == '.' || c == '_' || c == '~';
        if (bUnreserved)
            strEncoded += (char)c;
        else
        {
            strEncoded += '%';
            strEncoded += HEX[c >> 4];
            strEncoded += HEX[c & 0x0F];
        }
    }
    return strEncoded;
}

std::string BuildMailtoAddress(const ReportMail& mail)
{
    // The line ends are "\r\n", which the encoding turns into "%0D%0A", the form mailto bodies use
    // for a line break.
    const std::string strBody =
        "Please attach the following file before sending the message : \r\n" + mail.strReportPath + "\r\n";
    // Subject and body are encoded one by one before they are joined, so the "?" and "&" that
    // separate them stay as they are. The mailbox goes in unencoded.
    return "mailto:" + mail.strMailbox + "?subject=" + PercentEncode(AnsiToUtf8(GetReportMailSubject(mail))) +
           "&body=" + PercentEncode(AnsiToUtf8(strBody));
}

bool SendReportByMapi(const std::string& strAddress, const std::string& strName, const std::string& strSubject,
                      const std::string& strNote, const std::string& strAttachmentPath, const std::string& strAttachmentName)
{
    CMapiLibrary library;
    LPMAPISENDMAIL pfnSendMail = library.GetSendMail();
    if (!pfnSendMail)
        return false;
    // The structures below only point into these buffers, so the buffers must live until
    // MAPISendMail has returned.
    std::vector<char> address = Writable(strAddress), name = Writable(strName), subject = Writable(strSubject),
                      note = Writable(strNote), path = Writable(strAttachmentPath), file = Writable(strAttachmentName);

    MapiRecipDesc recipient = {};
    recipient.ulRecipClass = MAPI_TO;
    recipient.lpszName = name.data();
    recipient.lpszAddress = address.data();
    MapiFileDesc attachment = {};
    attachment.nPosition = (ULONG)-1;   // not placed in the text
    attachment.lpszPathName = path.data();
    attachment.lpszFileName = file.data();
    MapiMessage message = {};
    message.lpszSubject = subject.data();
    message.lpszNoteText = note.data();
    message.nRecipCount = 1;
    message.lpRecips = &recipient;
    message.nFileCount = 1;
    message.lpFiles = &attachment;

    // The flags allow a logon prompt and show the compose window before anything is sent.
    const ULONG nResult = pfnSendMail(0, 0, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
    // A cancel counts as handled, so that a caller who tries the other route on false does not
    // open a second mail window after the user declined.
    return nResult == SUCCESS_SUCCESS || nResult == MAPI_USER_ABORT;
}

// Puts the address in place of each "%1". For the command m "%1" x the first match is at 3: the
// text before it and the address are appended, the search goes on at 5, and the rest, the closing
// quote and x, ends the result.
std::string BuildMailClientCommand(const std::string& strCommand, const std::string& strAddress)
{
    if (strCommand.empty())
        return std::string();
    if (strCommand.find("%1") == std::string::npos)
        return strCommand + " " + strAddress;
    std::string strResult;
    for (size_t nStart = 0;;)
    {
        const size_t nAt = strCommand.find("%1", nStart);
        if (nAt == std::string::npos)
        {
            strResult += strCommand.substr(nStart);
            return strResult;
        }
        // The search runs over the command, never over the result, so a "%1F" within the encoded
        // address is not mistaken for the placeholder.
        strResult += strCommand.substr(nStart, nAt - nStart) + strAddress;
        nStart = nAt + 2;
    }
}

bool OpenMailClient(const std::string& strAddress)
{
    const std::string strCommand = BuildMailClientCommand(ReadMailClientCommand(), strAddress);
    if (strCommand.empty())
        return false;
    std::vector<char> commandLine = Writable(strCommand);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    ::GetStartupInfoA(&startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                          &process))
        return false;
    // CreateProcess returns two handles that the caller must close. Closing them does not end the
    // mail client.
    CAutoHandle hProcess(process.hProcess), hThread(process.hThread);
    return true;
}
