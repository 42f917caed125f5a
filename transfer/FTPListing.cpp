#include "transfer/FTPListing.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

// Texts that the line formats store are at most this long; a longer token is no field of a
// real listing, and such a line is not taken apart by that format.
const size_t MaxToken = 255;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits into an unsigned 64-bit value; false on overflow.
bool AddDigit(uint64_t& nValue, char c)
{
    uint64_t nDigit = (uint64_t)(c - '0');
    if (nValue > (UINT64_MAX - nDigit) / 10)
        return false;
    nValue = nValue * 10 + nDigit;
    return true;
}

// One converted field of a line format.
struct Field
{
    std::string strText;
    int64_t nValue = 0;
    size_t nStart = 0;   // where its characters begin in the line
};

// Matches the directives %s, %d, %I64u (each optionally suppressed with *), %n, white space
// and literal characters the way the C library's scanner does, but with bounded texts and
// checked numbers. Returns the number of stored fields; *pEnd receives what %n stored.
int ScanLine(const std::string& line, const char* szFormat, std::vector<Field>& fields, size_t* pEnd)
{
    fields.clear();
    size_t nPos = 0;
    const char* f = szFormat;
    while (*f != '\0')
    {
        if (IsSpace(*f))
        {
            while (nPos < line.size() && IsSpace(line[nPos])) ++nPos;
            ++f;
            continue;
        }
        if (*f != '%')
        {
            if (nPos >= line.size() || line[nPos] != *f)
                break;
            ++nPos;
            ++f;
            continue;
        }
        ++f;
        bool bStore = true;
        if (*f == '*') { bStore = false; ++f; }
        if (*f == 'n')
        {
            *pEnd = nPos;
            ++f;
            continue;
        }
        while (nPos < line.size() && IsSpace(line[nPos])) ++nPos;
        if (nPos >= line.size())
            break;
        Field field;
        field.nStart = nPos;
        if (*f == 's')
        {
            size_t nEnd = nPos;
            while (nEnd < line.size() && !IsSpace(line[nEnd])) ++nEnd;
            if (bStore && nEnd - nPos > MaxToken)
                break;
            field.strText = line.substr(nPos, nEnd - nPos);
            nPos = nEnd;
            ++f;
        }
        else if (*f == 'd' || *f == 'I')
        {
            bool bSigned = *f == 'd';
            f += bSigned ? 1 : 4;   // "d" or "I64u"
            bool bNegative = false;
            if (line[nPos] == '+' || (bSigned && line[nPos] == '-'))
                bNegative = line[nPos++] == '-';
            uint64_t nValue = 0;
            size_t nDigits = 0;
            bool bFits = true;
            while (nPos < line.size() && IsDigit(line[nPos]))
            {
                bFits = bFits && AddDigit(nValue, line[nPos]);
                ++nPos;
                ++nDigits;
            }
            if (nDigits == 0 || !bFits || (bSigned && nValue > 0x7FFFFFFF))
                break;
            field.nValue = bNegative ? -(int64_t)nValue : (int64_t)nValue;
            // A size beyond the signed range is no real file; keep it unsigned in nValue's bits.
        }
        else
            break;
        if (bStore)
            fields.push_back(field);
    }
    return (int)fields.size();
}

// Roles of the stored fields: P permissions, O owner, S size, M month, D day, H hour,
// N minute, Y year, G group glued to a size at its ninth character, K group glued to size
// digits at its end.
struct LineFormat { const char* szFormat; const char* szRoles; };

