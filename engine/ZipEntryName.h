#pragma once
// Entry names as archives carry them. The engine's texts are in the system's ANSI code page;
// zip tools read a name as UTF-8 only when the entry's general-purpose bit 11 says so, and as
// their own code page otherwise. Names are written as UTF-8 with that flag when they need it, and
// archives written before (ANSI bytes without the flag) are still read as they were.

#include <cstdint>
#include <string>

// General-purpose bit 11: the name and comment are UTF-8.
const uint32_t ZIP_FLAG_UTF8_NAME = 0x800;

// The name to store and the flags it needs: a plain ASCII name is stored as it is.
std::string EncodeZipEntryName(const std::string& strName, uint32_t& nFlags);
// The stored name in the engine's code page, by the entry's flags. A UTF-8 name that is not
// valid UTF-8 gives the empty text.
std::string DecodeZipEntryName(const std::string& strStored, uint32_t nFlags);
