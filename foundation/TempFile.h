#pragma once
// Owner of one temporary file: a fresh unique name in a chosen folder, deleted when the owner
// goes, unless it was put in place of its destination first. Data that is rewritten (decrypted,
// unpacked) goes here first, so the file it replaces survives a failure or a cancel.

#include "foundation/ErrorID.h"

#include <string>

class CTempFile
{
public:
    CTempFile() {}
    ~CTempFile() { Discard(); }
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;

    // Makes an empty file of a new name in the folder (which must exist); a file held before is
    // deleted first.
    ErrorID CreateIn(const std::string& strFolder, const char* pszPrefix);
    // Takes an existing path to delete with this owner (a file written elsewhere).
    void Adopt(const std::string& strPath);
    // Moves the file onto the destination (same volume), replacing it; the owner holds nothing
    // afterwards. On failure the file is still held and the destination unchanged.
    ErrorID PutInPlace(const std::string& strDestination);
    // Deletes the file now.
    void Discard();
    // Keeps the file where it is: the owner forgets it.
    void Detach() { m_strPath.clear(); }

    const std::string& GetPath() const { return m_strPath; }
    bool IsHeld() const { return !m_strPath.empty(); }

private:
    std::string m_strPath;
};
