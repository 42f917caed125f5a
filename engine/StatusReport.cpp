// The socket headers must come before windows.h.
#include "transfer/SmtpSession.h"

#include "engine/StatusReport.h"

#include "engine/FileLog.h"
#include "foundation/FileInfo.h"
#include "foundation/Tracer.h"
#include "model/MaskFilter.h"
#include "transfer/MimeEncoding.h"

#include <cstdio>

namespace {

std::string FormatReportTime(const SYSTEMTIME& st)
{
    return FormatLogDate(st) + " " + FormatLogTime(st);
}

// The thread's last error; 0 (nothing set) leaves the reason out of the log line.
ErrorID ThreadLastError()
{
    // Must be called directly after the failing operation, since later system calls on this thread
    // can replace the value.
    const DWORD dwError = ::GetLastError();
    return dwError != 0 ? ErrorFromWin32((long)dwError) : ERR_OK;
}

} // namespace

std::string FormatStatusReport(CBasicProgressControl& progress)
{
    TRACED_OPERATION("std::string FormatStatusReport(CBasicProgressControl& progress)");
    COperationStatus status;
    progress.GetStatus(status);
    char szText[LOG_FORMAT_MAX + 1];
    // Text beyond the buffer is cut off, with the terminator kept. Adding 0.5 before the cast
    // rounds the percentage to the nearest whole number: a ratio of 0.876 becomes 87.6 + 0.5 =
    // 88.1 and prints as 88%.
    std::snprintf(szText, sizeof(szText),
                  "*** Backup Status: ***\r\nState:\t\t%s\r\nDescription:\t%s\r\nTime Started:\t%s\r\nTime "
                  "Finished:\t%s\r\nFiles Identical:\t%d%%\r\n",
                  GetOperationName(status.nState).c_str(), status.strStatus.c_str(),
                  FormatReportTime(status.stStart).c_str(), FormatReportTime(status.stFinish).c_str(),
                  (int)(status.dIdenticalRatio * 100 + 0.5));
    std::string strReport = szText;
    // Files that could not be read (locked, access denied) are in the error state after a backup:
    // a report that stays silent about them would pass for a complete backup.
    const int nNotBackedUp = progress.GetStatistics()[FILE_STATE_ERROR];
    // The line appears only when the count is above zero, so a report without it means that no
    // file is in the error state.
    if (nNotBackedUp > 0)
    {
        std::snprintf(szText, sizeof(szText), "Files Not Backed Up:\t%d\r\n", nNotBackedUp);
        strReport += szText;
    }
    return strReport;
}

// Builds the report, mails it in one SMTP session and logs the outcome. Each failure comes back as
// ERR_INVALID_ARG, whether recipients are missing, the connection fails or the sending does; the
// log line is what tells the last two apart. A null log only silences the lines.
ErrorID SendStatusReport(const CBackupCommandContext& context, const CNotificationConfig& notification)
{
    TRACED_OPERATION("ErrorID SendStatusReport(const CBackupCommandContext& context, const CNotificationConfig& notification)");
    StringList lstRecipients;
    SplitString(notification.strTo, ";,", lstRecipients);
    // Checked before anything else because front() and the std::next below need at least one
    // recipient.
    if (lstRecipients.empty())
        return ERR_INVALID_ARG;
    if (context.pLog != nullptr)
        context.pLog->Log(LOG_CATEGORY_ACTION, ("Sending message to " + notification.strTo).c_str());

    CMailMessage message;
    message.m_strSubject = notification.strSubject;
    message.m_from = CMailAddress(notification.strFrom.c_str());
    // The first recipient becomes the To address and the others are copied in: "a;b,c" gives To a,
    // Cc b and c.
    message.m_to = CMailAddress(lstRecipients.front().c_str());
    for (auto it = std::next(lstRecipients.begin()); it != lstRecipients.end(); ++it)
        message.AddCc(CMailAddress(it->c_str()));
    // Without a progress control the message still goes out, with an empty body.
    const std::string strReport = context.pProgress != nullptr ? FormatStatusReport(*context.pProgress) : std::string();
    message.AddPart(CMimePart(strReport.c_str(), "text/plain", "iso-8859-1", Mime::ENCODING_AUTO));

    CSmtpSession session;
    session.SetHost(notification.strServer);
    session.SetPort((unsigned short)notification.nPort);
    session.SetUser(notification.strUser);
    session.SetPassword(notification.strPassword);
    if (!session.Connect())
    {
        if (context.pLog != nullptr)
            context.pLog->LogError(LOG_CATEGORY_ACTION, ("Connection failed to SMTP server: " + notification.strServer).c_str(),
                                   ThreadLastError());
        return ERR_INVALID_ARG;
    }
    const int nSent = session.SendMessage(message);
    // Taken before Disconnect, whose own system calls could overwrite the error that the sending
    // left behind.
    const ErrorID nSendError = ThreadLastError();
    session.Disconnect();
    // Zero means success here; the value is a result code, not a number of messages sent.
    if (nSent != 0)
    {
        if (context.pLog != nullptr)
            context.pLog->LogError(LOG_CATEGORY_ACTION, "Failed to send message.", nSendError);
        return ERR_INVALID_ARG;
    }
    if (context.pLog != nullptr)
        context.pLog->Log(LOG_CATEGORY_ACTION, "Message sent successfully.");
    return ERR_OK;
}
