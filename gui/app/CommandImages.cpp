#include "gui/app/CommandImages.h"

#include "gui/app/BackupSetViewIds.h"
#include "gui/app/LogViewIds.h"
#include "gui/app/MainFrameIds.h"
#include "gui/app/MainViewIds.h"
#include "gui/controls/EditMenuIds.h"
#include "gui/controls/MenuXP.h"
#include "gui/wizard/SourceMenusIds.h"

namespace
{
// Commands that share a picture share a meaning: removing and deleting the red cross, the web
// page and the feedback the globe, the profile and the whole "Add to Backup" its page.
// clang-format off
const MenuCommandImage kCommandImages[] = {
    {ID_FILE_BACKUP, 0},
    {ID_FILE_BACKUP_SELECTED, 1},
    {ID_FILE_STOP, 9},
    {ID_ADD_PROFILE, 11},
    {ID_ADD_FOLDER, 10},
    {ID_ADD_FILES, 15},
    {ID_FILE_REMOVE, 6},
    {ID_EDIT_DELETE, 6},
    {ID_FILE_PROPERTIES, 8},
    {ID_VIEW_REFRESH, 7},
    {ID_HELP_CONTENTS, 13},
    {ID_FILE_RESTORE, 2},
    {ID_FILE_RESTORE_SELECTED, 3},
    {ID_FILE_RESTORE_SELECTED_TO, 4},
    {ID_LOG_CLEAR, 6},
    {ID_SET_VIEW_OPEN, 5},
    {ID_EDIT_COPY, 16},
    {ID_EDIT_PASTE, 17},
    {ID_EDIT_CUT, 18},
    {ID_HELP_WEB_PAGE, 12},
    {ID_HELP_FEEDBACK, 12},
    {ID_SOURCE_REMOVE, 21},
    {ID_ADD_TO_BACKUP_MENU, 11},
    {ID_ADD_REGISTRY_KEY, 24},
    {ID_ADD_ICQ, 27},
    {ID_ADD_OUTLOOK, 26},
    {ID_ADD_OUTLOOK_EXPRESS, 25},
    {0, 0},
};
const MenuNameImage kNameImages[] = {{"&Add to Backup", 11}, {nullptr, 0}};
// clang-format on

// Room for the 28 cells of the bitmaps and a few more.
const int INITIAL_IMAGES = 40;
const int IMAGE_SIZE = 16;
}   // namespace

void InitCommandImages(UINT nNormalBitmap, UINT nDisabledBitmap)
{
    CMenuXP::InitImages(INITIAL_IMAGES, IMAGE_SIZE, IMAGE_SIZE, nNormalBitmap, nDisabledBitmap, kCommandImages,
                        kNameImages);
}
