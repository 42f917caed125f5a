#pragma once
// Paths as text: the backslash and the slash both separate components.

#include <string>

// Every separator becomes chSeparator, and one ends the path ("" gives the separator alone).
std::string AppendPathSeparator(const std::string& strPath, char chSeparator = '\\');
// Every separator becomes chSeparator, and all separators at the end are cut.
std::string RemovePathSeparator(const std::string& strPath, char chSeparator = '\\');
// The name under which a source root is stored at the destination: C:\ gives disk_C,
// C:\Data\Docs\ gives Docs, \\server\share gives share.
std::string GetRootName(const std::string& strPath);
// The last component, as the shell strips a path (at most 259 characters are looked at).
std::string GetFileNamePart(const std::string& strPath);
// The path without its last component; the separator before it stays (C:\a\b.txt gives C:\a\).
std::string GetFolderPart(const std::string& strPath);
// "X:\..." or a network share "\\server\share...": a path that does not depend on the working
// folder of the program that reads it.
bool IsFullLocalPath(const std::string& strPath);
// True when the path names an existing folder.
bool IsFolder(const std::string& strPath);
// True when strPath lies at or below strPrefix. The prefix must end at a component boundary of
// the path: "c:\p\notes" contains "c:\p\notes\a.txt" but not "c:\p\notes-2006\". A raw text
// prefix would let one folder take its neighbours along. Bytewise: case counts.
bool IsPathWithin(const std::string& strPrefix, const std::string& strPath);
// True when a component of the path could climb out of where the path starts: "." or "..", or
// another name of dots and blanks alone, which Windows trims to one of them.
bool HasClimbingStep(const std::string& strPath);
// True when Windows takes the name for a device rather than a file: CON, PRN, AUX, NUL, COM1 to
// COM9, LPT1 to LPT9 (and COM or LPT with the superscript digits one to three), CONIN$ or
// CONOUT$, in any case, also with an extension ("nul.txt") and
// with blanks or dots after it ("NUL. "). A path that ends in one opens the device: a copy
// "restored" from NUL is empty, one written there is lost, COM and AUX may block.
bool IsDeviceName(const std::string& strName);
// True when any component of the path is a device name.
bool HasDeviceStep(const std::string& strPath);
// True when strPath lies in the folder strFolder or below it: it lies within it as IsPathWithin
// says, no step after the folder's text climbs back out and none names a device. Paths taken
// from outside input (a configuration downloaded from a destination) are confined with it
// wherever they are written or read. An empty folder (a server's login folder) holds only
// relative paths.
bool IsPathConfined(const std::string& strFolder, const std::string& strPath);
