#pragma once
// A real folder tree under the temporary folder, unique to the test program and removed with
// everything in it when the test ends.

#include <shellapi.h>
#include <string>
#include <windows.h>

class CTempTree
{
public:
    explicit CTempTree(const std::string& strName)
    {
        char szTemp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, szTemp);
        m_strRoot = std::string(szTemp) + "VaultkeepTest_" + strName + "_" + std::to_string(::GetCurrentProcessId()) + "\\";
        Remove();
        ::CreateDirectoryA(m_strRoot.c_str(), nullptr);
    }
    ~CTempTree() { Remove(); }

    CTempTree(const CTempTree&) = delete;
    CTempTree& operator=(const CTempTree&) = delete;

    // The root ends with "\"; a relative path is appended as written.
    const std::string& Root() const { return m_strRoot; }
    std::string Path(const std::string& strRelative) const { return m_strRoot + strRelative; }

    void Folder(const std::string& strRelative) const
    {
        std::string strPath = Path(strRelative);
        for (size_t nPos = m_strRoot.size(); nPos <= strPath.size(); ++nPos)
        {
            if (nPos == strPath.size() || strPath[nPos] == '\\')
                ::CreateDirectoryA(strPath.substr(0, nPos).c_str(), nullptr);
        }
    }

    void File(const std::string& strRelative, const std::string& strContent = "data") const
    {
        size_t nSlash = strRelative.rfind('\\');
        if (nSlash != std::string::npos)
            Folder(strRelative.substr(0, nSlash));
        HANDLE hFile = ::CreateFileA(Path(strRelative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD dwWritten = 0;
        ::WriteFile(hFile, strContent.data(), (DWORD)strContent.size(), &dwWritten, nullptr);
        ::CloseHandle(hFile);
    }

private:
    void Remove() const
    {
        // SHFileOperation wants a list ending with two zero bytes.
        std::string strFrom = m_strRoot.substr(0, m_strRoot.size() - 1);
        strFrom.push_back('\0');
        SHFILEOPSTRUCTA op = {};
        op.wFunc = FO_DELETE;
        op.pFrom = strFrom.c_str();
        op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        ::SHFileOperationA(&op);
    }

    std::string m_strRoot;
};