const LineFormat s_unixFormats[] = {
    {"%s %*d %s %*s %I64u %s %d %d:%d%n", "POSMDHN"},
    {"%s %*d %s %*s %I64u %d %s %d:%d%n", "POSDMHN"},
    {"%s %*s %s %I64u %s %d %d:%d%n", "POSMDHN"},
    {"%s %*s %s %I64u %d %s %d:%d%n", "POSDMHN"},
    {"%s %s %I64u %d %s %d:%d%n", "POSDMHN"},
    {"%s %s %I64u %s %d %d:%d%n", "POSMDHN"},
    {"%s %*s %s %*d %I64u %s %d %d:%d%n", "POSMDHN"},
    {"%s %*d %s %*s %*s %*s %I64u %s %d %d:%d%n", "POSMDHN"},
    {"%s %*d %s %*s %I64u %s %d %d%n", "POSMDY"},
    {"%s %s %*s %I64u %s %d %d%n", "POSMDY"},
    {"%s %*d %s %*s %I64u %d %s %d%n", "POSDMY"},
    {"%s %s %*s %I64u %d %s %d%n", "POSDMY"},
    {"%s %s %I64u %d %s %d%n", "POSDMY"},
    {"%s %s %I64u %s %d %d%n", "POSMDY"},
    {"%s %*d %s %*s %*s %*s %I64u %s %d %d%n", "POSMDY"},
    {"%s %*d %s %s %d %d:%d%n", "PGMDHN"},
    {"%s %*d %*s %s %s %d %d:%d%n", "PKMDHN"},
};

bool StartsWithNoCase(const char* szText, const char* szPrefix)
{
    for (; *szPrefix != '\0'; ++szText, ++szPrefix)
        if (std::tolower((unsigned char)*szText) != std::tolower((unsigned char)*szPrefix))
            return false;
    return true;
}

