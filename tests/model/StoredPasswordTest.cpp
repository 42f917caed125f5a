/*
 * Checks how a password is turned into stored text and back, in three forms: a portable one
 * enciphered under the built-in key, a protected one sealed for the current user, and an earlier
 * plain Base64 one that is only read. The expected texts are built independently with CBase64 and
 * CBlowfish, so encoder and decoder are not merely tested against each other. The registry test
 * writes older forms straight into a scratch value, past WriteStoredPassword, and reads them
 * through the normal path.
 */
#include "model/StoredPassword.h"

#include "foundation/Base64.h"
#include "foundation/Blowfish.h"
#include "foundation/ConfigKey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Base64Of(const std::string& strBytes)
{
    CBase64 codec;
    codec.Encode(strBytes.data(), strBytes.size());
    return std::string(codec.GetText(), codec.GetTextLength());
}

// Takes the length from the text, since the decoded bytes may include zeros: 12 characters ending
// in one '=' give 12 / 4 * 3 - 1 = 8 bytes. It expects whole groups of four and does not look at
// the result of Decode.
std::string RawBase64Decode(const std::string& strText)
{
    CBase64 codec;
    codec.Decode(strText.c_str());
    size_t nPadding = 0;
    while (nPadding < strText.size() && strText[strText.size() - 1 - nPadding] == '=')
        ++nPadding;
    return std::string((const char*)codec.GetData(), strText.size() / 4 * 3 - nPadding);
}

// The scratch registry value of this test program and process.
class StoredPasswordRegistry : public ::testing::Test
{
protected:
    // The process id in the key name keeps runs at the same time apart; the destructor removes the
    // key, so each test starts without the value.
    StoredPasswordRegistry()
        : m_strKey("Software\\VaultkeepTest\\StoredPasswordTest_" + std::to_string(::GetCurrentProcessId())),
          m_value(HKEY_CURRENT_USER, m_strKey.c_str(), "pwd")
    {
    }
    ~StoredPasswordRegistry() override { RegDeleteKeyTree(HKEY_CURRENT_USER, m_strKey.c_str()); }

    // The text as it lies in the registry, not decoded, so a test can see which form was written.
    std::string Raw() const { return CRegistryValue(m_value).GetString(); }

    // Must stay declared before m_value, whose initializer uses this string; members are built in
    // order of declaration.
    std::string m_strKey;
    RegValueInfo m_value;
};

} // namespace

TEST(StoredPassword, PortableFormIsWholeEncipheredBlocks)
{
    EXPECT_EQ("", EncodeStoredPassword(""));
    EXPECT_EQ("", DecodeStoredPassword(""));
    // Lengths 1 to 17 cross both block borders. Up to 8 characters make one 8-byte block and 12
    // Base64 characters, 9 to 16 make 16 bytes and 24 characters, and 17 makes 24 bytes and 32
    // characters.
    for (size_t nLength = 1; nLength <= 17; ++nLength)
    {
        std::string strPassword;
        for (size_t i = 0; i < nLength; ++i)
            strPassword += (char)('a' + i);
        const std::string strStored = EncodeStoredPassword(strPassword);
        EXPECT_EQ(nLength <= 8 ? 12u : nLength <= 16 ? 24u : 32u, strStored.size()) << nLength;
        EXPECT_EQ(strPassword, DecodeStoredPassword(strStored)) << nLength;
    }

    // Eight characters fill one block without padding, enciphered under the built-in key.
    CBlowfish cipher;
    ASSERT_EQ(ERR_OK, cipher.SetKey(GetConfigKey(), CONFIG_KEY_LENGTH));
    std::string strBlock = "12345678";
    // Enciphers in place, so strBlock holds the cipher bytes from here on.
    ASSERT_EQ(ERR_OK, cipher.Encrypt(&strBlock[0], 8));
    EXPECT_EQ(Base64Of(strBlock), EncodeStoredPassword("12345678"));
    EXPECT_EQ("12345678", DecodeStoredPassword(Base64Of(strBlock)));
}

