// The encrypt and decrypt actions on real files: record sizes, round trips, refused passwords,
// and a wrong password that leaves the file it would have replaced as it was.
#include "engine/DecryptAction.h"
#include "engine/EncryptAction.h"
#include "foundation/FileUtils.h"

#include "ScriptTestSupport.h"
#include "tests/support/FolderContents.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
const char* const PASSWORD = "Correct horse";

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    // The i / 251 term keeps the bytes from repeating every 256 positions: byte 0 is 0 while byte
    // 256 is 1. Records that were swapped or shifted would therefore show up in the comparison.
    for (size_t i = 0; i < n; ++i)
        s[i] = (char)(i * 7 + i / 251);
    return s;
}

// Runs one action; the code it failed with, or 0.
ErrorID RunAction(CScriptAction* pAction)
{
    ErrorID nResult = ERR_OK;
    try
    {
        pAction->Run();
    }
    catch (const ScriptException& e)
    {
        nResult = e.nCode;
    }
    // Reached after success and after a ScriptException alike. The helpers below hand over an
    // action made with new and must not touch it after this call.
    pAction->Release();
    return nResult;
}

ErrorID Encrypt(CScriptContext& context, FileStateMap& states, const std::string& strSrc, const std::string& strDst,
                const std::string& strPass, bool bDeleteSrc = false)
{
    CEncryptAction* pAction = new CEncryptAction(ACTION_LEVEL_COMPOSITE, &states);
    // Create runs outside the try block of RunAction, so an error code that a test gets back was
    // thrown by Run.
    pAction->Create(&context, strSrc, strDst, strPass, bDeleteSrc);
    return RunAction(pAction);
}

ErrorID Decrypt(CScriptContext& context, const std::string& strSrc, const std::string& strDst,
                const std::string& strPass, bool bDeleteSrc = false)
{
    CDecryptAction* pAction = new CDecryptAction(ACTION_LEVEL_COMPOSITE);
    pAction->Create(&context, strSrc, strDst, strPass, bDeleteSrc);
    return RunAction(pAction);
}
}

TEST(CipherActions, RoundTripsGiveBackEveryByteInRecordsOfTheirSize)
{
    CTestTempFolder folder("cipher");
    // The sizes fit records of up to 65534 data bytes plus 2 more, rounded up to Blowfish's 8-byte
    // blocks. A full record is followed by another, even an empty one: 65534 bytes give 65536 + 8.
    // For 3000000 bytes, 45 full records leave 50970; with 2 added that is 50972, rounded up to
    // 50976.
    struct Case { size_t nData; uint64_t nEncrypted; };
    for (const Case& c : std::vector<Case>{{0, 8}, {1, 8}, {65533, 65536}, {65534, 65536 + 8},
                                           {65535, 65536 + 8}, {3 * 1000 * 1000, 45 * 65536 + 50976}})
    {
        // A new context and state map per case keep log lines and states of an earlier size from
        // satisfying the checks below.
        CTestScriptContext context;
        FileStateMap states;
        const std::string strPlain = Pattern(c.nData);
        CTestTempFolder::WriteFile(folder / "plain.bin", strPlain);
        ASSERT_EQ(ERR_OK, Encrypt(context, states, folder / "plain.bin", folder / "plain.bin.enc", PASSWORD)) << c.nData;
        EXPECT_EQ(ACTION_FINISHED, states[folder / "plain.bin"]);
        EXPECT_EQ(c.nEncrypted, QueryFileSize(folder / "plain.bin.enc")) << c.nData;
        // The test does not create the "out" folder, so the first case also needs the action to
        // make it; later cases replace the file left there. The last argument asks for the
        // encrypted source to be deleted.
        ASSERT_EQ(ERR_OK, Decrypt(context, folder / "plain.bin.enc", folder / "out\\plain.bin", PASSWORD, true)) << c.nData;
        // Comparing inside EXPECT_TRUE keeps a failure from printing up to 3 MB of binary data.
        EXPECT_TRUE(strPlain == CTestTempFolder::ReadFile(folder / "out\\plain.bin")) << c.nData;
        EXPECT_FALSE(CTestTempFolder::Exists(folder / "plain.bin.enc"));
        EXPECT_TRUE(context.log.Has("I Encrypting file: plain.bin"));
        EXPECT_TRUE(context.log.Has("I Decrypting file: plain.bin.enc"));
    }
}

TEST(CipherActions, WrongPasswordLeavesTheOldFileAndNoStrayFile)
{
    CTestTempFolder folder("cipherwrong");
    CTestScriptContext context;
    FileStateMap states;
    // Exactly two full records of data, so the encrypted file spans more than one record.
    CTestTempFolder::WriteFile(folder / "data.bin", Pattern(2 * 65534));
    ASSERT_EQ(ERR_OK, Encrypt(context, states, folder / "data.bin", folder / "data.enc", PASSWORD));
    CreateDirectoryA((folder / "target").c_str(), nullptr);
    CTestTempFolder::WriteFile(folder / "target\\data.bin", "the user's own file");

    EXPECT_EQ(ERR_PASSWORD_MISMATCH,
              Decrypt(context, folder / "data.enc", folder / "target\\data.bin", "wrong password"));
    EXPECT_EQ("the user's own file", CTestTempFolder::ReadFile(folder / "target\\data.bin"));
    // A count of one shows that no partly decrypted file was left beside the user's own.
    EXPECT_EQ(1, CountFiles(folder / "target\\"));
    EXPECT_TRUE(context.log.Has("E Failed to decrypt file: " + folder / "data.enc"));
}

TEST(CipherActions, RefusedPasswordsAndPathsFailBeforeAnyFileIsMade)
{
    CTestTempFolder folder("cipherrefused");
    CTestTempFolder::WriteFile(folder / "a.txt", "abc");
    // Blowfish takes keys of up to 56 bytes: the empty password lies below the accepted range and
    // 57 characters are one too many.
    for (const std::string& strPass : {std::string(), std::string(57, 'p')})
    {
        CTestScriptContext context;
        FileStateMap states;
        EXPECT_EQ(ERR_BLOWFISH_KEY, Encrypt(context, states, folder / "a.txt", folder / "a.enc", strPass));
        EXPECT_EQ(ACTION_FAILED, states[folder / "a.txt"]);
        EXPECT_FALSE(CTestTempFolder::Exists(folder / "a.enc"));
        // The source here is plain text, so the key error also shows that the password is checked
        // before the content is judged.
        EXPECT_EQ(ERR_BLOWFISH_KEY, Decrypt(context, folder / "a.txt", folder / "b.txt", strPass));
        EXPECT_FALSE(CTestTempFolder::Exists(folder / "b.txt"));
    }
    CTestScriptContext context;
    // The target has no folder part, which is refused as an invalid argument even though the
    // password is acceptable.
    EXPECT_EQ(ERR_INVALID_ARG, Decrypt(context, folder / "a.txt", "nofolder.txt", PASSWORD));
    EXPECT_TRUE(context.log.Has("E Failed to create file in folder: nofolder.txt"));

    // A missing source: the partial ".enc" file does not stay behind.
    FileStateMap states;
    EXPECT_EQ(ERR_FILE_NOT_FOUND, Encrypt(context, states, folder / "missing.txt", folder / "m.enc", PASSWORD));
    EXPECT_FALSE(CTestTempFolder::Exists(folder / "m.enc"));
    EXPECT_TRUE(context.log.Has("E Failed to open file: " + folder / "missing.txt"));
}
