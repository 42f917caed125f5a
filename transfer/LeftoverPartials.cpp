/*
 * Builds the names of partial files and recognises them again later. A new name is the target, a
 * dot, an attempt id and ".vkpart"; the id joins the owner tag, the tick count and a counter. The
 * checks take a name apart by the protocol's form and accept it only if such an id is inside, so
 * the building and the parsing must change together.
 */
#include "transfer/LeftoverPartials.h"

#include "foundation/NameLength.h"
#include "transfer/AbandonedPartials.h"

#include <windows.h>

#include <cctype>
#include <cstdio>

namespace
{
// The text must be longer than the ending: a name that is just ".vkpart" does not match.
bool EndsWith(const std::string& strText, const std::string& strEnd)
{
    return strText.size() > strEnd.size() &&
           strText.compare(strText.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

// "<hex>-<hex>-<hex>" in lowercase: an attempt's id. Its first group is the tag of the program
// that made it.
bool IsAttemptId(const std::string& strId)
{
    int nGroups = 1;
    bool bDigitBefore = false;
    for (char c : strId)
    {
        // A dash counts only after a digit, so "1a--3" fails here and "1a-2-" fails at the end.
        if (c == '-' && bDigitBefore)
        {
            ++nGroups;
            bDigitBefore = false;
        }
        else if (isxdigit((unsigned char)c) && !isupper((unsigned char)c))
            bDigitBefore = true;
        else
            return false;
    }
    return nGroups == 3 && bDigitBefore;
}

// The attempt id inside a partial name of the protocol's form, or the empty text when the name
// has not that form.
std::string AttemptIdOf(HostInfo::ProtocolType nProtocol, const std::string& strName)
{
    std::string strStem;
    switch (nProtocol)
    {
    case HostInfo::PROTOCOL_FTP:
    case HostInfo::PROTOCOL_FTP_IMPLICIT_SSL:
    case HostInfo::PROTOCOL_FTP_EXPLICIT_SSL:
    case HostInfo::PROTOCOL_LOCAL:
        if (!EndsWith(strName, ".vkpart"))
            return std::string();
        // "a.txt.1a-2f-3.vkpart" leaves "a.txt.1a-2f-3", whose last dot gives the id "1a-2f-3".
        strStem = strName.substr(0, strName.size() - 7);
        break;
    case HostInfo::PROTOCOL_SFTP:
        if (strName.size() < 2 || strName[0] != '.' || !EndsWith(strName, ".part"))
            return std::string();
        // Drops the leading dot and the 5 characters of ".part": ".x.1a-2-3.part" leaves
        // "x.1a-2-3".
        strStem = strName.substr(1, strName.size() - 1 - 5);
        break;
    default: return std::string();
    }
    const size_t nDot = strStem.rfind('.');
    // A dot at position 0 means that no target name stands before the id, so the name is not taken
    // for a partial.
    if (nDot == std::string::npos || nDot == 0)
        return std::string();
    const std::string strId = strStem.substr(nDot + 1);
    return IsAttemptId(strId) ? strId : std::string();
}
}   // namespace

std::string NewPartialAttemptId()
{
    static volatile LONG s_nCounter = 0;
    char szId[40];
    // The atomic counter keeps ids apart when threads ask within the same tick. IsAttemptId wants
    // three groups, so the tag put in front must be a single lowercase hex group.
    snprintf(szId, sizeof(szId), "-%lx-%lx", (unsigned long)::GetTickCount(),
             (unsigned long)::InterlockedIncrement(&s_nCounter));
    return CAbandonedPartials::OwnerTag() + szId;
}

std::string PartialNameFor(const std::string& strTarget)
{
    return FitLastName(strTarget + "." + NewPartialAttemptId() + ".vkpart");
}

bool IsLeftoverPartialName(HostInfo::ProtocolType nProtocol, const std::string& strName)
{
    return !AttemptIdOf(nProtocol, strName).empty();
}

bool IsOwnLeftoverPartialName(HostInfo::ProtocolType nProtocol, const std::string& strName)
{
    const std::string strId = AttemptIdOf(nProtocol, strName);
    const std::string strTag = CAbandonedPartials::OwnerTag();
    // The dash after the tag matters: tag "1a" must not claim "1ab-2-3". A name without an id
    // gives empty text and fails the size test.
    return strId.size() > strTag.size() && strId.compare(0, strTag.size(), strTag) == 0 && strId[strTag.size()] == '-';
}
