#pragma once
// What a backup set does around a backup: commands before and after, verification, and the
// e-mail report.

#include "foundation/Serialization.h"

#include <string>

struct CNotificationConfig
{
    // The sender and the subject name this computer and the product.
    CNotificationConfig();

    bool operator==(const CNotificationConfig& other) const;
    bool operator!=(const CNotificationConfig& other) const { return !(*this == other); }

    bool bEnabled;             // mail a report after an operation
    bool bErrorsOnly;          // only when the operation had errors
    std::string strTo;         // recipients, separated by ";" or ","
    std::string strFrom;
    std::string strReserved;   // carried, copied and stored; nothing reads it
    std::string strSubject;
    std::string strServer;     // SMTP server
    int32_t nPort;
    std::string strUser;       // SMTP login; no authentication when empty
    std::string strPassword;
};

struct CActionsConfig
{
    CActionsConfig() : bVerify(false) {}

    bool operator==(const CActionsConfig& other) const;
    bool operator!=(const CActionsConfig& other) const { return !(*this == other); }

    std::string strPreCommand;    // run before a backup
    std::string strPostCommand;   // run after it
    bool bVerify;                 // verify the copies after a backup
    CNotificationConfig notification;
};

// The default sender: the product name, "@" and this computer's host name. Sockets need not be
// started: without them the computer name stands in for the host name.
std::string GetDefaultSender();

ErrorID WriteNotificationConfig(ISerialStream64Out* pOut, int nVersion, const CNotificationConfig& config);
ErrorID ReadNotificationConfig(ISerialStream64In* pIn, int nVersion, CNotificationConfig& config);
ErrorID WriteActionsConfig(ISerialStream64Out* pOut, int nVersion, const CActionsConfig& config);
ErrorID ReadActionsConfig(ISerialStream64In* pIn, int nVersion, CActionsConfig& config);
