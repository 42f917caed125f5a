#pragma once
// Runs the scripted engine for a test: writes its script, starts it, and reads back the requests
// it received.

#include "foundation/AutoHandle.h"
#include "tests/foundation/ChannelTestPeer.h"
#include "tests/foundation/TestTempFolder.h"

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

inline std::string ToHexText(const std::string& strBytes)
{
    static const char s_digits[] = "0123456789abcdef";
    std::string strHex;
    for (unsigned char c : strBytes)
    {
        strHex += s_digits[c >> 4];
        strHex += s_digits[c & 15];
    }
    return strHex;
}

class CScriptedEngine
{
public:
    // With a prefix the engine's channel objects get names of their own; the user's program
    // itself only knows the plain names.
    explicit CScriptedEngine(const std::string& strPrefix) : m_folder("engine"), m_strPrefix(strPrefix)
    {
        m_lstScript.push_back("prefix " + strPrefix);
        m_go.Attach(::CreateEventA(nullptr, TRUE, FALSE, (strPrefix + "go").c_str()));
    }
    ~CScriptedEngine() { m_process.Kill(); }

    void Reply(const std::string& strBytes) { m_lstScript.push_back("reply " + ToHexText(strBytes)); }
    void ReplyThenClose(const std::string& strBytes) { m_lstScript.push_back("reply-close " + ToHexText(strBytes)); }
    void Control(unsigned long nCode)
    {
        char szCode[16];
        std::snprintf(szCode, sizeof(szCode), "%08lx", nCode);
        m_lstScript.push_back(std::string("control ") + szCode);
    }
    void Close() { m_lstScript.push_back("close"); }
    void Die() { m_lstScript.push_back("die"); }

    // Starts the engine program and waits until its channel can be opened.
    bool Start()
    {
        const std::string strScript = ActiveScriptPath();
        WriteScript(strScript);
        const std::string strProgram =
            m_strInstalledScript.empty() ? ChannelTest::BinFolder() + "ScriptedEngine.exe" : m_folder / "vke.exe";
        if (!m_process.Start(strProgram, "\"" + strScript + "\""))
            return false;
        return WaitUntilServing();
    }

    // Places the engine as "vke.exe" beside a copy of the given program (or alone), with its
    // script, for a program that starts the engine itself.
    std::string Install(const std::string& strProgram = std::string())
    {
        const std::string strEngine = m_folder / "vke.exe";
        ::CopyFileA((ChannelTest::BinFolder() + "ScriptedEngine.exe").c_str(), strEngine.c_str(), FALSE);
        WriteScript(strEngine + ".script");
        m_strInstalledScript = strEngine + ".script";
        if (!strProgram.empty())
            ::CopyFileA((ChannelTest::BinFolder() + strProgram).c_str(), (m_folder / strProgram).c_str(), FALSE);
        return m_folder.Path();
    }

    // Lets a "reply-close" step go on to close the channel.
    void Go() { ::SetEvent(m_go); }

    // The requests received so far, as hex lines ("left" for a client's leaving notice).
    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        std::ifstream log(ActiveScriptPath() + ".log");
        std::string strLine;
        while (std::getline(log, strLine))
            lines.push_back(strLine);
        return lines;
    }

    // The exit code, or STILL_ACTIVE.
    DWORD WaitForEnd(DWORD dwMilliseconds) { return m_process.Wait(dwMilliseconds); }
    void Kill() { m_process.Kill(); }
    const std::string& Folder() const { return m_folder.Path(); }

private:
    std::string ScriptPath() const { return m_folder / "engine.script"; }
    std::string ActiveScriptPath() const { return m_strInstalledScript.empty() ? ScriptPath() : m_strInstalledScript; }

    void WriteScript(const std::string& strPath) const
    {
        std::ofstream script(strPath, std::ios::binary | std::ios::trunc);
        for (const std::string& strLine : m_lstScript)
            script << strLine << "\n";
    }

    bool WaitUntilServing()
    {
        const std::string strName = m_strPrefix + "shared_mem";
        for (int i = 0; i < 3000; ++i)
        {
            CAutoHandle mapping(::OpenFileMappingA(FILE_MAP_READ, FALSE, strName.c_str()));
            if (mapping.IsValid())
                return true;
            if (m_process.Wait(0) != STILL_ACTIVE)
                return false;
            ::Sleep(10);
        }
        return false;
    }

    CTestTempFolder m_folder;
    std::string m_strPrefix;
    std::vector<std::string> m_lstScript;
    std::string m_strInstalledScript;
    CAutoHandle m_go;
    ChannelTest::CChildProcess m_process;
};
