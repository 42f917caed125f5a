/*
 * Parses a registry script into a tree of keys and values and then writes that tree to the
 * registry or removes it. CRegistryScript::Run has CParser build the whole tree first, so a syntax
 * error is found before the registry is touched. Register and Unregister then walk the same nodes
 * recursively, each level using the key opened by the level above as its parent. They treat errors
 * differently: Register stops at the first failure, while Unregister carries on, to remove as much
 * as it can, and reports the first failure at the end.
 */
#include "ui/RegistryScript.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// Data stays text until SetValue converts it. bPresent tells a key without a value from one whose
// text is empty.
struct Value
{
    bool bPresent = false;
    char nType = 's';
    std::string strData;
};

// A key, or a "val" line when bIsValue is set. For a key, value is its default value; a "val" line
// has no children and keeps the Normal flag.
struct Node
{
    enum Flag { Normal, NoRemove, ForceRemove, Delete };
    Flag flag = Normal;
    bool bIsValue = false;   // a "val" line
    std::string strName;
    Value value;
    std::vector<std::unique_ptr<Node>> children;
};

struct Root
{
    HKEY hRoot;
    std::vector<std::unique_ptr<Node>> keys;
};

// A recursive-descent parser that holds references to the script and the replacement table, so
// both must outlive it. m_bQuoted describes only the token read last, so it has to be tested
// before the next call of Next. Once m_bOk is false, Next gives no more tokens.
class CParser
{
public:
    CParser(const std::string& strText, const std::map<std::string, std::string>& replacements)
        : m_strText(strText), m_replacements(replacements) {}

    bool Parse(std::vector<Root>& roots)
    {
        std::string strToken;
        while (Next(strToken))
        {
            Root root = { RootKey(strToken), {} };
            if (!root.hRoot || !Expect("{") || !ParseBody(root.keys, false))
                return false;
            roots.push_back(std::move(root));
        }
        // Next returns false both at the end of the text and on an error; m_bOk tells the two
        // apart.
        return m_bOk;
    }

private:
    // Null for an unknown name. The comparison is case-sensitive, unlike that of the keywords
    // inside a body.
    static HKEY RootKey(const std::string& strName)
    {
        if (strName == "HKCR" || strName == "HKEY_CLASSES_ROOT")
            return HKEY_CLASSES_ROOT;
        if (strName == "HKCU" || strName == "HKEY_CURRENT_USER")
            return HKEY_CURRENT_USER;
        if (strName == "HKLM" || strName == "HKEY_LOCAL_MACHINE")
            return HKEY_LOCAL_MACHINE;
        if (strName == "HKU" || strName == "HKEY_USERS")
            return HKEY_USERS;
        return nullptr;
    }

    // Reads up to the closing brace of a body.
    bool ParseBody(std::vector<std::unique_ptr<Node>>& nodes, bool bValuesAllowed)
    {
        std::string strToken;
        while (Next(strToken))
        {
            // Quoting strips a token of its special meaning: a quoted '}' or 'Delete' is taken as
            // a key name.
            if (strToken == "}" && !m_bQuoted)
                return true;
            std::unique_ptr<Node> pNode(new Node);
            if (!m_bQuoted && EqualsNoCase(strToken, "val"))
            {
                if (!bValuesAllowed)
                    return Fail();   // a value needs a key to live in
                pNode->bIsValue = true;
                if (!Next(strToken) || !Expect("=") || !ParseValue(pNode->value))
                    return false;
                pNode->strName = strToken;
                nodes.push_back(std::move(pNode));
                continue;
            }
            if (!m_bQuoted && EqualsNoCase(strToken, "NoRemove"))
                pNode->flag = Node::NoRemove;
            else if (!m_bQuoted && EqualsNoCase(strToken, "ForceRemove"))
                pNode->flag = Node::ForceRemove;
            else if (!m_bQuoted && EqualsNoCase(strToken, "Delete"))
                pNode->flag = Node::Delete;
            if (pNode->flag != Node::Normal && !Next(strToken))
                return false;
            pNode->strName = strToken;
            if (pNode->strName.empty() || (!m_bQuoted && (strToken == "{" || strToken == "}" || strToken == "=")))
                return Fail();
            // What may follow a name is optional, so the parser reads ahead and returns to nMark
            // if the token belongs to the next entry. In "A = s 'x' B" the mark moves from after A
            // to after 'x'; B is read, is no "{", and is read again as the next name.
            size_t nMark = m_nPos;
            if (Next(strToken) && !m_bQuoted && strToken == "=")
            {
                if (!ParseValue(pNode->value))
                    return false;
                nMark = m_nPos;
                if (!Next(strToken))
                    strToken.clear();
            }
            if (!m_bQuoted && strToken == "{")
            {
                if (!ParseBody(pNode->children, true))
                    return false;
            }
            else
                m_nPos = nMark;   // not ours: the next line's token
            nodes.push_back(std::move(pNode));
        }
        return Fail();   // the body was not closed
    }

