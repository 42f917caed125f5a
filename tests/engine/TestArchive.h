#pragma once
// Zip archives written the way the backup writes them, for tests that read or restore them.

#include "engine/RawDeflater.h"
#include "engine/ZipWriter.h"
#include "foundation/BufferStream.h"
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

// An archive of one entry whose headers declare the whole content (size and CRC) but whose
// deflate data ends after the first half of it, padded to the declared compressed size: what a
// damaged copy can look like that a zip library reads to its end without complaint.
inline void StoreArchiveEndingEarly(const std::string& strPath, const std::string& strEntry, const std::string& strContent)
{
    StoreArchive(strPath, {{strEntry, strContent}});
    std::string strArchive = ReadWholeFile(strPath);
    ASSERT_GT(strArchive.size(), 30u);
    ASSERT_EQ(0, std::memcmp(strArchive.data(), "PK\x03\x04", 4));
    auto field = [&](size_t nOffset, size_t nSize) {
        uint32_t nValue = 0;
        std::memcpy(&nValue, strArchive.data() + nOffset, nSize);
        return (size_t)nValue;
    };
    const size_t nCompressed = field(18, 4);
    const size_t nStart = 30 + field(26, 2) + field(28, 2);
    CRawDeflater deflater;
    std::vector<char> early;
    ASSERT_TRUE(deflater.Begin());
    ASSERT_TRUE(deflater.Compress(strContent.data(), strContent.size() / 2, true, early));
    ASSERT_LT(early.size(), nCompressed);
    early.resize(nCompressed, '\0');
    strArchive.replace(nStart, nCompressed, early.data(), early.size());
    ASSERT_TRUE(WriteWholeFile(strPath, strArchive));
}
