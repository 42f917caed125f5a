/*
 * Turns a list of trustees and access rights into a SECURITY_ATTRIBUTES structure for Windows
 * creation calls. AddEntry collects the entries, each with its own identifier; Build then merges
 * them into an access list, hangs that list on the descriptor and publishes the descriptor in the
 * attributes. Build therefore comes after the last AddEntry. The structures refer to each other by
 * pointer, so they stay together in one object that can't be copied.
 */
#include "foundation/SecurityAttributes.h"

#include "foundation/AutoHandle.h"

#include <vector>

namespace
{

// nSubAuthorities says how many slots of subAuthorities count; a 0 in the second slot is mere
// filler when it is 1.
struct WellKnownSidForm
{
    SID_IDENTIFIER_AUTHORITY authority;
    BYTE nSubAuthorities;
    DWORD subAuthorities[2];
};

// Indexed by the WellKnownTrustee code, so the order must match the values 0 to 8. Code 6 picks
// the row for S-1-5-32-544.
const WellKnownSidForm g_wellKnownSids[] = {
    {SECURITY_NULL_SID_AUTHORITY, 1, {SECURITY_NULL_RID, 0}},
    {SECURITY_WORLD_SID_AUTHORITY, 1, {SECURITY_WORLD_RID, 0}},
    {SECURITY_CREATOR_SID_AUTHORITY, 1, {SECURITY_CREATOR_OWNER_RID, 0}},
    {SECURITY_CREATOR_SID_AUTHORITY, 1, {SECURITY_CREATOR_GROUP_RID, 0}},
    {SECURITY_NT_AUTHORITY, 1, {SECURITY_INTERACTIVE_RID, 0}},
    {SECURITY_NT_AUTHORITY, 2, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}},
    {SECURITY_NT_AUTHORITY, 2, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}},
    {SECURITY_NT_AUTHORITY, 2, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_GUESTS}},
    {SECURITY_NT_AUTHORITY, 2, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_POWER_USERS}},
};

PSID AllocateSid(SID_IDENTIFIER_AUTHORITY authority, BYTE nCount, const DWORD* pSubAuthorities)
{
    // The system call takes eight separate sub-authorities whatever the count, so the unused ones
    // are passed as zeros.
    DWORD sub[8] = {};
    for (BYTE i = 0; i < nCount && i < 8; ++i)
        sub[i] = pSubAuthorities[i];
    PSID pSid = nullptr;
    if (!::AllocateAndInitializeSid(&authority, nCount, sub[0], sub[1], sub[2], sub[3], sub[4], sub[5],
                                    sub[6], sub[7], &pSid))
        return nullptr;
    return pSid;
}

// The token's user identifier, rebuilt with AllocateAndInitializeSid so that every entry owns
// its identifier the same way and frees it with FreeSid.
PSID AllocateProcessUserSid()
{
    HANDLE hOpened = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &hOpened))
        return nullptr;
    CAutoHandle hToken(hOpened);
    // The first GetTokenInformation call has no buffer and only reports the needed size; if that
    // stays 0, the second call is skipped.
    DWORD nSize = 0;
    ::GetTokenInformation(hToken, TokenUser, nullptr, 0, &nSize);
    std::vector<BYTE> info(nSize > 0 ? nSize : 1);
    BOOL bOk = nSize > 0 && ::GetTokenInformation(hToken, TokenUser, info.data(), nSize, &nSize);
    if (!bOk)
        return nullptr;

    // Points into the info buffer, which ends with this function, so the identifier has to be
    // rebuilt rather than returned.
    PSID pUser = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
    if (!::IsValidSid(pUser))
        return nullptr;
    BYTE nCount = *::GetSidSubAuthorityCount(pUser);
    // AllocateAndInitializeSid takes at most eight sub-authorities; a longer identifier is
    // refused, not cut, as a cut one would name another account.
    if (nCount > 8)
        return nullptr;
    DWORD sub[8] = {};
    for (BYTE i = 0; i < nCount; ++i)
        sub[i] = *::GetSidSubAuthority(pUser, i);
    return AllocateSid(*::GetSidIdentifierAuthority(pUser), nCount, sub);
}

} // namespace

