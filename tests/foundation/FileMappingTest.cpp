/*
 * Pins down what mappings and their views report about size, how they share bytes by name, and how
 * a missing name fails. A mapping is created or opened first, and a view is then mapped from it.
 * The size a caller may rely on comes from the view, not from the size passed to Create.
 */
#include "foundation/FileMapping.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string MappingName(const char* pszTag)
{
    // Named mappings are visible to other processes, so the process id keeps two simultaneous test
    // runs apart.
    return "vk_FileMappingTest_" + std::string(pszTag) + "_" + std::to_string(::GetCurrentProcessId());
}
}

// What a view can really hold decides what may be written into it, whatever size was asked for.
TEST(FileMapping, ViewSizeIsWhatTheExistingMappingHolds)
{
    std::string strName = MappingName("size");
    CFileMapping small;
    ASSERT_EQ(ERR_OK, small.Create(4096, strName.c_str()));
    EXPECT_FALSE(small.AlreadyExisted());

    CFileMapping expected;
    // The name is taken, so the 4096-byte mapping comes back and the 0x10000 asked for has no
    // effect.
    ASSERT_EQ(ERR_OK, expected.Create(0x10000, strName.c_str()));
    EXPECT_TRUE(expected.AlreadyExisted());
    CMappedView view;
    ASSERT_EQ(ERR_OK, view.Map(expected));
    EXPECT_EQ(4096u, view.GetSize());

    CFileMapping fresh;
    ASSERT_EQ(ERR_OK, fresh.Create(0x10000, MappingName("fresh").c_str()));
    ASSERT_EQ(ERR_OK, view.Map(fresh));
    EXPECT_EQ(0x10000u, view.GetSize());
    // Offset 0xFFFF is the last of 0x10000 bytes, so this write proves the far end usable.
    view.Bytes()[0xFFFF] = 7;
    CMappedView part;
    ASSERT_EQ(ERR_OK, part.Map(fresh, FILE_MAP_READ, 0, 100));
    EXPECT_EQ(100u, part.GetSize());
}

TEST(FileMapping, ReservedPagesOfferNoRoom)
{
    std::string strName = MappingName("reserved");
    CFileMapping reserved;
    // SEC_RESERVE sets address space aside without committing memory. Touching such pages would
    // fault, so the view succeeds but reports 0 usable bytes.
    ASSERT_EQ(ERR_OK, reserved.Create(0x10000, strName.c_str(), nullptr, PAGE_READWRITE | SEC_RESERVE));
    CMappedView view;
    ASSERT_EQ(ERR_OK, view.Map(reserved));
    EXPECT_EQ(0u, view.GetSize());
}

TEST(FileMapping, OpenFindsTheSameBytesAndFailsForAMissingName)
{
    std::string strName = MappingName("open");
    CFileMapping creator, opener, missing;
    ASSERT_EQ(ERR_OK, creator.Create(4096, strName.c_str()));
    ASSERT_EQ(ERR_OK, opener.Open(strName.c_str()));
    CMappedView written, read;
    ASSERT_EQ(ERR_OK, written.Map(creator));
    ASSERT_EQ(ERR_OK, read.Map(opener, FILE_MAP_READ));
    written.Bytes()[10] = 42;
    EXPECT_EQ(42, read.Bytes()[10]);
    EXPECT_EQ(ERR_FILE_NOT_FOUND, missing.Open(MappingName("missing").c_str()));
    EXPECT_FALSE(missing.IsValid());
    read.Unmap();
    EXPECT_FALSE(read.IsMapped());
    EXPECT_EQ(0u, read.GetSize());
}
