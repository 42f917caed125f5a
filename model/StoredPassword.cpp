#include "model/StoredPassword.h"

#include "foundation/AppPaths.h"
#include "foundation/Base64.h"
#include "foundation/Blowfish.h"
#include "foundation/ConfigKey.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstring>
#include <vector>

namespace {

// Base64 has no ":", so no portable or plain text can begin like this.
const char PROTECTED_PREFIX[] = "dpapi:";
const size_t PROTECTED_PREFIX_LENGTH = sizeof(PROTECTED_PREFIX) - 1;

// Passwords must not linger in freed memory.
void Wipe(std::string& strText)
{
    if (!strText.empty())
        ::SecureZeroMemory(&strText[0], strText.size());
    strText.clear();
}

void Wipe(std::vector<uint8_t>& bytes)
{
    if (!bytes.empty())
        ::SecureZeroMemory(bytes.data(), bytes.size());
    bytes.clear();
}

std::string ToBase64(const std::vector<uint8_t>& bytes)
{
    CBase64 codec;
    codec.Encode(bytes.data(), bytes.size());
    return std::string(codec.GetText(), codec.GetTextLength());
}

bool IsBase64Char(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '+' || ch == '/';
}

// Strict: whole groups of four, the alphabet only, at most two "=" at the very end. The shared
// decoder accepts anything, so the exact byte count is worked out here.
bool FromBase64(const std::string& strText, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (strText.empty() || strText.size() % 4 != 0)
        return false;
    size_t nPadding = 0;
    while (nPadding < 2 && strText[strText.size() - 1 - nPadding] == '=')
        ++nPadding;
    for (size_t i = 0; i < strText.size() - nPadding; ++i)
        if (!IsBase64Char(strText[i]))
            return false;
    CBase64 codec;
    codec.Decode(strText.data(), strText.size());
    const size_t nLength = strText.size() / 4 * 3 - nPadding;
    if (codec.GetDataLength() < nLength)
        return false;
    bytes.assign(codec.GetData(), codec.GetData() + nLength);
    return true;
}

bool InitConfigCipher(CBlowfish& cipher)
{
    return cipher.SetKey(GetConfigKey(), CONFIG_KEY_LENGTH) == ERR_OK && cipher.SetMode(CIPHER_ECB) == ERR_OK;
}

// Ties the sealed value to this product, so another program's sealed data is not taken for it.
DATA_BLOB GetEntropy()
{
    DATA_BLOB entropy;
    entropy.pbData = (BYTE*)GetProductName();
    entropy.cbData = (DWORD)std::strlen(GetProductName());
    return entropy;
}

std::string Unprotect(const std::string& strStored)
{
    std::vector<uint8_t> sealed;
    if (!FromBase64(strStored.substr(PROTECTED_PREFIX_LENGTH), sealed))
        return std::string();
    DATA_BLOB in = {(DWORD)sealed.size(), sealed.data()};
    DATA_BLOB entropy = GetEntropy();
    DATA_BLOB out = {0, nullptr};
    if (!::CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::string();
    std::string strPassword((const char*)out.pbData, out.cbData);
    ::SecureZeroMemory(out.pbData, out.cbData);
    ::LocalFree(out.pbData);
    // A password never holds a zero byte; what follows one is not part of it.
    const size_t nZero = strPassword.find('\0');
    if (nZero != std::string::npos)
        strPassword.resize(nZero);
    return strPassword;
}

std::string DecodePortable(const std::string& strStored)
{
    std::vector<uint8_t> bytes;
    if (!FromBase64(strStored, bytes) || bytes.empty())
        return std::string();
    if (bytes.size() % CBlowfish::BLOCK_SIZE == 0)
    {
        CBlowfish cipher;
        if (!InitConfigCipher(cipher) || cipher.Decrypt(bytes.data(), (uint32_t)bytes.size()) != ERR_OK)
        {
            Wipe(bytes);
            return std::string();
        }
    }
    // Deciphered blocks end in zero padding; an old plain value is taken up to a zero byte too,
    // since a password never holds one.
    size_t nLength = 0;
    while (nLength < bytes.size() && bytes[nLength] != 0)
        ++nLength;
    std::string strPassword((const char*)bytes.data(), nLength);
    Wipe(bytes);
    return strPassword;
}

} // namespace

std::string EncodeStoredPassword(const std::string& strPassword)
{
    if (strPassword.empty())
        return std::string();
    std::vector<uint8_t> bytes(strPassword.begin(), strPassword.end());
    bytes.resize((bytes.size() + CBlowfish::BLOCK_SIZE - 1) / CBlowfish::BLOCK_SIZE * CBlowfish::BLOCK_SIZE, 0);
    CBlowfish cipher;
    std::string strStored;
    if (InitConfigCipher(cipher) && cipher.Encrypt(bytes.data(), (uint32_t)bytes.size()) == ERR_OK)
        strStored = ToBase64(bytes);
    Wipe(bytes);
    return strStored;
}

std::string DecodeStoredPassword(const std::string& strStored)
{
    if (IsProtectedStoredPassword(strStored))
        return Unprotect(strStored);
    return DecodePortable(strStored);
}

bool IsProtectedStoredPassword(const std::string& strStored)
{
    return strStored.compare(0, PROTECTED_PREFIX_LENGTH, PROTECTED_PREFIX) == 0;
}

std::string ProtectStoredPassword(const std::string& strPassword)
{
    if (strPassword.empty())
        return std::string();
    DATA_BLOB in = {(DWORD)strPassword.size(), (BYTE*)strPassword.data()};
    DATA_BLOB entropy = GetEntropy();
    DATA_BLOB out = {0, nullptr};
    if (!::CryptProtectData(&in, L"Vaultkeep", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::string();
    std::vector<uint8_t> sealed(out.pbData, out.pbData + out.cbData);
    ::LocalFree(out.pbData);
    return PROTECTED_PREFIX + ToBase64(sealed);
}

std::string MakePortableStoredPassword(const std::string& strStored)
{
    std::string strPassword = DecodeStoredPassword(strStored);
    const std::string strPortable = EncodeStoredPassword(strPassword);
    Wipe(strPassword);
    return strPortable;
}

std::string MakeLocalStoredPassword(const std::string& strStored)
{
    std::string strPassword = DecodeStoredPassword(strStored);
    const std::string strLocal = ProtectStoredPassword(strPassword);
    Wipe(strPassword);
    return strLocal;
}

RegValueInfo GetStoredPasswordValue()
{
    return GetAppRegValue("Settings", "pwd");
}

std::string ReadStoredPassword(const RegValueInfo& value)
{
    std::string strStored;
    CRegistryValue(value).ReadString(strStored, "");
    return DecodeStoredPassword(strStored);
}

bool WriteStoredPassword(const std::string& strPassword, const RegValueInfo& value)
{
    const std::string strStored = ProtectStoredPassword(strPassword);
    // A password that cannot be sealed is not stored in a weaker form behind the user's back.
    if (!strPassword.empty() && strStored.empty())
        return false;
    return CRegistryValue(value).SetString(strStored);
}
