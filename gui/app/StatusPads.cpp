/*
 * Writes the summary and status groups of a task panel from the engine's status and the backup
 * settings. Each fill clears its group and adds the lines again in display order, so it can be
 * repeated for every new status. The status fills also return captions for the caller to show
 * elsewhere, so that those and the pad come from the same status.
 */
#include "gui/app/StatusPads.h"

#include "gui/app/DisplayFormat.h"
#include "gui/app/OperationStatusPoller.h"
#include "model/ScheduleInfo.h"

#include <cstdio>
#include <cstring>

namespace
{
bool IsNullTime(const SYSTEMTIME& st)
{
    static const SYSTEMTIME stNull = {};
    return std::memcmp(&st, &stNull, sizeof(st)) == 0;
}

// An unset time gives no text, which leaves its label standing alone in the pad.
std::string TimeText(const SYSTEMTIME& st)
{
    return IsNullTime(st) ? std::string() : FormatSystemTime(st);
}
}   // namespace

const char kUnknownStateText[] = "Unknown";

bool IsBusyState(int nState)
{
    // Relies on the running states being numbered in one unbroken range from backup to cleanup.
    return nState >= OPERATION_BACKUP && nState <= OPERATION_CLEANUP;
}

std::string GetDestinationText(const HostInfo& host)
{
    // Two servers with the same folder must look different: a server's place names its host
    // (and a port other than the usual one), never its login.
    struct ServerKind
    {
        HostInfo::ProtocolType nProtocol;
        const char* pszScheme;
        int nUsualPort;
    };
    static const ServerKind kServers[] = {
        {HostInfo::PROTOCOL_FTP, "ftp://", 21},
        {HostInfo::PROTOCOL_FTP_EXPLICIT_SSL, "ftpes://", 21},
        {HostInfo::PROTOCOL_FTP_IMPLICIT_SSL, "ftps://", 990},
        {HostInfo::PROTOCOL_SFTP, "sftp://", 22},
    };
    for (const ServerKind& kind : kServers)
    {
        if (kind.nProtocol != host.nProtocol)
            continue;
        std::string strText = kind.pszScheme + host.strHost;
        if (host.nPort != kind.nUsualPort)
            strText += ":" + std::to_string(host.nPort);
        // Keeps host and folder apart when the folder has no leading slash; an empty folder gives
        // the server's root, "/".
        if (host.strFolder.empty() || host.strFolder.front() != '/')
            strText += "/";
        return strText + host.strFolder;
    }
    return host.strFolder;
}

std::string GetCompressionText(const CBackupConfig& config)
{
    // Files win when both options are set. With neither, the folder text would come out, so
    // FillSummaryPad checks the options before it asks.
    return config.HasOption(BACKUP_ZIP_FILES) ? "Zip Each File" : "Zip Each Folder";
}

std::string GetEncryptionText()
{
    return "Encrypt with Blowfish";
}

void FillSummaryPad(CTaskPanel& panel, int nGroup, const COperationStatus& status, const CStaticProperties& props)
{
    panel.ClearGroup(nGroup);
    panel.AddText(nGroup, ("Destination: " + GetDestinationText(props.host)).c_str(), false);
    // A set without items (as the restore branch of a first start leaves it) backs up nothing: the
    // pad says so, and offers both ways to fill it.
    const bool bNoItems = props.source.IsEmpty();
    if (bNoItems)
        panel.AddText(nGroup, "The backup set holds no items: add files or folders, or load a saved configuration.",
                      false);
    if (props.config.HasOption(BACKUP_ZIP_FILES | BACKUP_ZIP_FOLDERS))
        panel.AddText(nGroup, GetCompressionText(props.config).c_str(), false);
    if (props.config.HasOption(BACKUP_ENCRYPT))
        panel.AddText(nGroup, GetEncryptionText().c_str(), false);
    const CScheduleConfig& schedule = props.schedule;
    // The schedule adds two lines, its description here and its next run after the last run; both
    // are left out when it is disabled.
    if (schedule.bEnabled)
        panel.AddText(
            nGroup,
            ("Scheduler: " + GetScheduleTypeName(schedule.schedule) + ": " + GetScheduleDescription(schedule.schedule))
                .c_str(),
            false);
    panel.AddText(nGroup, ("Last Run: " + TimeText(status.stFinish)).c_str(), false);
    if (schedule.bEnabled)
        panel.AddText(
            nGroup,
            ("Next Run Time: " + GetNextRunText(schedule.schedule, SCHEDULE_FORMAT_TIME | SCHEDULE_FORMAT_DATE))
                .c_str(),
            false);
    char szIdentical[64];
    // Adding 0.5 before the cut rounds to the nearest percent: 0.876 shows 88, 0.874 shows 87. The
    // progress figures are cut instead.
    std::snprintf(szIdentical, sizeof(szIdentical), "Files Indentical: %d%%",
                  (int)(status.dIdenticalRatio * 100 + 0.5));
    panel.AddText(nGroup, szIdentical, false);
    panel.AddSeparator(nGroup);
    panel.AddLink(nGroup, ID_BACKUP_PROPERTIES, "Properties...");
    panel.AddLink(nGroup, ID_ADD_TO_BACKUP, "Add to Backup...");
    if (bNoItems)
        panel.AddLink(nGroup, ID_LOAD_CONFIGURATION, "Load Configuration...");
}

