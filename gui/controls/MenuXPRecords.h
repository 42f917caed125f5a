#pragma once
// The process-wide records of the XP-look menus: the texts and images of the converted items,
// the tables of command images, and the three image lists. GUI thread only.

#include "gui/controls/BitmapImageList.h"
#include "ui/String.h"

#include <map>
#include <string>

struct MenuXPRecords
{
    std::map<HMENU, CString> popupTexts;
    std::map<HMENU, int> popupImages;
    std::map<UINT, CString> commandTexts;
    std::map<UINT, int> commandImages;
    std::map<UINT, int> commandImageMap;
    std::map<std::string, int> nameImageMap;
    CImageListEx imlNormal;
    CImageListEx imlDisabled;
    CImageListEx imlHighlighted;   // Windows 95, NT 3 and NT 4 only
};

MenuXPRecords& GetMenuXPRecords();
