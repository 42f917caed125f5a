/*
 * Checks that access lists made from trustee codes or the running account come out exactly as
 * asked, in the built descriptor and on real kernel objects. AllowEntries reduces a list to SID
 * text and mask pairs and serves two sources: BuiltDacl takes the list out of a
 * CSecurityAttributes, ObjectAllowEntries asks the kernel for the one stored on an event or
 * mapping. The tests add entries, call Build, and pass Get to a creating call only after that.
 */
#include "SidTexts.h"
#include "foundation/SecurityAttributes.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

namespace
{

// Holds the SID as text, since the binary SID lies inside the access list and is gone once
// ObjectAllowEntries frees the descriptor.
struct AllowEntry
{
    std::string strSid;
    DWORD dwMask;
};

// The allow entries of an access list, in order; a non-allow entry shows as "<other>".
std::vector<AllowEntry> AllowEntries(PACL pAcl)
{
    std::vector<AllowEntry> entries;
    // A null list gives an empty result, as an empty list does, although Windows lets everybody in
    // on the first and nobody on the second. The tests expect one or two entries, so both would
    // fail them.
    for (DWORD i = 0; pAcl != nullptr && i < pAcl->AceCount; ++i)
    {
        void* pAce = nullptr;
        if (!::GetAce(pAcl, i, &pAce))
            break;
        ACE_HEADER* pHeader = static_cast<ACE_HEADER*>(pAce);
        if (pHeader->AceType != ACCESS_ALLOWED_ACE_TYPE)
        {
            // The placeholder keeps the entry's place and the count, so an unexpected deny entry
            // fails the size checks instead of vanishing.
            entries.push_back({"<other>", 0});
            continue;
        }
        ACCESS_ALLOWED_ACE* pAllow = static_cast<ACCESS_ALLOWED_ACE*>(pAce);
        // SidStart is just the first DWORD of a SID of variable length that runs on past the
        // struct, so its address is what counts, not its value.
        entries.push_back({SidText(&pAllow->SidStart), pAllow->Mask});
    }
    return entries;
}

// The access list that the kernel keeps for an object, read back from the object.
std::vector<AllowEntry> ObjectAllowEntries(HANDLE hObject)
{
    PACL pDacl = nullptr;
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    DWORD nError = ::GetSecurityInfo(hObject, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                     &pDacl, nullptr, &pDescriptor);
    EXPECT_EQ(ERROR_SUCCESS, nError);
    // pDacl points into the descriptor, so the entries are copied out before LocalFree.
    std::vector<AllowEntry> entries = AllowEntries(pDacl);
    if (pDescriptor != nullptr)
        ::LocalFree(pDescriptor);
    return entries;
}

// The result is no copy: it stays valid only as long as the attributes object that holds the
// descriptor.
PACL BuiltDacl(CSecurityAttributes& attributes)
{
    BOOL bPresent = FALSE, bDefaulted = FALSE;
    PACL pDacl = nullptr;
    EXPECT_TRUE(::GetSecurityDescriptorDacl(attributes.Get()->lpSecurityDescriptor, &bPresent, &pDacl, &bDefaulted));
    EXPECT_TRUE(bPresent);
    EXPECT_FALSE(bDefaulted);
    return pDacl;
}

// The process id keeps parallel runs apart. If the name already existed, the creating call would
// open that object and ignore the attributes, and the test would read a foreign list.
std::string UniqueName(const char* pszWhat)
{
    return std::string("VaultkeepTest_SecurityAttributes_") + pszWhat + "_" + std::to_string(::GetCurrentProcessId());
}

} // namespace