TEST(StoredPassword, EncipheredBlockHoldingAZeroByteDecodes)
{
    // Look for a password whose enciphered form holds a zero byte: the whole decoded length
    // must still be deciphered.
    CBlowfish cipher;
    ASSERT_EQ(ERR_OK, cipher.SetKey(GetConfigKey(), CONFIG_KEY_LENGTH));
    bool bFound = false;
    // Among evenly spread bytes, about one 8-byte block in 32 holds a zero, so 5000 tries are
    // ample. The final check fails the test if none turned up, as nothing would have been tested.
    for (int i = 0; i < 5000 && !bFound; ++i)
    {
        const std::string strPassword = "pw" + std::to_string(i);
        const std::string strCipher = RawBase64Decode(EncodeStoredPassword(strPassword));
        if (strCipher.find('\0') == std::string::npos)
            continue;
        bFound = true;
        EXPECT_EQ(strPassword, DecodeStoredPassword(EncodeStoredPassword(strPassword)));
    }
    EXPECT_TRUE(bFound);
}

TEST(StoredPassword, OlderAndDamagedFormsDecode)
{
    struct Case
    {
        std::string strStored;
        std::string strExpected;
    };
    // The two plain rows hold 5 and 11 bytes, neither a multiple of the 8-byte block, and must
    // come back unchanged. Damaged input gives an empty password. The last row passes its length
    // explicitly so that the zero inside the text is kept.
    const Case cases[] = {
        {Base64Of("abcde"), "abcde"},          // the earlier plain form
        {Base64Of("abcdefghijk"), "abcdefghijk"},
        {"not base64!", ""},
        {"QUJD", "ABC"},
        {"QUJ", ""},                           // not whole groups
        {"Q===", ""},
        {"dpapi:", ""},                        // a protected form that holds nothing
        {"dpapi:AAAAAAAAAAAA", ""},            // sealed data that is not ours
        {std::string("QU\0D", 4), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.strExpected, DecodeStoredPassword(c.strStored)) << c.strStored;
}

TEST(StoredPassword, ProtectedFormIsSealedForThisUser)
{
    EXPECT_EQ("", ProtectStoredPassword(""));
    const std::string strSealed = ProtectStoredPassword("my secret");
    // Stops here on failure, since the conversions below need a sealed text to start from.
    ASSERT_TRUE(IsProtectedStoredPassword(strSealed));
    EXPECT_EQ(std::string::npos, strSealed.find("my secret"));
    EXPECT_NE(strSealed, EncodeStoredPassword("my secret"));
    EXPECT_EQ("my secret", DecodeStoredPassword(strSealed));

    // An export carries the portable form, which another installation decodes with the key.
    const std::string strPortable = MakePortableStoredPassword(strSealed);
    EXPECT_EQ(EncodeStoredPassword("my secret"), strPortable);
    EXPECT_FALSE(IsProtectedStoredPassword(strPortable));
    // Going back to the local form is judged by its kind and its decoded password; the same sealed
    // text as before is not asked for.
    const std::string strLocal = MakeLocalStoredPassword(strPortable);
    EXPECT_TRUE(IsProtectedStoredPassword(strLocal));
    EXPECT_EQ("my secret", DecodeStoredPassword(strLocal));
    EXPECT_EQ("", MakePortableStoredPassword(""));
    EXPECT_EQ("", MakeLocalStoredPassword(""));
}

TEST_F(StoredPasswordRegistry, RegistryHoldsTheProtectedFormAndStillReadsOlderOnes)
{
    EXPECT_EQ("", ReadStoredPassword(m_value));   // missing value: no password

    ASSERT_TRUE(WriteStoredPassword("Pa55word!", m_value));
    EXPECT_TRUE(IsProtectedStoredPassword(Raw()));
    EXPECT_EQ("Pa55word!", ReadStoredPassword(m_value));

    // Puts the portable form, then the plain one, directly into the value; both must still read
    // without being converted first.
    ASSERT_TRUE(CRegistryValue(m_value).SetString(EncodeStoredPassword("older")));
    EXPECT_EQ("older", ReadStoredPassword(m_value));
    ASSERT_TRUE(CRegistryValue(m_value).SetString(Base64Of("plain")));
    EXPECT_EQ("plain", ReadStoredPassword(m_value));

    // An empty password is stored as empty text, not as a sealed empty string.
    ASSERT_TRUE(WriteStoredPassword("", m_value));
    EXPECT_EQ("", Raw());
    EXPECT_EQ("", ReadStoredPassword(m_value));

    // Only the names of the product's own value are compared; the reads and writes above go to the
    // scratch value.
    EXPECT_EQ("SOFTWARE\\Halvorix\\Vaultkeep\\Settings", GetStoredPasswordValue().strKey);
    EXPECT_EQ("pwd", GetStoredPasswordValue().strValueName);
}
