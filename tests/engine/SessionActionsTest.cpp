// The session actions through a real local-folder engine: a script that opens the destination,
// moves files both ways, deletes remotely and closes with the configuration's copy; and a
// connection that fails and ends the operation.
#include "engine/BackupItem.h"
#include "engine/DeleteRemoteAction.h"
#include "engine/InitializeAction.h"
#include "engine/MainScript.h"
#include "engine/PlaceCheckAction.h"
#include "engine/TransAction.h"
#include "engine/UnitializeAction.h"
#include "foundation/AppPaths.h"
#include "foundation/ProcessTempFolder.h"
#include "transfer/TransferEngine.h"

#include "ScriptTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

// The actions share one engine through the context: the first opens it, the middle ones use it and
// the last closes it, so their order in the script is part of the test.
TEST(SessionActions, ScriptOpensMovesDeletesAndClosesALocalDestination)
{
    CTestTempFolder local("sessionlocal");
    CTestTempFolder remote("sessionremote");
    CTestTempFolder::WriteFile(local / "a.txt", std::string(100000, 'a'));
    CTestTempFolder::WriteFile(remote / "old.txt", "old");

    CBackupItem item;
    item.props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    item.props.host.strFolder = remote.Path();
    // Set only so that the copy read back at the end can show that the password was left out.
    item.props.host.strPassword = "destination secret";

    CTestScriptContext context;
    // The transfer actions keep a pointer to this map and write their outcome there under the
    // source path, so it must outlive the script.
    FileStateMap states;
    CTopLevelScript* pScript = new CTopLevelScript(&context);
    // At operation level, a failure to open the destination ends the whole script, since nothing
    // after it could work.
    CInitializeAction* pInit = new CInitializeAction(ACTION_LEVEL_OPERATION);
    pInit->Create(&context, item.props.host);
    pScript->AddAction(pInit);
    CTransAction* pUp = new CTransAction(&states);
    // The Sub folder does not exist at the destination yet; the upload has to make it.
    pUp->Create(&context, OPERATION_UPLOAD, local / "a.txt", remote / "Sub\\a.txt", 0);
    // The size is known from Create on, before anything has run.
    EXPECT_EQ(100000u, pUp->GetTotalSize());
    pScript->AddAction(pUp);
    CTransAction* pDown = new CTransAction(&states);
    // The download must come before the deletion of the same file below, or there would be nothing
    // left to fetch.
    pDown->Create(&context, OPERATION_DOWNLOAD, remote / "old.txt", local / "back\\old.txt", 0);
    pScript->AddAction(pDown);
    CDeleteRemoteAction* pDelete = new CDeleteRemoteAction(ACTION_LEVEL_LOW);
    // The last argument is true for a file and false for a folder, whose path ends with a
    // backslash.
    pDelete->Create(&context, remote / "old.txt", true);
    pScript->AddAction(pDelete);
    CDeleteRemoteAction* pFolder = new CDeleteRemoteAction(ACTION_LEVEL_LOW);
    pFolder->Create(&context, remote / "Sub\\", false);
    pScript->AddAction(pFolder);
    CUnitializeAction* pEnd = new CUnitializeAction(ACTION_LEVEL_LOW);
    // With an item and true, the closing step also stores the settings copy in the given folder;
    // the other tests pass null and false and only close.
    pEnd->Create(&context, &item, true, remote.Path());
    pScript->AddAction(pEnd);

    EXPECT_EQ(ERR_OK, pScript->Run(&context));
    // The closing step takes the engine out of the context, so there is nothing for the test to
    // close here.
    EXPECT_EQ(nullptr, context.pEngine);
    EXPECT_EQ(std::string(100000, 'a'), CTestTempFolder::ReadFile(remote / "Sub\\a.txt"));
    EXPECT_EQ("old", CTestTempFolder::ReadFile(local / "back\\old.txt"));
    EXPECT_FALSE(CTestTempFolder::Exists(remote / "old.txt"));
    EXPECT_EQ(ACTION_FINISHED, pFolder->GetStatus()->nState);   // a folder with files stays
    EXPECT_TRUE(CTestTempFolder::Exists(remote / "Sub\\a.txt"));
    EXPECT_EQ(ACTION_FINISHED, states[local / "a.txt"]);
    // For a download the source is the remote path, so that is the key, not the local target.
    EXPECT_EQ(ACTION_FINISHED, states[remote / "old.txt"]);
    // The slash binds tighter than the plus, so the path is joined first and then added to the
    // text.
    EXPECT_TRUE(context.log.Has("I Uploading file: " + remote / "Sub\\a.txt"));
    EXPECT_TRUE(context.log.Has("I Downloading file: " + remote / "old.txt"));

    // The configuration's copy reads back, without the destination's password; the local copy
    // it was uploaded from is gone.
    CBackupItem copy;
    ASSERT_EQ(ERR_OK, LoadSettingsFile(remote / GetDataFileName(), copy, nullptr));
    EXPECT_EQ(remote.Path(), copy.props.host.strFolder);
    EXPECT_EQ("", copy.props.host.strPassword);
    EXPECT_FALSE(CTestTempFolder::Exists(CProcessTempFolder::Path()));
    pScript->Release();
}

