#pragma once
// The first-install page: opened in the user's browser once per user, which a flag in the
// product's registry key remembers. The address and the optional query text are string
// resources of the running program.

#include "model/RegistryValue.h"

#include <windows.h>

#include <string>

namespace FirstRun
{
// HKEY_CURRENT_USER\SOFTWARE\Halvorix\Vaultkeep, DWORD "installed".
RegValueInfo GetInstalledFlagValue();

// The whole run: when the flag reads 0 (missing and unreadable count as 0), sets it to 1 and
// then opens the page. The flag is written first, so the page opens at most once even when the
// browser cannot be started. True when the page was opened now.
bool OpenPageOnFirstRun();

// The page address, with "?" and the query text when the program carries one, handed to the
// shell's "open"; its result is not looked at. A program without the page string opens nothing.
void OpenFirstInstallPage();
std::string GetFirstInstallAddress();

// The program's string nId, whatever its length; empty when it does not exist.
std::string LoadResourceString(UINT nId);
// The length loaded into the buffer; 0 (and an empty text) when the string does not exist.
int LoadStringIfPresent(UINT nId, char* pszBuffer, int nBufferSize);
} // namespace FirstRun