// An idle engine gets links to start work and a plain log caption; a busy one gets times, a Stop
// link and captions that name the state. The offer matters only when idle.
StatusPadCaptions FillStatusPad(CTaskPanel& panel, int nGroup, const COperationStatus& status, SelectionOffer offer)
{
    const std::string strState = GetOperationStateText(status.nState);
    StatusPadCaptions captions;
    panel.ClearGroup(nGroup);
    panel.AddText(nGroup, strState.c_str(), true);
    // Only backup and restore show a bar; the other running states show just their text.
    if (status.nState == OPERATION_BACKUP || status.nState == OPERATION_RESTORE)
        panel.AddProgress(nGroup, (int)(status.dProgress * 100));
    // While an operation runs its text changes with every step: held to a few lines, a long one
    // (a deep path) neither moves the lines below nor pushes the pads past the panel.
    const int kBusyStatusLines = 3;
    panel.AddText(nGroup, status.strStatus.c_str(), false, IsBusyState(status.nState) ? kBusyStatusLines : 0);
    // Returns from inside this branch, so the times and the Stop link below belong to a running
    // operation only. The title state is not set here, which tells the caller that nothing runs.
    if (!IsBusyState(status.nState))
    {
        panel.AddSeparator(nGroup);
        if (offer == SelectionOffer::Restore)
        {
            panel.AddLink(nGroup, ID_RESTORE_SELECTED, "Restore Selected");
            panel.AddLink(nGroup, ID_RESTORE_SELECTED_TO, "Restore Selected To...");
        }
        else if (offer == SelectionOffer::Backup)
        {
            panel.AddLink(nGroup, ID_BACKUP_SELECTED, "Backup Selected");
            panel.AddLink(nGroup, ID_BACKUP_ALL, "Backup All");
        }
        else
            panel.AddLink(nGroup, ID_BACKUP_ALL, "Backup");
        panel.AddLink(nGroup, ID_BACKUP_REFRESH, "Refresh");
        captions.strLogCaption = "Backup Log";
        return captions;
    }
    panel.AddText(nGroup, ("Started at: " + TimeText(status.stStart)).c_str(), false);
    panel.AddText(nGroup, ("Elapsed: " + FormatDuration(status.nElapsedSeconds)).c_str(), false);
    panel.AddText(nGroup, ("Left: " + FormatDuration(status.nRemainingSeconds)).c_str(), false);
    panel.AddSeparator(nGroup);
    panel.AddLink(nGroup, ID_BACKUP_STOP, "Stop");
    captions.strTitleState = strState;
    // With the status text "Copying", a running backup gives "Log: Backing up... [Copying]".
    captions.strLogCaption = "Log: " + strState + " [" + status.strStatus + "]";
    return captions;
}

// Offers no links, since neither starting nor stopping can be judged without a known state. The
// log caption is the one of an idle engine.
StatusPadCaptions FillUnknownStatusPad(CTaskPanel& panel, int nGroup)
{
    panel.ClearGroup(nGroup);
    panel.AddText(nGroup, kUnknownStateText, true);
    panel.AddText(nGroup, "The backup engine does not report its state.", false);
    StatusPadCaptions captions;
    captions.strLogCaption = "Backup Log";
    return captions;
}
