/*
 * Turns a log call into one finished line and hands it to the bound stream in a single write.
 * Write asks the member FormatLine for the text, which reads the clock once and leaves the
 * composing to the static FormatLine, so a line can also be built for a given time without a
 * stream. Opening the file is separate: the log neither opens nor closes what it writes to.
 */
#include "engine/FileLog.h"

#include "foundation/Tracer.h"

#include <cstdio>

namespace {

// Each entry carries its own trailing blank, so the fields are simply joined and every line has
// its opening quote at the same position. An entry of another length would shift the text for a
// reader that goes by position.
const char* const s_kinds[] = {"0 ", "1 ", "2 "};
const char* const s_categories[] = {"0 ", "1 ", "2 ", "3 ", "4 ", "5 ", "6 ", "7 ", "8 ", "9 "};
const char s_szEndMarker[] = "> \r\n";
const int SEPARATOR_WIDTH = 52;

// No caller passes other values; an unknown kind is shown as an error so that no viewer filter
// hides it, an unknown category as the category that nothing else uses.
const char* KindField(int nKind)
{
    return nKind >= 0 && nKind <= 2 ? s_kinds[nKind] : s_kinds[LOGGER_ERROR];
}

const char* CategoryField(int nCategory)
{
    return nCategory >= 0 && nCategory <= 9 ? s_categories[nCategory] : s_categories[0];
}

bool IsLineBreak(char ch)
{
    return ch == '\r' || ch == '\n';
}

} // namespace

std::string FormatLogTime(const SYSTEMTIME& st)
{
    char szText[32];
    std::snprintf(szText, sizeof(szText), "%02d:%02d:%02d", st.wHour, st.wMinute, st.wSecond);
    return szText;
}

std::string FormatLogDate(const SYSTEMTIME& st)
{
    char szText[32];
    std::snprintf(szText, sizeof(szText), "%04d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
    return szText;
}

ErrorID OpenLogFile(CFileStream& file, const std::string& strPath, bool bAppend)
{
    TRACED_OPERATION("ErrorID OpenLogFile(CFileStream& file, const std::string& strPath, bool bAppend)");
    if (bAppend)
    {
        // OPEN_ALWAYS keeps the content of a present log and creates a missing one, so appending
        // also works the first time.
        ErrorID nResult = file.Create(strPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        // A freshly opened handle stands at offset 0; without the seek the first line would
        // overwrite the start of the log.
        if (nResult == ERR_OK)
            nResult = file.Seek(0, FILE_END);
        return nResult;
    }
    const ErrorID nResult = file.Create(strPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nResult != ERR_OK)
        return nResult;
    // Re-creating a file keeps its old creation time; the viewer needs a new one to see a new log.
    FILETIME ftNow;
    ::GetSystemTimeAsFileTime(&ftNow);
    ::SetFileTime(file.GetHandle(), &ftNow, nullptr, nullptr);
    return ERR_OK;
}

void CFileLog::Separator(int nFlags)
{
    TRACED_OPERATION("void CFileLog::Separator(int nFlags)");
    if (nFlags & LOG_SEPARATOR_LINE)
        Log(LOG_CATEGORY_STEP, std::string(SEPARATOR_WIDTH, '=').c_str());
    // The marker goes straight to the stream, without time or digit fields, so the null test that
    // Write makes has to be made here too. The size less one leaves the terminating null out: 4
    // bytes are written.
    if ((nFlags & LOG_SEPARATOR_END) && m_pStream != nullptr)
        m_pStream->Write(s_szEndMarker, sizeof(s_szEndMarker) - 1, nullptr);
}

void CFileLog::Write(int nKind, int nCategory, const char* pszText)
{
    TRACED_OPERATION("void CFileLog::Write(int nKind, int nCategory, const char* pszText)");
    std::string strLine;
    // The stream is tested first, so an unbound log neither reads the clock nor builds a line.
    if (m_pStream == nullptr || !FormatLine(nKind, nCategory, pszText, strLine))
        return;
    m_pStream->Write(strLine.data(), strLine.size(), nullptr);
}

bool CFileLog::FormatLine(int nKind, int nCategory, const char* pszText, std::string& strLine)
{
    SYSTEMTIME stNow;
    m_clock.GetLocalNow(stNow);
    return FormatLine(stNow, nKind, nCategory, pszText, strLine);
}

bool CFileLog::FormatLine(const SYSTEMTIME& stNow, int nKind, int nCategory, const char* pszText,
                          std::string& strLine)
{
    if (pszText == nullptr || *pszText == '\0')
        return false;
    std::string strText = pszText;
    // Trailing breaks go before the inner ones are replaced, or they would end up as blanks ahead
    // of the closing quote. "a\r\nb\r\n" is first cut to "a\r\nb" and then becomes "a", two
    // blanks, "b".
    while (!strText.empty() && IsLineBreak(strText.back()))
        strText.pop_back();
    for (char& ch : strText)
        if (IsLineBreak(ch))
            ch = ' ';
    strLine = FormatLogTime(stNow);
    strLine += ' ';
    strLine += KindField(nKind);
    strLine += CategoryField(nCategory);
    strLine += "0 \"";
    strLine += strText;
    // The date comes from the same reading as the time at the start of the line, so the two agree
    // even around midnight.
    if (nCategory == LOG_CATEGORY_HEADLINE)
        strLine += " (" + FormatLogDate(stNow) + ")";
    strLine += "\"\r\n";
    return true;
}
