#pragma once
// The names that every program agrees on, and the per-user folder that holds the engine's data.
// The folder paths end with a backslash; each is computed once and then kept.

#include <string>

const char* GetCompanyName();     // the maker's word in the registry key
const char* GetProductName();     // registry key, per-user folder, window titles, tray tip
const char* GetDataFileName();    // the engine's settings file, also its copy at the destination
const char* GetEngineFileName();  // also the engine's single-instance mutex and window class
const char* GetGuiFileName();     // also the GUI's single-instance mutex
const char* GetProductTitle();    // failure report title, default e-mail report subject
const char* GetBuildDate();       // "Mmm dd yyyy", as the compiler writes dates

// These three are created on first use (a failure to create is left to whoever writes there).
const std::string& GetAppDataFolder();
const std::string& GetTempFolder();
const std::string& GetRegFilesFolder();
const std::string& GetDataFilePath();
const std::string& GetLogFilePath();
