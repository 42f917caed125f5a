#pragma once
// The numbered requests of the request channel. A request is the 32-bit number followed by its
// argument record; the reply is the reply record alone, or the channel's control block with the
// ErrorID of a failed request. Records are written and read at format version 3.
//
//   no. request                argument           reply
//    1  SetProperties          CStaticProperties  bool
//    2  SetPropertiesNoCleanup CStaticProperties  bool
//    3  GetProperties          bool (not read)    CStaticProperties
//    4  StartBackup            CBackupFilter      bool
//    5  StopBackup             bool (not read)    bool
//    6  GetStatus              bool (not read)    COperationStatus
//    7  Refresh                CBackupFilter      bool
//    8  GetFolderList          string (folder)    count + CFileInfo records
//    9  GetFileInfo            SourceList         count + CFileInfo records
//   10  Restore                CRestoreTarget     bool
//   11  GetRemoteConfig        HostInfo           bool
//   12  GetRemoteConfigRoots   bool (not read)    count + CFileInfo records
//   13  RestoreRemote          CRestoreTarget     bool
//   14  GetRemoteProperties    bool (not read)    CStaticProperties
//   15  SetRemoteProperties    CStaticProperties  bool
//   16  RemoveFromBackupSet    FileInfoList       bool
//   17  Export                 string (file)      bool
//   18  Import                 string (file)      bool
//   19  HoldsCopies            bool (not read)    bool: the set's destination holds copies that
//                                                 the set stored there (asked before a move)

namespace KernelCommand
{
enum Type : int
{
    SetProperties = 1,
    SetPropertiesNoCleanup = 2,
    GetProperties = 3,
    StartBackup = 4,
    StopBackup = 5,
    GetStatus = 6,
    Refresh = 7,
    GetFolderList = 8,
    GetFileInfo = 9,
    Restore = 10,
    GetRemoteConfig = 11,
    GetRemoteConfigRoots = 12,
    RestoreRemote = 13,
    GetRemoteProperties = 14,
    SetRemoteProperties = 15,
    RemoveFromBackupSet = 16,
    Export = 17,
    Import = 18,
    HoldsCopies = 19,
};

const int First = SetProperties;
const int Last = HoldsCopies;
} // namespace KernelCommand

// The requests that the engine carries out only while it is idle. One that comes as an operation
// reports its end waits for that operation's worker to finish its last steps (up to 10 s).
bool NeedsIdleEngine(int nCommand);

// The states in which the engine accepts a request that starts a long operation: Ready,
// Finished, Error and Canceled.
bool IsIdleOperationState(int nState);
