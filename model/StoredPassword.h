#pragma once
// The encryption password as it is stored outside the configuration: in the registry value
// "pwd" of the "Settings" section, and inside exported configuration files.
//
// Three stored forms exist:
// - protected: the password sealed for the current user by the system's data-protection API.
//   This is what the registry holds from now on; it is useless on another machine or account.
// - portable: Base64 of the password padded with zero bytes to whole 8-byte blocks and
//   enciphered with Blowfish (ECB) under the built-in key. Exported configuration files carry
//   this form, since they are read by other installations.
// - plain: Base64 of the password itself, an earlier form for passwords whose length is not a
//   multiple of 8. It is still read.
// An empty text means that no password is stored.

#include "model/RegistryValue.h"

#include <string>

// The portable form; an empty password gives an empty text.
std::string EncodeStoredPassword(const std::string& strPassword);
// Reads every form; anything unreadable gives an empty password.
std::string DecodeStoredPassword(const std::string& strStored);

// The protected form for the current user; an empty password (or a failing seal) gives an empty
// text.
std::string ProtectStoredPassword(const std::string& strPassword);
bool IsProtectedStoredPassword(const std::string& strStored);

// Converts a stored text of any form, for an export (portable) or for this user's registry
// (protected).
std::string MakePortableStoredPassword(const std::string& strStored);
std::string MakeLocalStoredPassword(const std::string& strStored);

// The registry value that holds the stored password.
RegValueInfo GetStoredPasswordValue();
// The password stored in the value, decoded; empty when none or unreadable.
std::string ReadStoredPassword(const RegValueInfo& value = GetStoredPasswordValue());
// Stores the password protected; an empty password clears the value.
bool WriteStoredPassword(const std::string& strPassword, const RegValueInfo& value = GetStoredPasswordValue());