    bool ParseValue(Value& value)
    {
        std::string strType, strData;
        // The type must be one unquoted letter, in either case. The data is not checked here
        // against its type; SetValue does that when it converts it.
        if (!Next(strType) || m_bQuoted || strType.size() != 1 || !Next(strData))
            return Fail();
        value.bPresent = true;
        value.nType = (char)std::tolower((unsigned char)strType[0]);
        value.strData = strData;
        return value.nType == 's' || value.nType == 'd' || value.nType == 'b' ? true : Fail();
    }

    bool Expect(const char* pszToken)
    {
        std::string strToken;
        return (Next(strToken) && !m_bQuoted && strToken == pszToken) ? true : Fail();
    }

    bool Fail()
    {
        m_bOk = false;
        return false;
    }

    static bool EqualsNoCase(const std::string& a, const char* b)
    {
        return lstrcmpiA(a.c_str(), b) == 0;
    }

    // The next token with its replacements made; false at the end of the text.
    bool Next(std::string& strToken)
    {
        strToken.clear();
        m_bQuoted = false;
        while (m_nPos < m_strText.size() && std::isspace((unsigned char)m_strText[m_nPos]))
            ++m_nPos;
        // Refusing tokens after a failure lets the nested bodies unwind without parsing any
        // further.
        if (m_nPos >= m_strText.size() || !m_bOk)
            return false;
        char ch = m_strText[m_nPos];
        if (ch == '\'')
        {
            m_bQuoted = true;
            for (++m_nPos;; ++m_nPos)
            {
                if (m_nPos >= m_strText.size())
                    return Fail();
                if (m_strText[m_nPos] == '\'')
                {
                    // A doubled quote stands for one and does not end the text: 'it''s' gives
                    // it's.
                    if (m_nPos + 1 < m_strText.size() && m_strText[m_nPos + 1] == '\'')
                    {
                        strToken += '\'';
                        ++m_nPos;
                        continue;
                    }
                    ++m_nPos;
                    break;
                }
                strToken += m_strText[m_nPos];
            }
        }
        else if ((ch == '{' || ch == '}' || ch == '=') &&
                 (ch != '{' || m_nPos + 1 >= m_strText.size() || std::isspace((unsigned char)m_strText[m_nPos + 1])))
        {
            // "{" gets here only before a blank or at the end of the text. In "{ABC}" a letter
            // follows, so the branch below reads it as a name.
            strToken = ch;
            ++m_nPos;
            return true;
        }
        else
        {
            // A bare word; one that starts with "{" (a GUID) runs to its closing brace.
            bool bBraced = ch == '{';
            while (m_nPos < m_strText.size())
            {
                char c = m_strText[m_nPos];
                if (!bBraced && (std::isspace((unsigned char)c) || c == '{' || c == '}' || c == '='))
                    break;
                strToken += c;
                ++m_nPos;
                if (bBraced && c == '}')
                    break;
            }
        }
        // Replacing after the token has been cut means that blanks, quotes or braces in a
        // replacement cannot split it.
        return Replace(strToken);
    }

    bool Replace(std::string& strToken)
    {
        // Inserted text is not scanned again, so a percent sign within it stays. With X replaced
        // by 7, "a%%b%X%" gives "a%b7". An unknown name or a percent sign without a partner fails
        // the whole script.
        std::string strResult;
        for (size_t i = 0; i < strToken.size(); ++i)
        {
            if (strToken[i] != '%')
            {
                strResult += strToken[i];
                continue;
            }
            size_t nEnd = strToken.find('%', i + 1);
            if (nEnd == std::string::npos)
                return Fail();
            std::string strName = strToken.substr(i + 1, nEnd - i - 1);
            if (strName.empty())
                strResult += '%';
            else
            {
                auto it = m_replacements.find(strName);
                if (it == m_replacements.end())
                    return Fail();
                strResult += it->second;
            }
            i = nEnd;
        }
        strToken = strResult;
        return true;
    }

    const std::string& m_strText;
    const std::map<std::string, std::string>& m_replacements;
    size_t m_nPos = 0;
    bool m_bQuoted = false;
    bool m_bOk = true;
};

HRESULT FromWin32(LONG nError)
{
    return nError == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(nError);
}

bool IsMissing(LONG nError)
{
    return nError == ERROR_FILE_NOT_FOUND || nError == ERROR_PATH_NOT_FOUND;
}

