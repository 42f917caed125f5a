#include "gui/app/CommandLineActions.h"

#include "foundation/AppPaths.h"
#include "foundation/Tracer.h"
#include "gui/app/CommandLine.h"

#include <windows.h>

namespace
{

void ReportFailure(CEngineClient& client, const char* pszWhat, ErrorID nResult)
{
    // An engine that shut down, or a lost connection the user gave up, was answered already.
    if (client.IsLeaving())
        return;
    const std::string strText = std::string(pszWhat) + "\n\nReason: " + GetErrorText(nResult);
    ::MessageBoxA(nullptr, strText.c_str(), GetProductName(), MB_OK | MB_ICONERROR);
}

void ChangeSource(CEngineClient& client, const std::string& strValue, bool bInclude)
{
    CBackupSource& source = client.m_props.source;
    for (const std::string& strPath : SplitOptionValue(strValue))
    {
        // A path already covered or already excluded changes nothing: that is no failure.
        if (bInclude)
            source.AddRoot(strPath, true);
        else
            source.RemoveRoot(strPath);
        source.Include(strPath, bInclude, true);
    }
    bool bReply = false;
    const ErrorID nResult = SendKernelRequest(client.m_channel, KernelCommand::SetProperties, client.m_props, bReply);
    if (nResult == ERR_OK)
        return;
    CStaticProperties props;
    if (SendKernelRequest(client.m_channel, KernelCommand::GetProperties, true, props) == ERR_OK)
        client.m_props = props;
    ReportFailure(client, bInclude ? "The paths could not be added to the backup set." : "The paths could not be excluded from the backup set.",
                  nResult);
}

} // namespace

std::string GetCommandLineHelpText()
{
    CCommandLineOptions options;
    BuildCommandLineOptions(options);
    return std::string("Command Line Options:\n") + GetGuiFileName() + " [PARAM [value] ...]\n\n" + options.GetHelpText();
}

bool ProcessCommandLineText(const char* pszCmdLine, CEngineClient& client)
{
    TRACED_OPERATION("bool ProcessCommandLineText(const char* pszCmdLine, CEngineClient& client)");
    CCommandLineOptions options;
    BuildCommandLineOptions(options);
    CCommandLineArgs args;
    if (!args.Parse(pszCmdLine, options))
        return true;

    std::string strValue;
    bool bReply = false;
    if (args.HasOption(CommandLineOption::Help))
        ::MessageBoxA(nullptr, GetCommandLineHelpText().c_str(), "HELP", MB_OK);
    else if (args.GetOption(CommandLineOption::Include, strValue))
        ChangeSource(client, strValue, true);
    else if (args.GetOption(CommandLineOption::Exclude, strValue))
        ChangeSource(client, strValue, false);
    else if (args.HasOption(CommandLineOption::Backup))
    {
        const ErrorID nResult = SendKernelRequest(client.m_channel, KernelCommand::StartBackup, CBackupFilter(), bReply);
        if (nResult != ERR_OK)
            ReportFailure(client, "The backup could not be started.", nResult);
    }
    else if (args.HasOption(CommandLineOption::Stop))
    {
        const ErrorID nResult = SendKernelRequest(client.m_channel, KernelCommand::StopBackup, true, bReply);
        if (nResult != ERR_OK)
            ReportFailure(client, "The current operation could not be stopped.", nResult);
    }
    return args.HasOption(CommandLineOption::Open);
}
