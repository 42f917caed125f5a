#pragma once
// The exception with which a script action fails: the running composite catches it, rolls back
// as the level demands and turns it back into an ErrorID at the top.

#include "foundation/ErrorID.h"

#include <string>

class IScriptAction;

struct ScriptException
{
    ScriptException(ErrorID nError, int nFailureLevel, IScriptAction* pAction, const std::string& strText)
        : nCode(nError), nLevel(nFailureLevel), pSource(pAction), strMessage(strText)
    {
    }

    ErrorID nCode;
    int nLevel;                 // the level of the action that raised it
    IScriptAction* pSource;
    std::string strMessage;
};