// Two scripts: in the first a file fails and the script still reaches its closing step; in the
// second the connection fails and nothing after it runs.
TEST(SessionActions, FailuresRaiseAtTheirLevels)
{
    CTestTempFolder local("sessionfail");
    CTestScriptContext context;
    FileStateMap states;
    CTopLevelScript* pScript = new CTopLevelScript(&context);
    HostInfo local_host;
    // The protocol is left at its default, which has to open a plain folder for this script to
    // work.
    local_host.strFolder = local.Path();
    CInitializeAction* pInit = new CInitializeAction(ACTION_LEVEL_OPERATION);
    pInit->Create(&context, local_host);
    pScript->AddAction(pInit);
    // The upload sits in a composite of its own, as a target's files do, so its failure stays
    // there and the script goes on.
    CMainScript* pTarget = new CMainScript(&context);
    CTransAction* pUp = new CTransAction(&states);
    pUp->Create(&context, OPERATION_UPLOAD, local / "missing.txt", local / "out\\missing.txt", 0);
    // A missing source counts as zero bytes and is no error yet; the failure appears only when the
    // action runs.
    EXPECT_EQ(0u, pUp->GetTotalSize());
    pTarget->AddAction(pUp);
    pScript->AddAction(pTarget);
    CUnitializeAction* pEnd = new CUnitializeAction(ACTION_LEVEL_LOW);
    pEnd->Create(&context, nullptr, false, "");
    pScript->AddAction(pEnd);
    // The failed file does not change the script's result; it shows only in the state map and the
    // log.
    EXPECT_EQ(ERR_OK, pScript->Run(&context));
    EXPECT_EQ(ACTION_FAILED, states[local / "missing.txt"]);
    EXPECT_TRUE(context.log.Has("E Failed to backup file: " + local / "missing.txt" + " to " + local / "out\\missing.txt"));
    EXPECT_EQ(ACTION_FINISHED, pEnd->GetStatus()->nState);
    EXPECT_EQ(nullptr, context.pEngine);
    pScript->Release();

    // Nothing listens on this loopback port: the operation ends with the connection's code.
    CTestScriptContext refused;
    CTopLevelScript* pRefused = new CTopLevelScript(&refused);
    HostInfo ftp;
    ftp.nProtocol = HostInfo::PROTOCOL_FTP;
    ftp.strHost = "127.0.0.1";
    ftp.nPort = 1;
    // The same level as in the first script, but here the failure happens, so it becomes the
    // result of Run and leaves the closing action pending.
    CInitializeAction* pConnect = new CInitializeAction(ACTION_LEVEL_OPERATION);
    pConnect->Create(&refused, ftp);
    pRefused->AddAction(pConnect);
    CUnitializeAction* pNever = new CUnitializeAction(ACTION_LEVEL_LOW);
    pNever->Create(&refused, nullptr, false, "");
    pRefused->AddAction(pNever);
    EXPECT_NE(ERR_OK, pRefused->Run(&refused));
    EXPECT_TRUE(refused.log.Has("E Connection failed. Operation stopped."));
    EXPECT_EQ(ACTION_PENDING, pNever->GetStatus()->nState);
    // The engine stays for the runner to close.
    ASSERT_NE(nullptr, refused.pEngine);
    // The closing action did not run, so the test does its work: close first, then delete.
    refused.pEngine->Close();
    delete refused.pEngine;
    pRefused->Release();
}

