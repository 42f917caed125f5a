#include "EngineWindowFinder.h"

#include "foundation/AppPaths.h"

#include <cstring>

BOOL CALLBACK FindEngineWindowProc(HWND hWnd, LPARAM pFound)
{
    char szClass[512];
    const int nLength = ::GetClassNameA(hWnd, szClass, sizeof(szClass));
    szClass[nLength > 0 ? nLength : 0] = '\0';
    // Window classes are matched without regard to case by Windows itself; only the engine's
    // exact name is taken for the engine.
    if (std::strcmp(szClass, GetEngineFileName()) == 0)
        *reinterpret_cast<HWND*>(pFound) = hWnd;
    return TRUE;
}

HWND FindEngineWindow()
{
    HWND hFound = nullptr;
    if (!::EnumWindows(FindEngineWindowProc, reinterpret_cast<LPARAM>(&hFound)))
        return nullptr;
    return hFound;
}
