#pragma once
// Registry scripts: the text form in which a COM server describes its registry entries (a
// "REGISTRY" resource of the DLL), applied on registration and taken back on unregistration.
//
//     HKCR
//     {
//         NoRemove CLSID
//         {
//             ForceRemove {CLSID} = s 'Vaultkeep Explorer Integration'
//             {
//                 InprocServer32 = s '%MODULE%'
//                 {
//                     val ThreadingModel = s 'Apartment'
//                 }
//             }
//         }
//     }
//
// Roots: HKCR, HKCU, HKLM, HKU (or their long names). A key line is [NoRemove | ForceRemove |
// Delete] name [= type value] [{ body }]; a body holds keys and "val name = type value" lines.
// Types: s (text), d (DWORD, decimal or 0x hex), b (binary as hex digits). Names and texts in
// single quotes may hold blanks ('' is a quote); %NAME% is replaced from the replacement table
// (%% is a percent sign); a name beginning with "{" directly followed by text is a name, such
// as a GUID in braces.
//
// Registering creates every key and value; ForceRemove first deletes a key that exists, so it is
// replaced whole; Delete deletes the key. Unregistering deletes every key with all it holds,
// except NoRemove keys, which stay while their contents are taken back (their "val" values are
// deleted). Keys and values that are already missing are no error.

#include <windows.h>

#include <map>
#include <string>

class CRegistryScript
{
public:
    // S_OK, HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a script that does not parse (nothing is
    // changed then), or the first registry failure.
    static HRESULT Run(const std::string& strScript, bool bRegister, const std::map<std::string, std::string>& replacements);
};