// 1 to 12, 0 for a name in no table, -1 for a name that cannot be a month.
int MonthFromName(const std::string& strName)
{
    static const char s_english[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    static const char s_french3[] = "JanFevFevAvrMaiMaiMaiMaiMaiOctNovDec";
    static const char s_french4[] = "MarsJuinJuilAoutSept";
    static const int s_french4Months[] = {3, 6, 7, 8, 9};
    if (strName.size() == 3)
    {
        for (const char* szTable : {s_english, s_french3})
            for (int i = 0; i < 12; ++i)
                if (strncasecmp(szTable + 3 * i, strName.c_str(), 3) == 0)
                    return i + 1;
        return 0;
    }
    if (strName.size() == 4)
    {
        for (int i = 0; i < 5; ++i)
            if (strncasecmp(s_french4 + 4 * i, strName.c_str(), 4) == 0)
                return s_french4Months[i];
        return 0;
    }
    return -1;
}

// Size glued to the group text: at its ninth character (G) or its trailing digits (K).
bool GluedSize(char cRole, const std::string& strText, uint64_t& nSize)
{
    nSize = 0;
    size_t nFrom;
    if (cRole == 'G')
    {
        if (strText.size() != 17)
            return false;
        nFrom = 8;
    }
    else
    {
        nFrom = strText.size();
        while (nFrom > 1 && IsDigit(strText[nFrom - 1])) --nFrom;
    }
    for (size_t i = nFrom; i < strText.size() && IsDigit(strText[i]); ++i)
        if (!AddDigit(nSize, strText[i]))
            return false;
    return nSize != 0;
}

FILETIME ToFileTime(int nYear, int nMonth, int nDay, int nHour, int nMinute)
{
    FILETIME ft = {0, 0};
    SYSTEMTIME st = {};
    st.wYear = (WORD)nYear;
    st.wMonth = (WORD)nMonth;
    st.wDay = (WORD)nDay;
    st.wHour = (WORD)nHour;
    st.wMinute = (WORD)nMinute;
    // Out-of-range values (month 0, hour 24, 31 February) fail here: the zero date stays.
    if (nYear < 0 || nYear > 30827 || !::SystemTimeToFileTime(&st, &ft))
        ft.dwLowDateTime = ft.dwHighDateTime = 0;
    return ft;
}

struct ParsedLine
{
    std::string strName;
    int32_t nType = 0;
    uint64_t nSize = 0;
    FILETIME ft = {0, 0};
};

// The rest of the Unix rules, once a format matched all its fields.
bool ParseUnixFields(const std::string& line, const char* szRoles, const std::vector<Field>& fields,
                     size_t nEnd, const SYSTEMTIME& stNow, ParsedLine& out)
{
    const size_t nNeeded = fields.size();

    std::string strMonth;
    int nDay = 0, nHour = 0, nMinute = 0, nYear = stNow.wYear;
    bool bTimeOfDay = true;
    size_t nYearStart = 0;
    for (size_t i = 0; i < nNeeded; ++i)
    {
        const Field& field = fields[i];
        switch (szRoles[i])
        {
        case 'S': out.nSize = (uint64_t)field.nValue; break;
        case 'G':
        case 'K':
            if (!GluedSize(szRoles[i], field.strText, out.nSize))
                return false;
            break;
        case 'M': strMonth = field.strText; break;
        case 'D': nDay = (int)field.nValue; break;
        case 'H': nHour = (int)field.nValue; break;
        case 'N': nMinute = (int)field.nValue; break;
        case 'Y': nYear = (int)field.nValue; bTimeOfDay = false; nYearStart = field.nStart; break;
        }
    }

    size_t nNameBlanks = 1;
    if (!bTimeOfDay && nYearStart >= 2 && IsSpace(line[nYearStart - 1]) && !IsSpace(line[nYearStart - 2]))
        nNameBlanks = 2;   // "Mar 3 2004  name": the year is followed by two blanks
    if (bTimeOfDay && nEnd < line.size() && !IsSpace(line[nEnd]))
    {
        if (StartsWithNoCase(line.c_str() + nEnd, "pm "))
            nHour += 12;
        else if (!StartsWithNoCase(line.c_str() + nEnd, "am "))
            return false;
        nEnd += 2;
    }
    else if (bTimeOfDay && nEnd >= line.size())
        return false;

    int nMonth = 1;
    if (strcasecmp(strMonth.c_str(), "???") == 0)
    {
        nDay = 1;
        nHour = nMinute = 0;
        nYear = stNow.wYear;
    }
    else
    {
        if (nHour < 0 || nHour > 24 || nMinute < 0 || nMinute > 59 || nDay < 1 || nDay > 31 || nYear < 0)
            return false;
        nMonth = MonthFromName(strMonth);
        if (nMonth < 0)
            return false;
        if (bTimeOfDay && nMonth > stNow.wMonth)
            --nYear;
    }

    switch (line[0])
    {
    case '-': out.nType = CFTPListing::TypeFile; break;
    case 'd': out.nType = CFTPListing::TypeFolder; break;
    case 'l': out.nType = CFTPListing::TypeLink; break;
    default: return false;
    }

    for (size_t i = 0; i < nNameBlanks && nEnd < line.size() && line[nEnd] == ' '; ++i)
        ++nEnd;
    out.strName = line.substr(std::min(nEnd, line.size()));
    if (out.nType == CFTPListing::TypeLink)
    {
        size_t nArrow = out.strName.find(" -> ");
        if (nArrow == std::string::npos)
            return false;
        out.strName.erase(nArrow);
    }
    out.ft = ToFileTime(nYear, nMonth, nDay, nHour, nMinute);
    return true;
}

bool ParseUnixLine(std::string line, const SYSTEMTIME& stNow, ParsedLine& out)
{
    if (line.compare(0, 5, "total") == 0)
        return false;
    for (size_t nAt = line.find(" * "); nAt != std::string::npos; nAt = line.find(" * ", nAt))
        line.replace(nAt, 3, "   ");
    for (const LineFormat& format : s_unixFormats)
    {
        std::vector<Field> fields;
        size_t nEnd = 0;
        if ((size_t)ScanLine(line, format.szFormat, fields, &nEnd) == strlen(format.szRoles))
            return ParseUnixFields(line, format.szRoles, fields, nEnd, stNow, out);
    }
    return false;
}

// Exactly two characters of the given set from nPos on.
bool TakeTwo(const std::string& text, size_t& nPos, const char* szSet, int& nValue)
{
    size_t nEnd = nPos;
    while (nEnd < text.size() && strchr(szSet, text[nEnd]) != nullptr && text[nEnd] != '\0') ++nEnd;
    if (nEnd - nPos != 2)
        return false;
    nValue = IsDigit(text[nPos]) ? (text[nPos] - '0') * 10 + (text[nPos + 1] - '0') : 0;
    nPos = nEnd;
    return true;
}

bool ParseDosLine(const std::string& line, ParsedLine& out)
{
    if (line.empty())
        return false;
    size_t nStart[3], nEnd[3], nPos = 0;
    for (int i = 0; i < 3; ++i)
    {
        while (nPos < line.size() && IsBlank(line[nPos])) ++nPos;
        if (nPos >= line.size())
            return false;
        nStart[i] = nPos;
        while (nPos < line.size() && !IsBlank(line[nPos])) ++nPos;
        nEnd[i] = nPos;
    }
    std::string strSize = line.substr(nStart[2], nEnd[2] - nStart[2]);
    out.nSize = 0;
    if (strcasecmp(strSize.c_str(), "<DIR>") == 0)
        out.nType = CFTPListing::TypeFolder;
    else
    {
        for (char c : strSize)
            if (!IsDigit(c) || !AddDigit(out.nSize, c))
                return false;
        out.nType = CFTPListing::TypeFile;
    }
    out.strName = nEnd[2] < line.size() ? line.substr(nEnd[2] + 1) : std::string();
    // Windows servers pad "<DIR>" to the name column with ten blanks in all; blanks beyond
    // those begin the name. Other padding is read as the separator alone.
    if (out.nType == CFTPListing::TypeFolder)
    {
        const size_t nPadding = line.compare(nEnd[2], 10, std::string(10, ' ')) == 0 ? 10 : 0;
        if (nPadding > 0)
            out.strName = line.substr(nEnd[2] + nPadding);
        else
            out.strName.erase(0, std::min(out.strName.size(), out.strName.find_first_not_of(" \t")));
    }

    const std::string stamp = line.substr(nStart[0], nEnd[0] - nStart[0]) + " " +
                              line.substr(nStart[1], nEnd[1] - nStart[1]);
    if (stamp.size() > 20)
        return false;
    const char* szDigits = "0123456789";
    int nMonth, nDay, nYear, nHour, nMinute, nUnused;
    size_t p = 0;
    if (!TakeTwo(stamp, p, szDigits, nMonth) || stamp[p++] != '-' ||
        !TakeTwo(stamp, p, szDigits, nDay) || stamp[p++] != '-' ||
        !TakeTwo(stamp, p, szDigits, nYear))
        return false;
    while (p < stamp.size() && IsSpace(stamp[p])) ++p;
    if (!TakeTwo(stamp, p, szDigits, nHour) || p >= stamp.size() || stamp[p++] != ':' ||
        !TakeTwo(stamp, p, szDigits, nMinute))
        return false;
    size_t nMarker = p;
    if (!TakeTwo(stamp, p, "APM", nUnused))
        return false;
    if (nMonth > 12)
        nMonth = 0;
    if (stamp.compare(nMarker, 2, "PM") == 0 && nHour < 12)
        nHour += 12;
    else if (stamp.compare(nMarker, 2, "AM") == 0 && nHour == 12)
        nHour = 0;
    nYear += nYear >= 50 ? 1900 : 2000;
    out.ft = ToFileTime(nYear, nMonth, nDay, nHour, nMinute);
    return true;
}

// A name that could step out of the listed folder or break a path is no entry to offer.
bool IsUsableName(const std::string& strName)
{
    return strName.find_first_not_of(' ') != std::string::npos && strName != "." && strName != ".." &&
           strName.find_first_of("/\\\r\n") == std::string::npos;
}

// A symbolic link, a junction or a mount point: its tag names another place. Only the system's
// own tags that keep data elsewhere (a file in the cloud, a deduplicated file) make an entry like
// any other; wine reports a Linux link to a folder with the reparse attribute and no valid tag.
bool IsLinkEntry(const WIN32_FIND_DATAA& data)
{
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return false;
    return !IsReparseTagMicrosoft(data.dwReserved0) || IsReparseTagNameSurrogate(data.dwReserved0);
}

void SetDateTime(const FILETIME& ft, CFTPListing::Date& date, CFTPListing::Time& time)
{
    SYSTEMTIME st;
    if (!::FileTimeToSystemTime(&ft, &st))
        return;
    date.nYear = st.wYear;
    date.nMonth = (uint8_t)st.wMonth;
    date.nDay = (uint8_t)st.wDay;
    time.nHour = (uint8_t)st.wHour;
    time.nMinute = (uint8_t)st.wMinute;
    time.nSecond = (uint8_t)st.wSecond;
}

} // namespace