HRESULT SetValue(HKEY hKey, const char* pszName, const Value& value)
{
    // The stored size includes the terminating null, as REG_SZ expects: "abc" takes 4 bytes.
    if (value.nType == 's')
        return FromWin32(::RegSetValueExA(hKey, pszName, 0, REG_SZ, (const BYTE*)value.strData.c_str(),
                                          (DWORD)value.strData.size() + 1));
    if (value.nType == 'd')
    {
        char* pEnd = nullptr;
        // Base 0 lets the prefix choose the radix, so 16 and 0x10 both give 16. Empty text or
        // trailing characters are refused below.
        DWORD nValue = (DWORD)std::strtoul(value.strData.c_str(), &pEnd, 0);
        if (pEnd == value.strData.c_str() || *pEnd)
            return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        return FromWin32(::RegSetValueExA(hKey, pszName, 0, REG_DWORD, (const BYTE*)&nValue, sizeof(nValue)));
    }
    std::vector<BYTE> bytes;
    if (value.strData.size() % 2)
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    // Two digits make one byte: "0aff" gives 0A FF. The type can only be 'b' here, since
    // ParseValue lets no others through.
    for (size_t i = 0; i < value.strData.size(); i += 2)
    {
        char* pEnd = nullptr;
        std::string strByte = value.strData.substr(i, 2);
        bytes.push_back((BYTE)std::strtoul(strByte.c_str(), &pEnd, 16));
        if (*pEnd)
            return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    }
    return FromWin32(::RegSetValueExA(hKey, pszName, 0, REG_BINARY, bytes.data(), (DWORD)bytes.size()));
}

// Creates each key before going into its children, with the new key as their parent. Entries
// written before a failure are not rolled back.
HRESULT Register(HKEY hParent, const std::vector<std::unique_ptr<Node>>& nodes)
{
    for (const auto& pNode : nodes)
    {
        if (pNode->bIsValue)
        {
            HRESULT hr = SetValue(hParent, pNode->strName.c_str(), pNode->value);
            if (FAILED(hr))
                return hr;
            continue;
        }
        if (pNode->flag == Node::ForceRemove || pNode->flag == Node::Delete)
        {
            // A key that was not there to delete is no error, as on a first registration.
            LONG nError = ::RegDeleteTreeA(hParent, pNode->strName.c_str());
            if (nError == ERROR_SUCCESS || IsMissing(nError))
                ::RegDeleteKeyA(hParent, pNode->strName.c_str());
            else
                return FromWin32(nError);
            if (pNode->flag == Node::Delete)
                continue;
        }
        HKEY hKey = nullptr;
        LONG nError = ::RegCreateKeyExA(hParent, pNode->strName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr);
        if (nError != ERROR_SUCCESS)
            return FromWin32(nError);
        // The null name addresses the key's default value.
        HRESULT hr = pNode->value.bPresent ? SetValue(hKey, nullptr, pNode->value) : S_OK;
        if (SUCCEEDED(hr))
            hr = Register(hKey, pNode->children);
        ::RegCloseKey(hKey);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Deletes the nodes under hParent and returns the first real failure; missing entries do not count
// as one.
HRESULT Unregister(HKEY hParent, const std::vector<std::unique_ptr<Node>>& nodes)
{
    HRESULT hrFirst = S_OK;
    for (const auto& pNode : nodes)
    {
        LONG nError = ERROR_SUCCESS;
        if (pNode->bIsValue)
            nError = ::RegDeleteValueA(hParent, pNode->strName.c_str());
        else if (pNode->flag == Node::NoRemove)
        {
            HKEY hKey = nullptr;
            // A NoRemove key is opened, never created, so a missing one just means there is
            // nothing to take back. Its own default value is left alone.
            nError = ::RegOpenKeyExA(hParent, pNode->strName.c_str(), 0, KEY_ALL_ACCESS, &hKey);
            if (nError == ERROR_SUCCESS)
            {
                HRESULT hr = Unregister(hKey, pNode->children);
                ::RegCloseKey(hKey);
                if (FAILED(hr) && SUCCEEDED(hrFirst))
                    hrFirst = hr;
            }
        }
        else
        {
            // The whole subtree goes, including entries that the script does not list, so the
            // children need no visit.
            nError = ::RegDeleteTreeA(hParent, pNode->strName.c_str());
            if (nError == ERROR_SUCCESS)
                nError = ::RegDeleteKeyA(hParent, pNode->strName.c_str());
        }
        if (nError != ERROR_SUCCESS && !IsMissing(nError) && SUCCEEDED(hrFirst))
            hrFirst = FromWin32(nError);
    }
    return hrFirst;
}
}

HRESULT CRegistryScript::Run(const std::string& strScript, bool bRegister, const std::map<std::string, std::string>& replacements)
{
    // The tree is complete before the first registry call.
    std::vector<Root> roots;
    CParser parser(strScript, replacements);
    if (!parser.Parse(roots))
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    HRESULT hrFirst = S_OK;
    for (const Root& root : roots)
    {
        HRESULT hr = bRegister ? Register(root.hRoot, root.keys) : Unregister(root.hRoot, root.keys);
        if (FAILED(hr))
        {
            // A failed registration ends at once; unregistration goes on to the remaining roots.
            if (bRegister)
                return hr;
            if (SUCCEEDED(hrFirst))
                hrFirst = hr;
        }
    }
    return hrFirst;
}
