#pragma once
// Runs the scripted engine for a test: writes its script, starts it, and reads back the requests
// it received.

#include "foundation/AutoHandle.h"
#include "tests/foundation/ChannelTestPeer.h"
#include "tests/foundation/TestTempFolder.h"
#include "tests/support/OperationLimit.h"

#include <gtest/gtest.h>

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
    // The engine opens its channel only this long after it started, as one that a loaded
    // machine holds up.
    void OpenAfter(DWORD dwMilliseconds) { m_lstScript.push_back("open-after " + std::to_string(dwMilliseconds)); }
    void Die() { m_lstScript.push_back("die"); }

    // Starts the engine program and waits until it serves its channel. An engine that ends
    // first (one that found another running, or its script taken) fails the test with its exit
    // code and whether another engine serves the channel.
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

    // The engines started from the script so far, whether they served it or not.
    size_t Starts() const
    {
        std::ifstream starts(ActiveScriptPath() + ".starts");
        size_t nStarts = 0;
        for (std::string strLine; std::getline(starts, strLine);)
            ++nStarts;
        return nStarts;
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

    // Waits for this engine's own sign that it serves: a channel found open may be another
    // engine's, which the test's requests must not reach.
    bool WaitUntilServing()
    {
        const std::string strServing = m_strPrefix + "serving-" + std::to_string(::GetProcessId(m_process.Process()));
        for (const DWORD dwStart = ::GetTickCount(); ::GetTickCount() - dwStart < OPERATION_LIMIT_MS; ::Sleep(10))
        {
            CAutoHandle serving(::OpenEventA(SYNCHRONIZE, FALSE, strServing.c_str()));
            if (serving.IsValid())
                return true;
            const DWORD dwExitCode = m_process.Wait(0);
            if (dwExitCode != STILL_ACTIVE)
            {
                CAutoHandle mapping(::OpenFileMappingA(FILE_MAP_READ, FALSE, (m_strPrefix + "shared_mem").c_str()));
                ADD_FAILURE() << "the scripted engine ended with exit code " << (int)dwExitCode
                              << " before it served its channel"
                              << (mapping.IsValid() ? "; another engine serves the channel" : "");
                return false;
            }
        }
        ADD_FAILURE() << "the scripted engine did not serve its channel within " << OPERATION_LIMIT_MS / 1000 << " s";
        return false;
    }

    CTestTempFolder m_folder;
    std::string m_strPrefix;
    std::vector<std::string> m_lstScript;
    std::string m_strInstalledScript;
    CAutoHandle m_go;
    ChannelTest::CChildProcess m_process;
};
