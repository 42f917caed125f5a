#pragma once
// What the user's program does with its command line at start-up.

#include "gui/app/EngineClient.h"

// Obeys the command line on the engine client: the help box, or include, exclude, backup or
// stop (the first of them that was given). True when the main window is to open: "open" was
// given, or no known option at all. A request that fails is reported in a message box; after a
// failed change of the set the working copy is read back from the engine, so that it never
// shows paths the engine refused.
bool ProcessCommandLineText(const char* pszCmdLine, CEngineClient& client);

struct CommandLineOutcome
{
    bool bOpen = false;
    // The change of the set was refused only because an operation ran: nothing was reported
    // and nothing changed, so the line is to be obeyed again once the engine is idle.
    bool bEngineBusy = false;
};
// As above; with bDeferWhenBusy a change of the set that the busy engine refused is not
// reported but handed back in the outcome.
CommandLineOutcome ObeyCommandLineText(const char* pszCmdLine, CEngineClient& client, bool bDeferWhenBusy);

// The text of the help box.
std::string GetCommandLineHelpText();
