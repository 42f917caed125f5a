/*
 * Implements the text operations on one std::string, m_str. Positions and counts are signed ints,
 * so the methods check or clamp them before they reach std::string, where a negative value would
 * turn into a huge unsigned one. Searches turn npos into -1. Formatting and resource loading build
 * their result in a separate buffer and assign it at the end, and GetBuffer and ReleaseBuffer must
 * be used as a pair around direct writes.
 */
#include "ui/String.h"

#include "ui/ResourceModule.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

int CString::Find(char ch, int nStart) const
{
    // nStart equal to the length is allowed: it finds no character, but an empty psz is found
    // there.
    if (nStart < 0 || nStart > GetLength())
        return -1;
    size_t n = m_str.find(ch, nStart);
    return n == std::string::npos ? -1 : (int)n;
}

int CString::Find(const char* psz, int nStart) const
{
    if (nStart < 0 || nStart > GetLength() || !psz)
        return -1;
    size_t n = m_str.find(psz, nStart);
    return n == std::string::npos ? -1 : (int)n;
}

int CString::ReverseFind(char ch) const
{
    size_t n = m_str.rfind(ch);
    return n == std::string::npos ? -1 : (int)n;
}

int CString::FindOneOf(const char* pszChars) const
{
    size_t n = m_str.find_first_of(pszChars ? pszChars : "");
    return n == std::string::npos ? -1 : (int)n;
}

CString CString::Left(int nCount) const
{
    if (nCount <= 0)
        return CString();
    // substr stops at the end of the text, so a count that is too large gives the whole text.
    return CString(m_str.substr(0, nCount));
}

CString CString::Mid(int nFirst) const
{
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const
{
    // A negative start moves to 0 without shortening nCount: Mid(-2, 3) of "abcdef" is "abc".
    if (nFirst < 0)
        nFirst = 0;
    if (nFirst >= GetLength() || nCount <= 0)
        return CString();
    return CString(m_str.substr(nFirst, nCount));
}

CString CString::Right(int nCount) const
{
    if (nCount <= 0)
        return CString();
    // Keeps the subtraction below from wrapping around when nCount exceeds the length.
    if (nCount >= GetLength())
        return *this;
    return CString(m_str.substr(m_str.size() - nCount));
}

int CString::Replace(const char* pszOld, const char* pszNew)
{
    // An empty pattern would match at every position and the loop would not end.
    if (!pszOld || !*pszOld)
        return 0;
    // The copies let either argument point into this string, which the loop changes.
    std::string strOld(pszOld), strNew(pszNew ? pszNew : "");
    int nCount = 0;
    // The search goes on behind the inserted text, so a replacement that contains the pattern is
    // not replaced again: "a" to "aa" turns "aa" into "aaaa" with a count of 2.
    for (size_t n = m_str.find(strOld); n != std::string::npos; n = m_str.find(strOld, n + strNew.size()))
    {
        m_str.replace(n, strOld.size(), strNew);
        ++nCount;
    }
    return nCount;
}

int CString::Replace(char chOld, char chNew)
{
    int nCount = 0;
    for (char& ch : m_str)
        if (ch == chOld)
        {
            ch = chNew;
            ++nCount;
        }
    return nCount;
}

int CString::Remove(char ch)
{
    size_t nBefore = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return (int)(nBefore - m_str.size());
}

int CString::Insert(int nIndex, const char* psz)
{
    if (nIndex < 0)
        nIndex = 0;
    if (nIndex > GetLength())
        nIndex = GetLength();
    m_str.insert(nIndex, psz ? psz : "");
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    if (nIndex >= 0 && nIndex < GetLength() && nCount > 0)
        m_str.erase(nIndex, nCount);
    return GetLength();
}

CString& CString::TrimLeft(const char* pszChars)
{
    size_t n = m_str.find_first_not_of(pszChars);
    // npos means that only trimmed characters were found, so everything goes; an empty text stays
    // empty.
    m_str.erase(0, n == std::string::npos ? m_str.size() : n);
    return *this;
}

CString& CString::TrimRight(const char* pszChars)
{
    size_t n = m_str.find_last_not_of(pszChars);
    // n is the last character to keep: for "ab" followed by two blanks it is 1, and the erase
    // starts at 2.
    m_str.erase(n == std::string::npos ? 0 : n + 1);
    return *this;
}

CString& CString::MakeUpper()
{
    if (!m_str.empty())
        ::CharUpperBuffA(&m_str[0], (DWORD)m_str.size());
    return *this;
}

CString& CString::MakeLower()
{
    if (!m_str.empty())
        ::CharLowerBuffA(&m_str[0], (DWORD)m_str.size());
    return *this;
}

// Measures with a first vsnprintf, then formats into a buffer of that size. m_str changes only
// afterwards, so an argument may point into this string's own text. A formatting error leaves the
// string empty.
void CString::FormatV(const char* pszFormat, va_list args)
{
    va_list copy;
    // The measuring call uses up its va_list, so it gets a copy and args stays fresh for the
    // second call.
    va_copy(copy, args);
    int nLength = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    if (nLength < 0)
    {
        m_str.clear();
        return;
    }
    std::vector<char> buffer(nLength + 1);
    std::vsnprintf(buffer.data(), buffer.size(), pszFormat, args);
    m_str.assign(buffer.data(), nLength);
}

void CString::Format(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormat(const char* pszFormat, ...)
{
    CString strMore;
    va_list args;
    va_start(args, pszFormat);
    // A formatting error leaves strMore empty, so nothing is appended.
    strMore.FormatV(pszFormat, args);
    va_end(args);
    m_str += strMore.m_str;
}

bool CString::LoadFromResource(UINT nID, HINSTANCE hModule)
{
    if (!hModule)
        hModule = GetResourceModule();
    // String tables hold counted UTF-16 texts; LoadStringA converts them in the ANSI code page.
    // A pointer request (buffer size 0) gives the length without copying, so long texts are whole.
    const WCHAR* pWide = nullptr;
    int nWide = ::LoadStringW(hModule, nID, (LPWSTR)&pWide, 0);
    // A missing string and an empty one both give length 0 and so both return false.
    if (nWide <= 0 || !pWide)
        return false;
    // The text in the resource has no terminator to rely on, so nWide is passed, and nBytes counts
    // no terminator either.
    int nBytes = ::WideCharToMultiByte(CP_ACP, 0, pWide, nWide, nullptr, 0, nullptr, nullptr);
    std::string strText(nBytes, '\0');
    ::WideCharToMultiByte(CP_ACP, 0, pWide, nWide, &strText[0], nBytes, nullptr, nullptr);
    m_str = strText;
    return true;
}

char* CString::GetBuffer(int nMinLength)
{
    // Growing fills with zeros, so ReleaseBuffer(-1) finds the end of what was written:
    // GetBuffer(260) on "abc", then "file" copied in, gives length 4.
    if (nMinLength > GetLength())
        m_str.resize(nMinLength);
    // One more for the terminator a caller may write at the end.
    m_str.reserve(m_str.size() + 1);
    return &m_str[0];
}

void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0)
        nNewLength = (int)std::strlen(m_str.c_str());
    m_str.resize(nNewLength);
}

CString LoadResourceString(UINT nID)
{
    CString str;
    str.LoadFromResource(nID);
    return str;
}
