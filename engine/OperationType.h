#pragma once
// The direction of one transfer of a file, as the actions report it and the record of
// backed-up files stores its result.

enum OperationType
{
    OPERATION_UPLOAD = 0,     // a backup
    OPERATION_DOWNLOAD = 1,   // a restore
};
