#pragma once
// Zip archives written the way the backup writes them, for tests that read or restore them.

#include "engine/ZipWriter.h"
#include "foundation/BufferStream.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

typedef std::vector<std::pair<std::string, std::string>> ArchiveEntries;   // entry name, content

inline void StoreArchive(const std::string& strPath, const ArchiveEntries& entries,
                         IProgressHandler* pProgress = nullptr)
{
    CZipWriter writer(pProgress);
    ASSERT_EQ(ERR_OK, writer.Open(strPath, false));
    for (const auto& entry : entries)
    {
        CBufferStream data;
        data.Write(entry.second.data(), entry.second.size(), nullptr);
        ASSERT_EQ(ERR_OK, writer.AddFile(entry.first, &data, nullptr)) << entry.first;
    }
    ASSERT_TRUE(writer.Close());
}
