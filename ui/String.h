#pragma once
// CString: the text type of the windows and dialogs. A std::string underneath (str() gives it),
// with the members the GUI code calls. Positions and lengths are in bytes of the ANSI code page.

#include <windows.h>

#include <cstdarg>
#include <string>

class CString
{
public:
    CString() {}
    CString(const char* psz) : m_str(psz ? psz : "") {}
    CString(const char* psz, int nLength) : m_str(psz ? std::string(psz, nLength) : std::string()) {}
    CString(const std::string& str) : m_str(str) {}
    CString(char ch, int nRepeat) : m_str(nRepeat > 0 ? nRepeat : 0, ch) {}

    int GetLength() const { return (int)m_str.size(); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    char GetAt(int nIndex) const { return m_str[nIndex]; }
    void SetAt(int nIndex, char ch) { m_str[nIndex] = ch; }
    char operator[](int nIndex) const { return m_str[nIndex]; }

    operator const char*() const { return m_str.c_str(); }
    const char* GetString() const { return m_str.c_str(); }
    std::string& str() { return m_str; }
    const std::string& str() const { return m_str; }

    CString& operator=(const char* psz) { m_str = psz ? psz : ""; return *this; }
    CString& operator=(const std::string& str) { m_str = str; return *this; }
    CString& operator+=(const CString& other) { m_str += other.m_str; return *this; }
    CString& operator+=(const char* psz) { if (psz) m_str += psz; return *this; }
    CString& operator+=(char ch) { m_str += ch; return *this; }

    int Compare(const char* psz) const { return m_str.compare(psz ? psz : ""); }
    // Case-insensitive in the system's ANSI code page, as lstrcmpi compares.
    int CompareNoCase(const char* psz) const { return ::lstrcmpiA(m_str.c_str(), psz ? psz : ""); }

    // -1 when not found.
    int Find(char ch, int nStart = 0) const;
    int Find(const char* psz, int nStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* pszChars) const;

    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;

    // The number of replacements made.
    int Replace(const char* pszOld, const char* pszNew);
    int Replace(char chOld, char chNew);
    int Remove(char ch);
    int Insert(int nIndex, const char* psz);
    int Delete(int nIndex, int nCount = 1);

    CString& TrimLeft(const char* pszChars = " \t\r\n");
    CString& TrimRight(const char* pszChars = " \t\r\n");
    CString& Trim(const char* pszChars = " \t\r\n") { return TrimRight(pszChars).TrimLeft(pszChars); }
    // Case changes follow the system's ANSI code page (CharUpperBuff), not the C locale.
    CString& MakeUpper();
    CString& MakeLower();

    void Format(const char* pszFormat, ...);
    void FormatV(const char* pszFormat, va_list args);
    void AppendFormat(const char* pszFormat, ...);

    // String nID of the resource module; false (text unchanged) when there is none.
    bool LoadFromResource(UINT nID, HINSTANCE hModule = nullptr);

    // A writable buffer of at least nMinLength characters plus the terminator; ReleaseBuffer
    // takes the length back (up to the first zero when nNewLength is -1).
    char* GetBuffer(int nMinLength = 0);
    void ReleaseBuffer(int nNewLength = -1);

private:
    std::string m_str;
};

inline CString operator+(const CString& a, const CString& b) { CString s(a); s += b; return s; }
inline CString operator+(const CString& a, const char* b) { CString s(a); s += b; return s; }
inline CString operator+(const char* a, const CString& b) { CString s(a); s += b; return s; }
inline CString operator+(const CString& a, char b) { CString s(a); s += b; return s; }
inline bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
inline bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, const char* b) { return !(a == b); }
inline bool operator<(const CString& a, const CString& b) { return a.str() < b.str(); }

// String nID of the resource module, or the empty text.
CString LoadResourceString(UINT nID);