bool ParseListLine(const char* szLine, const SYSTEMTIME& stNow, std::string& strName, int32_t& nType,
                   uint64_t& nSize, CFTPListing::Date& date, CFTPListing::Time& time)
{
    if (szLine == nullptr)
        return false;
    // The line end goes before the trailing slashes some servers put after folder names.
    std::string line = szLine;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    ParsedLine parsed;
    if (!ParseUnixLine(line, stNow, parsed))
    {
        parsed = ParsedLine();
        if (!ParseDosLine(line, parsed))
            return false;
    }
    while (!parsed.strName.empty() && parsed.strName.back() == '/')
        parsed.strName.pop_back();
    if (!IsUsableName(parsed.strName))
        return false;
    strName = parsed.strName;
    nType = parsed.nType;
    nSize = parsed.nSize;
    SetDateTime(parsed.ft, date, time);
    return true;
}

bool ParseListLine(const char* szLine, std::string& strName, int32_t& nType, uint64_t& nSize,
                   CFTPListing::Date& date, CFTPListing::Time& time)
{
    SYSTEMTIME stNow;
    ::GetLocalTime(&stNow);
    return ParseListLine(szLine, stNow, strName, nType, nSize, date, time);
}

CFTPListing::FileInfo::FileInfo() : nType(0), nSize(0), date{1601, 1, 1}, time{0, 0, 0, 0} {}

