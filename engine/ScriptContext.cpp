#include "engine/ScriptContext.h"

#include "foundation/FileUtils.h"

void CScriptContext::DeleteTemporaryFiles()
{
    for (const std::string& strPath : lstTemporaryFiles)
        DeleteFileForce(strPath);
    lstTemporaryFiles.clear();
}
