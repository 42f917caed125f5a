/*
 * Turns failure numbers from Win32 and Winsock into ErrorIDs, and ErrorIDs into text for people.
 * The two last-error readers pass a non-zero number through ErrorFromWin32. For text, GetErrorText
 * asks the program's own table first, then the system, then falls back to a fixed sentence, and
 * appends the code in hex in each case. No state is kept between calls; the table is constant.
 */
#include "foundation/ErrorID.h"

#include <winsock2.h>
#include <windows.h>
#include <cstdio>

ErrorID ErrorFromWin32(long nError)
{
    // The sign decides: 1223 (0x4C7) is positive and becomes 0x800704C7, which is ERR_CANCELLED,
    // while 0x80004005 is negative as a 32-bit long and stays as it is. Zero stays ERR_OK.
    if (nError > 0)
        return (ErrorID)(0x80070000UL | ((unsigned long)nError & 0xFFFF));
    return nError;
}

ErrorID LastErrorID()
{
    // The value is kept per thread and a later Windows call may overwrite it, so this has to run
    // before any clean-up that calls the system.
    DWORD nError = ::GetLastError();
    return nError == 0 ? ERR_UNSPECIFIED : ErrorFromWin32((long)nError);
}

ErrorID LastSocketErrorID()
{
    int nError = ::WSAGetLastError();
    return nError == 0 ? ERR_UNSPECIFIED : ErrorFromWin32(nError);
}

std::string GetSystemErrorText(ErrorID nError)
{
    char* pText = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, so the text must be released with LocalFree. IGNORE_INSERTS leaves marks such as %1
    // as they are, since no arguments are supplied for them.
    DWORD nLength = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, (DWORD)nError, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), (LPSTR)&pText, 0, nullptr);
    std::string strText;
    if (nLength != 0 && pText != nullptr)
        strText.assign(pText, nLength);
    if (pText != nullptr)
        ::LocalFree(pText);
    // System messages usually end in a line break, which would put the code that GetErrorText
    // appends on a line of its own.
    while (!strText.empty() && (strText.back() == '\r' || strText.back() == '\n'))
        strText.pop_back();
    return strText;
}

std::string FormatErrorCode(ErrorID nError)
{
    char szCode[16];
    // Twelve characters and the terminator fit the 16 bytes: ERR_INVALID_ARG gives " (80070057h)".
    std::snprintf(szCode, sizeof(szCode), " (%08lXh)", (unsigned long)nError);
    return szCode;
}

namespace
{
struct OwnErrorText
{
    ErrorID nCode;
    const char* pszText;
};

// Our own codes and the standard ones this program gives a meaning of its own. Each says what the
// code means in this program: the system's text for the same number may be another facility's
// meaning or a bare "failed", after which a user would read the code alone.
const OwnErrorText OWN_ERROR_TEXTS[] = {
    {ERR_SHORT_TRANSFER, "Fewer bytes were transferred than expected."},
    {ERR_MISSING, "The item or object needed for the operation is not there."},
    {ERR_NOT_IMPLEMENTED, "The operation is not implemented."},
    {ERR_UNSPECIFIED, "The operation failed."},
    {ERR_NOT_SUPPORTED_DATA, "The data or its format version is not supported."},
    {ERR_UNEXPECTED, "An unexpected failure occurred."},
    {ERR_NOT_OPEN, "The object is not open or not connected, or another operation is running."},
    {ERR_END_OF_DATA, "The data ended before it was complete."},
    {ERR_PEER_CLOSED, "The other side closed the connection."},
    {ERR_SOCKET_TIMEOUT, "The server sent nothing and took nothing for the whole time-out."},
    {ERR_NO_CHANGES, "No changes were found."},
    {ERR_ZIP_BAD_NAME, "The zip archive or entry name is not valid."},
    {ERR_ZIP_WRITE, "The zip archive could not be written."},
    {ERR_UNZIP_BAD_PATH, "The zip archive or its target folder is not valid."},
    {ERR_UNZIP_READ, "The zip archive cannot be read, or the file in it is missing or damaged."},
    {ERR_ACTION_ARGUMENTS, "The backup step was given no files, or several files without an archive for them."},
    {ERR_FTP_GREETING, "The FTP server did not greet the connection."},
    {ERR_FTP_REPLY, "The FTP server refused the command."},
    {ERR_FTP_NOT_UNDERSTOOD, "The FTP server does not know the command."},
    {ERR_FTP_OTHER_FOLDER, "The FTP server made the folder under another name than the one asked for."},
    {ERR_BLOWFISH_KEY, "The password is empty or longer than 56 characters."},
    {ERR_PASSWORD_MISMATCH, "The password does not fit this file, or the file is damaged."},
    {ERR_DESTINATION_NOT_SET, "No usable destination is set: a folder needs a full path, a server its host name."},
    {ERR_OUTSIDE_DESTINATION, "A name of the backup set would lead outside the destination folder."},
    {ERR_LINK_IN_DESTINATION, "The path passes through a link inside the destination folder, or a folder there that "
                              "could not be looked at for links: it may lead anywhere."},
    {ERR_SSH_HOST_KEY_CHANGED, "The server's host key is not the one trusted for it."},
    {(ErrorID)0x800B010B, "The server's certificate is not the one trusted for it."},
};

const char* FindOwnErrorText(ErrorID nError)
{
    // The first match wins, so a second entry for the same code would never be seen.
    for (const OwnErrorText& entry : OWN_ERROR_TEXTS)
        if (entry.nCode == nError)
            return entry.pszText;
    return nullptr;
}
} // namespace

std::string GetErrorText(ErrorID nError)
{
    const char* pszOwn = FindOwnErrorText(nError);
    std::string strText = pszOwn != nullptr ? pszOwn : GetSystemErrorText(nError);
    if (strText.empty())
        strText = "Unknown error.";
    return strText + FormatErrorCode(nError);
}