CFTPListing::FileInfo::FileInfo(const WIN32_FIND_DATAA& data) : FileInfo()
{
    strName = data.cFileName;
    nType = IsLinkEntry(data) ? TypeLink : (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TypeFolder : TypeFile;
    nSize = ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    FILETIME ftLocal;
    if (::FileTimeToLocalFileTime(&data.ftLastWriteTime, &ftLocal))
        SetDateTime(ftLocal, date, time);
}

CFTPListing::~CFTPListing()
{
    lstFiles.clear();
    lstFolders.clear();
}

ErrorID CFTPListing::Parse(const CBuffer& reply)
{
    return Parse(reply.GetData(), reply.GetLength());
}

ErrorID CFTPListing::Parse(const char* pText, size_t nLength)
{
    if (pText == nullptr || nLength == 0)
        return ERR_OK;
    lstFiles.clear();
    lstFolders.clear();
    SYSTEMTIME stNow;
    ::GetLocalTime(&stNow);
    size_t nStart = 0;
    // Text after the last line feed is an incomplete line and is left out.
    for (const char* pEnd; (pEnd = (const char*)memchr(pText + nStart, '\n', nLength - nStart)) != nullptr;)
    {
        size_t nEnd = (size_t)(pEnd - pText);
        // No name holds a NUL: a line with one would be read as a shorter name, which may be
        // another entry's.
        bool bHasNul = memchr(pText + nStart, '\0', nEnd - nStart) != nullptr;
        std::string line(pText + nStart, nEnd - nStart);
        nStart = nEnd + 1;
        if (bHasNul)
            continue;
        FileInfo info;
        if (!ParseListLine(line.c_str(), stNow, info.strName, info.nType, info.nSize, info.date, info.time))
            continue;
        (info.nType == TypeFile ? lstFiles : lstFolders).push_back(info);
        if (nStart >= nLength)
            break;
    }
    return ERR_OK;
}

void CFTPListing::Sort(bool bAscending)
{
    auto byName = [bAscending](const FileInfo& a, const FileInfo& b) {
        return bAscending ? a.strName < b.strName : b.strName < a.strName;
    };
    lstFiles.sort(byName);
    lstFolders.sort(byName);
}
