// An engine that serves the request channel from a script, for the tests of the user's program.
//   ScriptedEngine <script file>     (or, with no argument, "<own path>.script" beside itself,
//                                     which is how the user's program starts it as "vke.exe")
// Script lines, one per request, in order:
//   prefix <text>        (first line only) the channel's object-name prefix; plain names without
//   open-after <ms>      (before the requests) wait so long before opening the channel, as an
//                        engine does that a loaded machine holds up
//   reply <hex>          answer with these bytes
//   control <hex code>   answer with a control block carrying the code
//   reply-close <hex>    answer; once the event "<prefix>go" is set, close the channel (closing
//                        block) and end
//   close                close the channel while the client waits, and end
//   die                  end at once, leaving no closing block
// A second engine of the same prefix ends at once with -1, and one script serves one engine: an
// engine that finds its script taken by another (which may have ended meanwhile) ends at once
// with 10 and serves nothing. Each engine started adds its process id to "<script file>.starts";
// one that serves the channel holds the event "<prefix>serving-<process id>". Every request is appended to "<script file>.log" as one line of hex; a client's leaving notice
// as the line "left". When the script has run out, further requests get the code 0x80004005 and
// a client's leaving notice ends the engine. It ends by itself after two minutes in any case.

#include "foundation/AutoHandle.h"
#include "foundation/BufferStream.h"
#include "foundation/SharedMemChannel.h"
#include "foundation/Thread.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const DWORD ENGINE_LIFETIME_MS = 120000;
const int EXIT_SCRIPT_TAKEN = 10;

struct Step
{
    std::string strVerb;
    std::string strBytes;
    long nCode = 0;
};

std::string FromHex(const std::string& strHex)
{
    std::string strBytes;
    for (size_t i = 0; i + 1 < strHex.size(); i += 2)
        strBytes += (char)std::stoi(strHex.substr(i, 2), nullptr, 16);
    return strBytes;
}

std::string ToHex(const char* pData, size_t nSize)
{
    static const char s_digits[] = "0123456789abcdef";
    std::string strHex;
    for (size_t i = 0; i < nSize; ++i)
    {
        strHex += s_digits[((unsigned char)pData[i]) >> 4];
        strHex += s_digits[((unsigned char)pData[i]) & 15];
    }
    return strHex;
}

void AppendLog(const std::string& strLogPath, const std::string& strLine)
{
    std::ofstream log(strLogPath, std::ios::app | std::ios::binary);
    log << strLine << "\n";
}

ErrorID SendBytes(CSharedMemChannel& channel, const std::string& strBytes)
{
    CBufferStream message;
    Stream64::Size nWritten = 0;
    message.Write(strBytes.data(), strBytes.size(), &nWritten);
    return channel.Send(message);
}

unsigned __stdcall EndAfterLifetime(void*)
{
    ::Sleep(ENGINE_LIFETIME_MS);
    ::ExitProcess(8);
}

std::string OwnPath()
{
    char szPath[MAX_PATH] = {0};
    ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    return szPath;
}

} // namespace

int main(int argc, char** argv)
{
    // An engine left behind by a failed test must not answer the next test's program. A thread
    // of the system's, not a detached std::thread: the threads library may never start a
    // detached one, and the engine would then stay.
    CThread lifetime;
    if (lifetime.Create(EndAfterLifetime, nullptr) != ERR_OK)
        return 9;
    const std::string strScript = argc > 1 ? argv[1] : OwnPath() + ".script";
    const std::string strLog = strScript + ".log";
    AppendLog(strScript + ".starts", std::to_string(::GetCurrentProcessId()));
    std::ifstream script(strScript);
    if (!script)
        return ::GetFileAttributesA((strScript + ".taken").c_str()) != INVALID_FILE_ATTRIBUTES ? EXIT_SCRIPT_TAKEN : 2;
    std::string strPrefix;
    DWORD dwOpenAfter = 0;
    std::vector<Step> steps;
    std::string strLine;
    while (std::getline(script, strLine))
    {
        std::istringstream words(strLine);
        Step step;
        std::string strArgument;
        words >> step.strVerb >> strArgument;
        if (step.strVerb == "prefix")
            strPrefix = strArgument;
        else if (step.strVerb == "open-after")
            dwOpenAfter = (DWORD)std::stoul(strArgument);
        else if (step.strVerb == "control")
            step.nCode = (long)std::stoul(strArgument, nullptr, 16);
        else
            step.strBytes = FromHex(strArgument);
        if (!step.strVerb.empty() && step.strVerb != "prefix" && step.strVerb != "open-after")
            steps.push_back(step);
    }
    script.close();

    // Like the real engine, a second one started while one runs ends at once.
    CAutoHandle mutex(::CreateMutexA(nullptr, TRUE, (strPrefix + "vke.exe").c_str()));
    if (!mutex.IsValid() || ::GetLastError() == ERROR_ALREADY_EXISTS)
        return -1;
    // A copy that takes the mutex after the first engine has ended must not replay the script
    // the first one served: the test's requests would go to an engine it never started.
    if (!::MoveFileExA(strScript.c_str(), (strScript + ".taken").c_str(), MOVEFILE_REPLACE_EXISTING))
        return EXIT_SCRIPT_TAKEN;

    if (dwOpenAfter != 0)
        ::Sleep(dwOpenAfter);
    CSharedMemChannel channel;
    channel.SetObjectNamePrefix(strPrefix);
    if (channel.Open(false) != ERR_OK)
        return 3;
    CAutoHandle serving(::CreateEventA(nullptr, TRUE, TRUE,
                                       (strPrefix + "serving-" + std::to_string(::GetCurrentProcessId())).c_str()));
    size_t nNext = 0;
    for (;;)
    {
        CBufferStream request;
        if (channel.Receive(request) != ERR_OK)
            return 4;
        if (request.GetLength() == 0)
        {
            AppendLog(strLog, "left");
            if (nNext >= steps.size())
                return 0;
            continue;
        }
        AppendLog(strLog, ToHex(request.GetData(), request.GetLength()));
        if (nNext >= steps.size())
        {
            channel.SendControl((int32_t)0x80004005);
            continue;
        }
        const Step& step = steps[nNext++];
        if (step.strVerb == "die")
            ::TerminateProcess(::GetCurrentProcess(), 9);
        if (step.strVerb == "close")
        {
            channel.Close();
            return 0;
        }
        if (step.strVerb == "control")
            channel.SendControl((int32_t)step.nCode);
        else
            SendBytes(channel, step.strBytes);
        if (step.strVerb == "reply-close")
        {
            // The reply must be read before the closing block takes its place in the mapping.
            CAutoHandle go(::OpenEventA(SYNCHRONIZE, FALSE, (strPrefix + "go").c_str()));
            if (go.IsValid())
                ::WaitForSingleObject(go, 60000);
            channel.Close();
            return 0;
        }
    }
}
