/*
 * Stores the set's password, sends the set over the client's channel and, once the engine has
 * taken it, makes it the client's configuration. The stored text is read before anything is
 * written, so that both failure paths can put it back. The two functions at the end belong
 * together: the error code returned by the first selects the message given by the second.
 */
#include "gui/wizard/CommittedSet.h"

#include "foundation/Tracer.h"
#include "gui/app/EngineClient.h"
#include "gui/app/KernelRequest.h"

namespace
{
std::string ReadStoredText(const RegValueInfo& value)
{
    std::string strStored;
    CRegistryValue(value).ReadString(strStored, "");
    return strStored;
}

// A new password is in the set only when a password dialog gave one; switching encryption off
// forgets the stored one.
bool StorePasswordOfSet(const CBackupConfig& config, const RegValueInfo& value)
{
    if (!config.HasOption(BACKUP_ENCRYPT))
        return WriteStoredPassword("", value);
    // No dialog gave a password, so the stored one stays in force and this counts as success, not
    // as a failed store.
    if (config.strPassword.empty())
        return true;
    return WriteStoredPassword(config.strPassword, value);
}
} // namespace

ErrorID SendCommittedSet(CEngineClient& client, const CStaticProperties& props, bool bCleanup,
                         const RegValueInfo& passwordValue)
{
    TRACED_OPERATION("ErrorID SendCommittedSet(CEngineClient&, const CStaticProperties&, bool, const RegValueInfo&)");
    const std::string strPrevious = ReadStoredText(passwordValue);
    if (!StorePasswordOfSet(props.config, passwordValue))
    {
        // A failed store may already have touched the value, so the earlier text is written back
        // here as well.
        CRegistryValue(passwordValue).WriteString(strPrevious.c_str());
        return ERR_ACCESS_DENIED;
    }
    bool bTaken = false;
    const int nCommand = bCleanup ? KernelCommand::SetProperties : KernelCommand::SetPropertiesNoCleanup;
    ErrorID nResult = SendKernelRequest(client.m_channel, nCommand, props, bTaken);
    // The request itself can go through while bTaken stays false. Turning that into ERR_CANCELLED
    // lets the restore below cover a refusal as well as a failed request.
    if (nResult == ERR_OK && !bTaken)
        nResult = ERR_CANCELLED;
    if (nResult != ERR_OK)
    {
        CRegistryValue(passwordValue).WriteString(strPrevious.c_str());
        return nResult;
    }
    // Assigned last, so a failed send leaves the client's configuration as it was.
    client.m_props = props;
    return ERR_OK;
}

const char* DescribeSendFailure(ErrorID nError)
{
    if (nError == ERR_ACCESS_DENIED)
        return "The encryption password could not be stored. The backup set was not changed.";
    if (nError == ERR_CANCELLED)
        return "The backup engine did not accept the backup set. Nothing was changed.";
    return "The backup set could not be sent to the backup engine. Nothing was changed.";
}
