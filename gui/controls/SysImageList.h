#pragma once
// The shell's system image lists, shared by the whole process: attached while at least one
// CSysImageListRef lives, detached when the last one goes. The handles belong to the shell and
// are never destroyed by the program.

#include "ui/ImageList.h"

#include <string>

// Element 0 the large-icon list, element 1 the small-icon list.
extern CImageList g_SystemImageLists[2];

// What GetSystemIconIndex looks up: bits 0-15 the kind, 16-17 where the name comes from,
// 18 the small icon, 19 the open-folder form.
enum SystemIconSpec : unsigned long
{
    SYSICON_FOLDER = 0,
    SYSICON_FILE = 1,
    SYSICON_REGISTRY = 2,
    SYSICON_NAME_SAMPLE = 0x00000,
    SYSICON_NAME_GIVEN = 0x10000,
    SYSICON_NAME_DERIVED = 0x20000,
    SYSICON_NAME_PLAIN = 0x30000,
    SYSICON_SMALL = 0x40000,
    SYSICON_OPEN = 0x80000,
};

class CSysImageListRef
{
public:
    CSysImageListRef();
    virtual ~CSysImageListRef();
    CSysImageListRef(const CSysImageListRef&) = delete;
    CSysImageListRef& operator=(const CSysImageListRef&) = delete;

    // The icon's index in the system lists; the shell is not asked to touch the disk or the
    // network. -1 when the shell cannot tell.
    static int GetSystemIconIndex(DWORD dwSpec, const char* pszName);
    // The name the lookup asks the shell about.
    static std::string GetIconLookupName(DWORD dwSpec, const char* pszName);
};

// Has the shell build its lists, with the folder icon, on a thread of their own ahead of the first
// CSysImageListRef, which waits for it: the shell loads its stock icons in every size the first
// time, which is a good part of a program's start. Call it from the thread that makes the first
// reference.
void PrepareSystemImageLists();
void InitSystemImageLists();
void ReleaseSystemImageLists();
