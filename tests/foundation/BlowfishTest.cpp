/*
 * Holds the cipher to published ciphertexts first and then to the rules around it: key lengths,
 * data lengths, modes and chaining. The vector tables keep keys and blocks as hex text, which the
 * helpers turn into bytes and back, so results are compared as text. An object is given its key,
 * and optionally an initial vector, before it is used; the mode is set separately. Each Encrypt or
 * Decrypt call starts its chain anew from that vector.
 */
#include "foundation/Blowfish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes two digits at a time, so "0F" becomes 15. A single digit left at the end is dropped, and
// std::stoul throws if a pair does not start with a hex digit, which fails the test.
std::vector<uint8_t> FromHex(const std::string& strHex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < strHex.size(); i += 2)
        bytes.push_back((uint8_t)std::stoul(strHex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Writes the high half of each byte first: 0xAB gives digits[10] and digits[11], "AB". The digits
// must stay upper-case, because the results are compared as text with the tables.
std::string ToHex(const uint8_t* p, size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i)
    {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

struct EcbVector { const char* pszKey; const char* pszPlain; const char* pszCipher; };

// Eric Young's published Blowfish ECB vectors.
const EcbVector g_ecbVectors[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
        {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
        {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
        {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
        {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
        {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
        {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
        {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
        {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
        {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
        {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
        {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
        {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
        {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
        {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
        {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
        {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
        {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
        {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
        {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
        {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
        {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
        {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
        {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
        {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// The length counts bytes taken from the front of g_szVariableKey, not hex digits.
struct KeyLengthVector { uint32_t nKeyLength; const char* pszCipher; };

// The same author's set for keys of 1 to 24 bytes, prefixes of one key, over one plaintext.
const KeyLengthVector g_keyLengthVectors[] = {
        {1, "F9AD597C49DB005E"},
        {2, "E91D21C1D961A6D6"},
        {3, "E9C2B70A1BC65CF3"},
        {4, "BE1E639408640F05"},
        {5, "B39E44481BDB1E6E"},
        {6, "9457AA83B1928C0D"},
        {7, "8BB77032F960629D"},
        {8, "E87A244E2CC85E82"},
        {9, "15750E7A4F4EC577"},
        {10, "122BA70B3AB64AE0"},
        {11, "3A833C9AFFC537F6"},
        {12, "9409DA87A90F6BF2"},
        {13, "884F80625060B8B4"},
        {14, "1F85031C19E11968"},
        {15, "79D9373A714CA34F"},
        {16, "93142887EE3BE15C"},
        {17, "03429E838CE2D14B"},
        {18, "A4299E27469FF67B"},
        {19, "AFD5AED1C1BC96A8"},
        {20, "10851C0E3858DA9F"},
        {21, "E6F51ED79B9DB21F"},
        {22, "64A6E14AFD36B46F"},
        {23, "80C7D7D45A5479AD"},
        {24, "05044B62FA52D080"},
};

// 48 hex digits make 24 bytes, just enough for the longest entry in the table above.
const char g_szVariableKey[] = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
const char g_szVariablePlain[] = "FEDCBA9876543210";

// ASSERT_EQ needs a function that returns void. When it fails it leaves only this helper: the
// failure is recorded, but the calling test runs on with the key that was set before.
void Key(CBlowfish& bf, const std::vector<uint8_t>& key)
{
    ASSERT_EQ(ERR_OK, bf.SetKey(key.data(), (uint32_t)key.size()));
}

} // namespace

TEST(Blowfish, PublishedEcbVectorsEncryptAndDecrypt)
{
    // Each vector gets a new object, so no key schedule or chain carries over from the one before.
    for (const EcbVector& v : g_ecbVectors)
    {
        CBlowfish bf;
        Key(bf, FromHex(v.pszKey));
        std::vector<uint8_t> data = FromHex(v.pszPlain);
        ASSERT_EQ(ERR_OK, bf.Encrypt(data.data(), 8));
        EXPECT_EQ(v.pszCipher, ToHex(data.data(), 8)) << "key " << v.pszKey;
        // Decrypts the ciphertext just produced in the same buffer, so both directions are held to
        // the published pair.
        ASSERT_EQ(ERR_OK, bf.Decrypt(data.data(), 8));
        EXPECT_EQ(v.pszPlain, ToHex(data.data(), 8)) << "key " << v.pszKey;
    }
}

TEST(Blowfish, PublishedVectorsForKeysOfOneTo24Bytes)
{
    const std::vector<uint8_t> fullKey = FromHex(g_szVariableKey);
    for (const KeyLengthVector& v : g_keyLengthVectors)
    {
        CBlowfish bf;
        ASSERT_EQ(ERR_OK, bf.SetKey(fullKey.data(), v.nKeyLength));
        std::vector<uint8_t> data = FromHex(g_szVariablePlain);
        // Source and destination are the same buffer here, which the form with two pointers has to
        // allow.
        ASSERT_EQ(ERR_OK, bf.Encrypt(data.data(), data.data(), 8));
        EXPECT_EQ(v.pszCipher, ToHex(data.data(), 8)) << "key length " << v.nKeyLength;
    }
}

TEST(Blowfish, KeyLengthOutsideOneTo56IsRefusedAndKeepsTheOldKey)
{
    const std::vector<uint8_t> key = FromHex("0123456789ABCDEF");
    // One byte more than the longest key; the lengths passed below pick how much of it is used.
    std::vector<uint8_t> big(57, 0x5A);
    CBlowfish bf;
    Key(bf, key);
    EXPECT_EQ(ERR_BLOWFISH_KEY, bf.SetKey(big.data(), 57));
    EXPECT_EQ(ERR_BLOWFISH_KEY, bf.SetKey(big.data(), 0));
    // 56 is accepted, so the upper limit is inclusive. This success replaces the key, which is why
    // the 8-byte key is set again before the next refusal.
    EXPECT_EQ(ERR_OK, bf.SetKey(big.data(), 56));
    Key(bf, key);
    EXPECT_EQ(ERR_BLOWFISH_KEY, bf.SetKey(big.data(), 57));

    // Still the 8-byte key: the published vector holds.
    std::vector<uint8_t> data(8, 0);
    ASSERT_EQ(ERR_OK, bf.Encrypt(data.data(), 8));
    // This is the table's ciphertext for key 0123456789ABCDEF over a zero block. A refused SetKey
    // that had already begun to change the key schedule would give something else.
    EXPECT_EQ("245946885754369A", ToHex(data.data(), 8));
}

TEST(Blowfish, LengthThatIsNotAWholeNumberOfBlocksLeavesDataUntouched)
{
    CBlowfish bf;
    Key(bf, FromHex("0011223344556677"));
    // Zero is refused although it is a multiple of 8. Lengths 9 and 15 contain one whole block,
    // yet even that must stay as it was: the length is checked before any byte is changed.
    for (uint32_t nLength : {0u, 1u, 7u, 9u, 15u})
    {
        // 16 bytes cover the longest length tried, and the fill value makes any write visible.
        std::vector<uint8_t> data(16, 0xAB);
        EXPECT_EQ(ERR_INVALID_ARG, bf.Encrypt(data.data(), nLength)) << nLength;
        EXPECT_EQ(ERR_INVALID_ARG, bf.Decrypt(data.data(), nLength)) << nLength;
        EXPECT_EQ(std::vector<uint8_t>(16, 0xAB), data) << nLength;
    }
}

TEST(Blowfish, EveryModeRoundTripsAndChainsOnlyWithinOneCall)
{
    const uint8_t iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Two equal blocks, so that chaining shows: with it their ciphertexts differ, without it they
    // are the same.
    const std::vector<uint8_t> plain = {'s', 'a', 'm', 'e', 'b', 'l', 'o', 'k',
                                        's', 'a', 'm', 'e', 'b', 'l', 'o', 'k'};
    // 9 is none of the named modes, yet SetMode accepts it and GetMode must return it unchanged.
    // The casts give the list a single element type.
    for (int nMode : {(int)CIPHER_ECB, (int)CIPHER_CBC, (int)CIPHER_CFB, 9})
    {
        CBlowfish bf;
        ASSERT_EQ(ERR_OK, bf.SetKey("secret", 6, iv));
        ASSERT_EQ(ERR_OK, bf.SetMode(nMode));
        int nGot = -1;
        ASSERT_EQ(ERR_OK, bf.GetMode(nGot));
        EXPECT_EQ(nMode, nGot);

        std::vector<uint8_t> cipher(16), back(16);
        ASSERT_EQ(ERR_OK, bf.Encrypt(plain.data(), cipher.data(), 16));
        EXPECT_NE(plain, cipher);
        const bool bBlocksEqual = memcmp(cipher.data(), cipher.data() + 8, 8) == 0;
        // Unknown modes work as ECB: equal blocks give equal ciphertext only there.
        EXPECT_EQ(nMode == CIPHER_ECB || nMode == 9, bBlocksEqual) << nMode;

        // A second call starts from the initial vector again.
        std::vector<uint8_t> again(8);
        // Only the first block is encrypted again. Had the chain run on from the call before, CBC
        // and CFB would give a different block here.
        ASSERT_EQ(ERR_OK, bf.Encrypt(plain.data(), again.data(), 8));
        EXPECT_EQ(0, memcmp(cipher.data(), again.data(), 8)) << nMode;

        // In place and from one buffer to another agree.
        ASSERT_EQ(ERR_OK, bf.Decrypt(cipher.data(), back.data(), 16));
        EXPECT_EQ(plain, back) << nMode;
        // In the chained modes each ciphertext block is also needed for the block after it, so
        // decrypting in place has to keep it before it is overwritten.
        ASSERT_EQ(ERR_OK, bf.Decrypt(cipher.data(), 16));
        EXPECT_EQ(plain, cipher) << nMode;
    }
}

// Key, mode and plaintext are the same for both objects, so only the initial vector can make the
// results differ.
TEST(Blowfish, ChainFollowsTheInitialVectorAfterReset)
{
    const uint8_t ivA[8] = {0};
    const uint8_t ivB[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    uint8_t a[8] = {0}, b[8] = {0};
    CBlowfish bfA, bfB;
    ASSERT_EQ(ERR_OK, bfA.SetKey("k", 1, ivA));
    ASSERT_EQ(ERR_OK, bfB.SetKey("k", 1, ivB));
    bfA.SetMode(CIPHER_CBC);
    bfB.SetMode(CIPHER_CBC);
    // Resetting must return the chain to the vector given with the key, not drop that vector.
    // SetMode, called after SetKey, must leave it in force as well.
    ASSERT_EQ(ERR_OK, bfB.ResetChain());
    bfA.Encrypt(a, 8);
    bfB.Encrypt(b, 8);
    EXPECT_NE(0, memcmp(a, b, 8));
    // The size is in bytes and is the unit in which data lengths are accepted.
    EXPECT_EQ(8u, bfA.GetBlockSize());
}
