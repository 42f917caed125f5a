#include "engine/KernelCommand.h"

#include "foundation/OperationStatus.h"

bool IsIdleOperationState(int nState)
{
    return nState == OPERATION_READY || nState == OPERATION_FINISHED || nState == OPERATION_ERROR ||
           nState == OPERATION_CANCELED;
}