TEST(SecurityAttributes, WellKnownTrusteesMapToTheirIdentifiers)
{
    // nSubAuthorities counts the numbers after the authority: S-1-5-32-545 has authority 5, then
    // 32 and 545, so 2.
    struct Case { int nCode; const char* pszSid; BYTE nSubAuthorities; };
    const Case cases[] = {
        {WK_NULL, "S-1-0-0", 1},          {WK_EVERYONE, "S-1-1-0", 1},
        {WK_CREATOR_OWNER, "S-1-3-0", 1}, {WK_CREATOR_GROUP, "S-1-3-1", 1},
        {WK_INTERACTIVE, "S-1-5-4", 1},   {WK_USERS, "S-1-5-32-545", 2},
        {WK_ADMINISTRATORS, "S-1-5-32-544", 2}, {WK_GUESTS, "S-1-5-32-546", 2},
        {WK_POWER_USERS, "S-1-5-32-547", 2},
    };
    for (const Case& c : cases)
    {
        CWellKnownSid entry(c.nCode, TRUSTEE_IS_WELL_KNOWN_GROUP, GENERIC_READ, NO_INHERITANCE);
        ASSERT_NE(nullptr, entry.GetSid()) << c.nCode;
        EXPECT_EQ(c.pszSid, SidText(entry.GetSid()));
        EXPECT_EQ(c.nSubAuthorities, *::GetSidSubAuthorityCount(entry.GetSid())) << c.pszSid;
        EXPECT_EQ(SET_ACCESS, entry.GetExplicitAccess().grfAccessMode);
        EXPECT_EQ(TRUSTEE_IS_SID, entry.GetExplicitAccess().Trustee.TrusteeForm);
        EXPECT_EQ(TRUSTEE_IS_WELL_KNOWN_GROUP, entry.GetExplicitAccess().Trustee.TrusteeType);
    }
}

TEST(SecurityAttributes, EveryoneEntryGivesOneAllowEntryWithTheRights)
{
    CSecurityAttributes attributes;
    attributes.AddEntry(WK_EVERYONE, TRUSTEE_IS_WELL_KNOWN_GROUP, SYNCHRONIZE | EVENT_MODIFY_STATE, NO_INHERITANCE);
    ASSERT_TRUE(attributes.Build());

    std::vector<AllowEntry> built = AllowEntries(BuiltDacl(attributes));
    ASSERT_EQ(1u, built.size());
    EXPECT_EQ("S-1-1-0", built[0].strSid);
    EXPECT_EQ((DWORD)(SYNCHRONIZE | EVENT_MODIFY_STATE), built[0].dwMask);

    HANDLE hEvent = ::CreateEventA(attributes.Get(), FALSE, FALSE, UniqueName("everyone").c_str());
    ASSERT_NE(nullptr, hEvent);
    // The creating call's handle has full access whatever the new list grants, so the list can be
    // read back although Everyone gets no right to read it.
    std::vector<AllowEntry> kept = ObjectAllowEntries(hEvent);
    ::CloseHandle(hEvent);
    ASSERT_EQ(1u, kept.size());
    EXPECT_EQ("S-1-1-0", kept[0].strSid);
    EXPECT_EQ((DWORD)(SYNCHRONIZE | EVENT_MODIFY_STATE), kept[0].dwMask);
}

