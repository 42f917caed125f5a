// Winsock 2 must come before anything that includes the system header.
#include <winsock2.h>

#include "foundation/ActionsConfig.h"

#include "foundation/AppPaths.h"

namespace {

// Tries the socket name first, then the computer name; empty when neither is to be had.
std::string GetHostName()
{
    // gethostname leaves the buffer untouched when Winsock is not started in this process, so
    // its result decides, never the buffer alone.
    char szName[260] = "";
    if (::gethostname(szName, sizeof(szName)) == 0)
    {
        // A name cut to the buffer's size may come without its closing zero.
        szName[sizeof(szName) - 1] = '\0';
        if (szName[0] != '\0')
            return szName;
    }
    char szComputer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD dwSize = sizeof(szComputer);
    // On success dwSize has changed from the buffer's size to the length of the name without its
    // zero.
    if (::GetComputerNameA(szComputer, &dwSize))
        return std::string(szComputer, dwSize);
    return std::string();
}

} // namespace

// When GetHostName finds nothing the result ends with the "@".
std::string GetDefaultSender()
{
    return std::string(GetProductName()) + "@" + GetHostName();
}

// The recipients, server, user and password start empty. Reading a stream of version 0 leaves
// these defaults in place. 25 is the standard SMTP port.
CNotificationConfig::CNotificationConfig()
    : bEnabled(false),
      bErrorsOnly(false),
      strFrom(GetDefaultSender()),
      strSubject(std::string(GetProductTitle()) + " Notification"),
      nPort(25)
{
}

// Compares every field, strReserved and the password included, and the texts with regard to case.
// A new field must be added here too, or a change of it alone goes unnoticed.
bool CNotificationConfig::operator==(const CNotificationConfig& other) const
{
    return bEnabled == other.bEnabled && bErrorsOnly == other.bErrorsOnly && strTo == other.strTo &&
           strFrom == other.strFrom && strReserved == other.strReserved && strSubject == other.strSubject &&
           strServer == other.strServer && nPort == other.nPort && strUser == other.strUser &&
           strPassword == other.strPassword;
}

bool CActionsConfig::operator==(const CActionsConfig& other) const
{
    return strPreCommand == other.strPreCommand && strPostCommand == other.strPostCommand &&
           bVerify == other.bVerify && notification == other.notification;
}

// The order of the fields is the stream format: ReadNotificationConfig must take them in the same
// order, strReserved among them, or each later field is read from the wrong place. The first error
// stops the writing and is returned, with the earlier fields already in the stream.
ErrorID WriteNotificationConfig(ISerialStream64Out* pOut, int nVersion, const CNotificationConfig& config)
{
    // For version 0 or less nothing is written and the reader expects nothing, which counts as
    // success.
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = WriteBool(pOut, config.bEnabled);
    if (nResult == ERR_OK)
        nResult = WriteBool(pOut, config.bErrorsOnly);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, config.strTo);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, config.strFrom);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, config.strReserved);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, config.strSubject);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, config.strServer);
    if (nResult == ERR_OK)
        nResult = WriteInt(pOut, config.nPort);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, config.strUser);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, config.strPassword);
    return nResult;
}

// Mirrors WriteNotificationConfig field by field. After an error the fields not yet reached keep
// their former values, so config can be left half old and half new; a caller who needs all or
// nothing should read into a copy.
ErrorID ReadNotificationConfig(ISerialStream64In* pIn, int nVersion, CNotificationConfig& config)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = ReadBool(pIn, config.bEnabled);
    if (nResult == ERR_OK)
        nResult = ReadBool(pIn, config.bErrorsOnly);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, config.strTo);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, config.strFrom);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, config.strReserved);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, config.strSubject);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, config.strServer);
    if (nResult == ERR_OK)
        nResult = ReadInt(pIn, config.nPort);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, config.strUser);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, config.strPassword);
    return nResult;
}

// Writes the two commands and the verify flag, then the notification settings as the tail, under
// the same version number. The same order binds ReadActionsConfig.
ErrorID WriteActionsConfig(ISerialStream64Out* pOut, int nVersion, const CActionsConfig& config)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = WriteString(pOut, config.strPreCommand);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, config.strPostCommand);
    if (nResult == ERR_OK)
        nResult = WriteBool(pOut, config.bVerify);
    if (nResult == ERR_OK)
        nResult = WriteNotificationConfig(pOut, nVersion, config.notification);
    return nResult;
}

// Version 0 or less leaves config untouched and succeeds. An error before the last step means the
// notification settings are not read at all.
ErrorID ReadActionsConfig(ISerialStream64In* pIn, int nVersion, CActionsConfig& config)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = ReadString(pIn, config.strPreCommand);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, config.strPostCommand);
    if (nResult == ERR_OK)
        nResult = ReadBool(pIn, config.bVerify);
    if (nResult == ERR_OK)
        nResult = ReadNotificationConfig(pIn, nVersion, config.notification);
    return nResult;
}