// A name longer than a folder destination's file system takes cannot be stored there; the system
// would only say that the file or path was not found. The line says the name is too long for the
// destination and names the path.
TEST(SessionActions, AnUploadWhoseNameTheDestinationCannotTakeSaysSo)
{
    CTestTempFolder local("sessionlong");
    CTestTempFolder remote("sessionlongremote");
    // The source exists, so the failure can come only from the name at the destination.
    CTestTempFolder::WriteFile(local / "a.txt", "a");
    // The name has 256 + 4 = 260 characters, more than the 255 that Windows file systems such as
    // NTFS take for one part of a path. The folder in front of it is valid.
    const std::string strRemote = remote / (std::string(256, 'n') + ".txt");
    CTestScriptContext context;
    FileStateMap states;
    CTopLevelScript* pScript = new CTopLevelScript(&context);
    HostInfo host;
    host.strFolder = remote.Path();
    CInitializeAction* pInit = new CInitializeAction(ACTION_LEVEL_OPERATION);
    pInit->Create(&context, host);
    pScript->AddAction(pInit);
    CMainScript* pTarget = new CMainScript(&context);
    CTransAction* pUp = new CTransAction(&states);
    pUp->Create(&context, OPERATION_UPLOAD, local / "a.txt", strRemote, 0);
    pTarget->AddAction(pUp);
    pScript->AddAction(pTarget);
    CUnitializeAction* pEnd = new CUnitializeAction(ACTION_LEVEL_LOW);
    pEnd->Create(&context, nullptr, false, "");
    pScript->AddAction(pEnd);
    // As with a missing source, the script finishes and the failure is told by the state and the
    // log line.
    EXPECT_EQ(ERR_OK, pScript->Run(&context));
    EXPECT_EQ(ACTION_FAILED, states[local / "a.txt"]);
    EXPECT_TRUE(context.log.Has("E Failed to backup file: " + local / "a.txt" +
                                ": the name is too long for the destination: " + strRemote))
        << ::testing::PrintToString(context.log.lstLines);
    pScript->Release();
}

// A set's first backup at a place stops before it writes over a settings copy there, unless the
// copy carries its own identity (its own copy, which proves what its records say was stored).
TEST(SessionActions, ASettingsCopyAtTheDestinationStopsASetUnlessItIsTheSetsOwn)
{
    struct Case
    {
        const char* pszName;
        const char* pszCopyIdentity;   // null: no copy; "": a copy written before identities
        const char* pszOwnIdentity;
        // Refused and own exclude each other, but both may be false: an empty place is open to the
        // set and yet proves nothing about its records.
        bool bRefused;
        bool bOwn;
    };
    // Equal identities are not enough: a copy and a set that both have an empty one match as text,
    // yet the set is refused, because neither says whose copy it is. With no copy at all there is
    // nothing to compare, so even a set without identity may go on.
    const Case cases[] = {
        {"no copy", nullptr, "", false, false},
        {"own copy", "0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef", false, true},
        {"another set's copy", "ffffffffffffffffffffffffffffffff", "0123456789abcdef0123456789abcdef", true, false},
        {"a copy without identity", "", "0123456789abcdef0123456789abcdef", true, false},
        {"a set without identity", "", "", true, false},
        {"an unreadable copy", "damaged", "0123456789abcdef0123456789abcdef", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CTestTempFolder remote("sessionown");
        const std::string strCopy = remote / GetDataFileName();
        // The null test must come first, since a std::string cannot be built from a null pointer.
        // "damaged" is only a marker for this branch and is not stored as an identity.
        if (c.pszCopyIdentity != nullptr && std::string(c.pszCopyIdentity) == "damaged")
            CTestTempFolder::WriteFile(strCopy, "not a settings file");
        else if (c.pszCopyIdentity != nullptr)
        {
            // Only the identity is filled in, as that is all the cases differ in.
            CBackupItem other;
            other.strIdentity = c.pszCopyIdentity;
            ASSERT_EQ(ERR_OK, SaveSettingsFile(strCopy, other));
        }
        HostInfo host;
        host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        host.strFolder = remote.Path();
        CTestScriptContext context;
        CTopLevelScript* pScript = new CTopLevelScript(&context);
        CInitializeAction* pInit = new CInitializeAction(ACTION_LEVEL_OPERATION);
        pInit->Create(&context, host);
        pScript->AddAction(pInit);
        // The action writes its answer here during Run, so the variable must stay alive as long as
        // the script may run.
        bool bOwn = false;
        // Placed after the step that opens the destination and before anything that would write
        // there, so that a refusal leaves the existing copy as it was.
        pScript->AddAction(new CPlaceCheckAction(&context, {strCopy}, c.pszOwnIdentity, host, nullptr, bOwn));
        CUnitializeAction* pEnd = new CUnitializeAction(ACTION_LEVEL_LOW);
        pEnd->Create(&context, nullptr, false, "");
        pScript->AddAction(pEnd);
        const ErrorID nResult = pScript->Run(&context);
        EXPECT_EQ(c.bRefused, nResult != ERR_OK);
        EXPECT_EQ(c.bOwn, bOwn);
        // Compared in both directions: the line must be there when the set is refused and absent
        // when it is not.
        EXPECT_EQ(c.bRefused,
                  context.log.Has("E The destination folder already holds the backups of another backup set (" +
                                  strCopy +
                                  "); they are kept. Choose another folder for this set. "
                                  "Operation stopped."));
        // A refusal ends the script before its closing step and leaves the engine in the context;
        // in the accepted cases the closing step has already cleared the pointer.
        if (context.pEngine != nullptr)
        {
            context.pEngine->Close();
            delete context.pEngine;
            context.pEngine = nullptr;
        }
        pScript->Release();
    }
}
