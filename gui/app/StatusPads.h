#pragma once
// The two groups of the task panel that follow the engine: the summary pad ("Backup Summary":
// what the set is and when it ran) and the status pad ("Backup Status": what the engine does now,
// with the commands that fit). Each fill empties its group and rebuilds it from the polled status,
// the set's configuration and the set view's selection; the caller refreshes the panel.

#include "foundation/OperationStatus.h"
#include "gui/app/TaskPanel.h"
#include "model/StaticProperties.h"

#include <string>

// Commands the pads' links carry (those of the main view's menus).
const int ID_BACKUP_ALL = 32774;
const int ID_BACKUP_STOP = 32775;
const int ID_BACKUP_PROPERTIES = 32776;
const int ID_BACKUP_REFRESH = 32777;
const int ID_BACKUP_SELECTED = 32781;
const int ID_RESTORE_SELECTED = 32782;
const int ID_RESTORE_SELECTED_TO = 32783;
const int ID_ADD_TO_BACKUP = 32811;
const int ID_LOAD_CONFIGURATION = 32806;

// What the set view's selection offers.
enum class SelectionOffer
{
    Nothing,   // nothing selected, or a mix
    Restore,   // every selected item is missing locally
    Backup,    // no selected item is backed up or missing locally
};

bool IsBusyState(int nState);

std::string GetDestinationText(const HostInfo& host);
std::string GetCompressionText(const CBackupConfig& config);
std::string GetEncryptionText();

void FillSummaryPad(CTaskPanel& panel, int nGroup, const COperationStatus& status, const CStaticProperties& props);

// What the status pad decided besides its items: the state's text for the frame's title (empty
// when idle) and the log pane's caption.
struct StatusPadCaptions
{
    std::string strTitleState;
    std::string strLogCaption;
};
StatusPadCaptions FillStatusPad(CTaskPanel& panel, int nGroup, const COperationStatus& status, SelectionOffer offer);
// The status pad of an engine whose state cannot be told (its status polls fail): said as such,
// with no command, since none can be sent to it.
StatusPadCaptions FillUnknownStatusPad(CTaskPanel& panel, int nGroup);

// The state pane's and the status pad's word for a state that cannot be told.
extern const char kUnknownStateText[];
