#pragma once
// Security attributes for named kernel objects: a short list of access entries turned into a
// discretionary access list inside a fresh security descriptor.

#include <windows.h>
#include <aclapi.h>

#include <memory>
#include <vector>

// Trustees an entry can name: the well-known groups by their code, or the process's own user.
enum WellKnownTrustee
{
    WK_NULL = 0,          // S-1-0-0
    WK_EVERYONE = 1,      // S-1-1-0
    WK_CREATOR_OWNER = 2, // S-1-3-0
    WK_CREATOR_GROUP = 3, // S-1-3-1
    WK_INTERACTIVE = 4,   // S-1-5-4
    WK_USERS = 5,         // S-1-5-32-545
    WK_ADMINISTRATORS = 6,// S-1-5-32-544
    WK_GUESTS = 7,        // S-1-5-32-546
    WK_POWER_USERS = 8,   // S-1-5-32-547
    WK_PROCESS_USER = 100 // the account that runs this process
};

// Inheritance of the channel's entries: to sub-containers and objects.
const DWORD ACE_INHERIT_CONTAINERS_AND_OBJECTS = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

// One access entry; owns the trustee's identifier.
class CWellKnownSid
{
public:
    CWellKnownSid(int nTrustee, TRUSTEE_TYPE eTrusteeType, DWORD dwAccessRights, DWORD dwInheritance);
    ~CWellKnownSid();
    CWellKnownSid(const CWellKnownSid&) = delete;
    CWellKnownSid& operator=(const CWellKnownSid&) = delete;

    PSID GetSid() const { return m_pSid; }
    // The explicit-access record of this entry; its trustee points at the identifier held here.
    const EXPLICIT_ACCESS_A& GetExplicitAccess() const { return m_access; }

private:
    PSID m_pSid = nullptr;
    EXPLICIT_ACCESS_A m_access = {};
};

// Owner of an access list made by SetEntriesInAclA.
class CAcl
{
public:
    CAcl() = default;
    ~CAcl();
    CAcl(const CAcl&) = delete;
    CAcl& operator=(const CAcl&) = delete;

    // Merges the entries into the list held so far; a Windows error number, 0 on success.
    DWORD SetEntries(ULONG nCount, EXPLICIT_ACCESS_A* pEntries);
    PACL Get() const { return m_pAcl; }

private:
    PACL m_pAcl = nullptr;
};

// Owner of one absolute security descriptor.
class CSecurityDescriptor
{
public:
    CSecurityDescriptor();
    CSecurityDescriptor(const CSecurityDescriptor&) = delete;
    CSecurityDescriptor& operator=(const CSecurityDescriptor&) = delete;

    bool SetDacl(PACL pAcl);
    PSECURITY_DESCRIPTOR Get() { return &m_descriptor; }

private:
    SECURITY_DESCRIPTOR m_descriptor;
};

class CSecurityAttributes
{
public:
    CSecurityAttributes();
    CSecurityAttributes(const CSecurityAttributes&) = delete;
    CSecurityAttributes& operator=(const CSecurityAttributes&) = delete;

    void AddEntry(int nTrustee, TRUSTEE_TYPE eTrusteeType, DWORD dwAccessRights, DWORD dwInheritance);
    // False when any step failed; the attributes must then not be used.
    bool Build();
    // Valid while this object lives; the creation calls copy what they need.
    SECURITY_ATTRIBUTES* Get() { return &m_attributes; }

private:
    std::vector<std::unique_ptr<CWellKnownSid>> m_entries;
    CAcl m_acl;
    CSecurityDescriptor m_descriptor;
    std::vector<EXPLICIT_ACCESS_A> m_explicitAccess;
    SECURITY_ATTRIBUTES m_attributes;
};

// Attributes that give full access to the account running this process and to nobody else.
// False when they could not be built; the caller then uses the default security of its process.
bool BuildProcessUserAttributes(CSecurityAttributes& attributes, DWORD dwAccessRights);
