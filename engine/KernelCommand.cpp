/*
 * Two stateless tests, one on an operation's state and one on a command number; both answer false
 * for a value they do not list.
 */
#include "engine/KernelCommand.h"

#include "foundation/OperationStatus.h"

bool IsIdleOperationState(int nState)
{
    return nState == OPERATION_READY || nState == OPERATION_FINISHED || nState == OPERATION_ERROR ||
           nState == OPERATION_CANCELED;
}

bool NeedsIdleEngine(int nCommand)
{
    switch (nCommand)
    {
    case KernelCommand::SetProperties:
    case KernelCommand::SetPropertiesNoCleanup:
    case KernelCommand::StartBackup:
    case KernelCommand::Refresh:
    case KernelCommand::Restore:
    case KernelCommand::GetRemoteConfig:
    case KernelCommand::RestoreRemote:
    case KernelCommand::SetRemoteProperties:
    case KernelCommand::RemoveFromBackupSet:
    case KernelCommand::Import: return true;
    // A new command that must not run beside an operation has to be added to the list above.
    default: return false;
    }
}