CWellKnownSid::CWellKnownSid(int nTrustee, TRUSTEE_TYPE eTrusteeType, DWORD dwAccessRights, DWORD dwInheritance)
{
    // An unknown code, or an identifier that can't be allocated, leaves m_pSid null; the
    // constructor reports nothing and Build checks for it.
    if (nTrustee == WK_PROCESS_USER)
        m_pSid = AllocateProcessUserSid();
    else if (nTrustee >= 0 && nTrustee < (int)(sizeof(g_wellKnownSids) / sizeof(g_wellKnownSids[0])))
    {
        const WellKnownSidForm& form = g_wellKnownSids[nTrustee];
        m_pSid = AllocateSid(form.authority, form.nSubAuthorities, form.subAuthorities);
    }

    m_access.grfAccessPermissions = dwAccessRights;
    // SET_ACCESS replaces the rights a trustee already has in the list instead of adding to them.
    m_access.grfAccessMode = SET_ACCESS;
    m_access.grfInheritance = dwInheritance;
    m_access.Trustee.pMultipleTrustee = nullptr;
    m_access.Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    m_access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    m_access.Trustee.TrusteeType = eTrusteeType;
    // With TRUSTEE_IS_SID this field carries the identifier's address, not a name, so the record
    // is usable only while this object lives.
    m_access.Trustee.ptstrName = static_cast<LPSTR>(m_pSid);
}

CWellKnownSid::~CWellKnownSid()
{
    if (m_pSid != nullptr)
        ::FreeSid(m_pSid);
}

CAcl::~CAcl()
{
    if (m_pAcl != nullptr)
        ::LocalFree(m_pAcl);
}

DWORD CAcl::SetEntries(ULONG nCount, EXPLICIT_ACCESS_A* pEntries)
{
    PACL pNew = nullptr;
    // Windows allocates a new list from the old one and the entries. The old list is freed only
    // after success, so a failure leaves it in force; at first m_pAcl is null and the list starts
    // from nothing.
    DWORD nError = ::SetEntriesInAclA(nCount, pEntries, m_pAcl, &pNew);
    if (nError != ERROR_SUCCESS)
        return nError;
    if (m_pAcl != nullptr)
        ::LocalFree(m_pAcl);
    m_pAcl = pNew;
    return ERROR_SUCCESS;
}

CSecurityDescriptor::CSecurityDescriptor()
{
    ::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION);
}

bool CSecurityDescriptor::SetDacl(PACL pAcl)
{
    // The descriptor keeps the pointer, not a copy, so the list must outlive it. TRUE marks the
    // list as present; a null pAcl would then mean access for everyone.
    return ::SetSecurityDescriptorDacl(&m_descriptor, TRUE, pAcl, FALSE) != FALSE;
}

CSecurityAttributes::CSecurityAttributes()
{
    m_attributes.nLength = sizeof(m_attributes);
    m_attributes.lpSecurityDescriptor = nullptr;
    // Child processes (pre- and post-commands, the registry editor) must not inherit the
    // objects made with these attributes.
    m_attributes.bInheritHandle = FALSE;
}

void CSecurityAttributes::AddEntry(int nTrustee, TRUSTEE_TYPE eTrusteeType, DWORD dwAccessRights, DWORD dwInheritance)
{
    // Held by pointer because an entry can't be copied or moved when the vector grows.
    m_entries.push_back(std::make_unique<CWellKnownSid>(nTrustee, eTrusteeType, dwAccessRights, dwInheritance));
}

bool CSecurityAttributes::Build()
{
    // Withdrawn first, since a repeated Build frees the old list while the descriptor still points
    // at it. It is set again only after every step has succeeded.
    m_attributes.lpSecurityDescriptor = nullptr;
    m_explicitAccess.clear();
    for (const std::unique_ptr<CWellKnownSid>& pEntry : m_entries)
    {
        if (pEntry->GetSid() == nullptr)
            return false;
        // SetEntries needs the records in one contiguous array. The copies still point at
        // identifiers owned by m_entries.
        m_explicitAccess.push_back(pEntry->GetExplicitAccess());
    }
    if (m_acl.SetEntries((ULONG)m_explicitAccess.size(), m_explicitAccess.data()) != ERROR_SUCCESS)
        return false;
    if (!m_descriptor.SetDacl(m_acl.Get()))
        return false;
    m_attributes.lpSecurityDescriptor = m_descriptor.Get();
    return true;
}

bool BuildProcessUserAttributes(CSecurityAttributes& attributes, DWORD dwAccessRights)
{
    // Entries added earlier would stay in the list, so the account is alone in it only if the
    // caller passes a fresh object.
    attributes.AddEntry(WK_PROCESS_USER, TRUSTEE_IS_USER, dwAccessRights, ACE_INHERIT_CONTAINERS_AND_OBJECTS);
    return attributes.Build();
}
