#pragma once
// What the user's program does with its command line at start-up.

#include "gui/app/EngineClient.h"

// Obeys the command line on the engine client: the help box, or include, exclude, backup or
// stop (the first of them that was given). True when the main window is to open: "open" was
// given, or no known option at all. A request that fails is reported in a message box; after a
// failed change of the set the working copy is read back from the engine, so that it never
// shows paths the engine refused.
bool ProcessCommandLineText(const char* pszCmdLine, CEngineClient& client);

// The text of the help box.
std::string GetCommandLineHelpText();