// The request channel's objects: full rights for the account running the process, nobody else.
TEST(SecurityAttributes, ProcessUserListGrantsOnlyTheRunningAccount)
{
    const std::string strUser = ProcessUserSidText();
    ASSERT_FALSE(strUser.empty());

    CSecurityAttributes eventAttributes;
    ASSERT_TRUE(BuildProcessUserAttributes(eventAttributes, EVENT_ALL_ACCESS));
    HANDLE hEvent = ::CreateEventA(eventAttributes.Get(), FALSE, FALSE, UniqueName("event").c_str());
    ASSERT_NE(nullptr, hEvent);
    std::vector<AllowEntry> eventEntries = ObjectAllowEntries(hEvent);
    ::CloseHandle(hEvent);
    ASSERT_EQ(1u, eventEntries.size());
    EXPECT_EQ(strUser, eventEntries[0].strSid);
    // EVENT_ALL_ACCESS written out: 0xF0000 standard rights, 0x100000 synchronize and 0x3 for the
    // event's own bits.
    EXPECT_EQ(0x1F0003u, eventEntries[0].dwMask);

    CSecurityAttributes mappingAttributes;
    ASSERT_TRUE(BuildProcessUserAttributes(mappingAttributes, FILE_MAP_ALL_ACCESS));
    HANDLE hMapping = ::CreateFileMappingA(INVALID_HANDLE_VALUE, mappingAttributes.Get(), PAGE_READWRITE, 0, 4096,
                                          UniqueName("mapping").c_str());
    ASSERT_NE(nullptr, hMapping);
    std::vector<AllowEntry> mappingEntries = ObjectAllowEntries(hMapping);
    ::CloseHandle(hMapping);
    ASSERT_EQ(1u, mappingEntries.size());
    EXPECT_EQ(strUser, mappingEntries[0].strSid);
    // A mapping's full access has no synchronize bit: 0xF0000 plus the five section bits 0x1F.
    EXPECT_EQ(0xF001Fu, mappingEntries[0].dwMask);
}

TEST(SecurityAttributes, HandlesMadeWithTheAttributesAreNotInheritable)
{
    CSecurityAttributes attributes;
    ASSERT_TRUE(BuildProcessUserAttributes(attributes, EVENT_ALL_ACCESS));
    EXPECT_FALSE(attributes.Get()->bInheritHandle);
    EXPECT_EQ(sizeof(SECURITY_ATTRIBUTES), attributes.Get()->nLength);

    HANDLE hEvent = ::CreateEventA(attributes.Get(), FALSE, FALSE, UniqueName("inherit").c_str());
    ASSERT_NE(nullptr, hEvent);
    // Starts with all bits set, so the inherit check cannot pass on a value the call never filled
    // in.
    DWORD dwFlags = 0xFFFFFFFF;
    EXPECT_TRUE(::GetHandleInformation(hEvent, &dwFlags));
    EXPECT_EQ(0u, dwFlags & HANDLE_FLAG_INHERIT);
    ::CloseHandle(hEvent);
}

TEST(SecurityAttributes, UnknownTrusteeCodeFailsTheBuild)
{
    for (int nCode : {-1, 9, 99})
    {
        CSecurityAttributes attributes;
        // The good entry comes first to show that one bad code fails the whole build, rather than
        // leaving a list of the entries that worked.
        attributes.AddEntry(WK_EVERYONE, TRUSTEE_IS_WELL_KNOWN_GROUP, GENERIC_ALL, NO_INHERITANCE);
        attributes.AddEntry(nCode, TRUSTEE_IS_WELL_KNOWN_GROUP, GENERIC_ALL, NO_INHERITANCE);
        EXPECT_FALSE(attributes.Build()) << nCode;
        // Windows reads a null descriptor as default access, not as no access, so a caller has to
        // look at Build's result before using Get.
        EXPECT_EQ(nullptr, attributes.Get()->lpSecurityDescriptor) << nCode;
    }
}

// Two allow entries grant the same rights in either order; what is pinned here is that the list
// follows the order of the AddEntry calls.
TEST(SecurityAttributes, EntriesKeepTheirOrder)
{
    CSecurityAttributes attributes;
    attributes.AddEntry(WK_ADMINISTRATORS, TRUSTEE_IS_WELL_KNOWN_GROUP, GENERIC_ALL, NO_INHERITANCE);
    attributes.AddEntry(WK_USERS, TRUSTEE_IS_WELL_KNOWN_GROUP, GENERIC_READ, NO_INHERITANCE);
    ASSERT_TRUE(attributes.Build());
    std::vector<AllowEntry> built = AllowEntries(BuiltDacl(attributes));
    ASSERT_EQ(2u, built.size());
    EXPECT_EQ("S-1-5-32-544", built[0].strSid);
    EXPECT_EQ("S-1-5-32-545", built[1].strSid);
}
