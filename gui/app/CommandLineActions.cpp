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

// The engine refuses a change of the set while an operation runs (a refresh follows every
// change); an engine that still answers refused it for that reason. Its state alone does not tell:
// a worker that ended its operation may still be counted.
bool IsEngineBusy(CEngineClient& client)
{
    COperationStatus status;
    return !client.IsLeaving() && SendKernelRequest(client.m_channel, KernelCommand::GetStatus, true, status) == ERR_OK;
}

// True when the change was refused only because the engine was busy: then nothing is reported.
bool ChangeSource(CEngineClient& client, const std::string& strValue, bool bInclude, bool bDeferWhenBusy)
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
        return false;
    CStaticProperties props;
    if (SendKernelRequest(client.m_channel, KernelCommand::GetProperties, true, props) == ERR_OK)
        client.m_props = props;
    if (bDeferWhenBusy && nResult == ERR_NOT_OPEN && IsEngineBusy(client))
        return true;
    ReportFailure(client, bInclude ? "The paths could not be added to the backup set." : "The paths could not be excluded from the backup set.",
                  nResult);
    return false;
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
    return ObeyCommandLineText(pszCmdLine, client, false).bOpen;
}

CommandLineOutcome ObeyCommandLineText(const char* pszCmdLine, CEngineClient& client, bool bDeferWhenBusy)
{
    TRACED_OPERATION("CommandLineOutcome ObeyCommandLineText(const char*, CEngineClient&, bool)");
    CommandLineOutcome outcome;
    CCommandLineOptions options;
    BuildCommandLineOptions(options);
    CCommandLineArgs args;
    outcome.bOpen = true;
    if (!args.Parse(pszCmdLine, options))
        return outcome;

    std::string strValue;
    bool bReply = false;
    if (args.HasOption(CommandLineOption::Help))
        ::MessageBoxA(nullptr, GetCommandLineHelpText().c_str(), "HELP", MB_OK);
    else if (args.GetOption(CommandLineOption::Include, strValue))
        outcome.bEngineBusy = ChangeSource(client, strValue, true, bDeferWhenBusy);
    else if (args.GetOption(CommandLineOption::Exclude, strValue))
        outcome.bEngineBusy = ChangeSource(client, strValue, false, bDeferWhenBusy);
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
    outcome.bOpen = args.HasOption(CommandLineOption::Open);
    return outcome;
}
