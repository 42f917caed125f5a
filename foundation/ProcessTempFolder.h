#pragma once
// The folder of this process under the temporary folder ("<temp>\<process id>\"). Files that
// must keep a given name while they wait there (an archive is stored under its own name) go
// here, so that two programs of one user never write the same temporary file. Each holder keeps
// the folder: the first creates it, the last removes it once it is empty.

#include <string>

class CProcessTempFolder
{
public:
    CProcessTempFolder();
    ~CProcessTempFolder();
    CProcessTempFolder(const CProcessTempFolder&) = delete;
    CProcessTempFolder& operator=(const CProcessTempFolder&) = delete;

    // Ends with a backslash.
    const std::string& GetPath() const { return Path(); }
    static const std::string& Path();
};
