// The listing parser on LIST replies of a real vsftpd, captured by the listing_corpus fixture.
#include "transfer/FTPListing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::string ReadFile(const char* szPath)
{
    std::ifstream in(szPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Names(const std::list<CFTPListing::FileInfo>& entries)
{
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.strName);
    return names;
}

} // namespace

// Names with a backslash or a carriage return are left out; the rest of a name that a CR
// split does not parse as an entry.
TEST(VsftpdListing, RealServerListing)
{
    const std::string reply = ReadFile("listing_corpus\\vsftpd_list.txt");
    ASSERT_FALSE(reply.empty()) << "the listing_corpus fixture did not run";
    CFTPListing listing;
    listing.Parse(reply.data(), reply.size());
    listing.Sort(true);
    EXPECT_EQ((std::vector<std::string>{"a file with spaces.txt", "huge.bin", "old.txt"}), Names(listing.lstFiles));
    EXPECT_EQ((std::vector<std::string>{"docs", "empty folder", "link"}), Names(listing.lstFolders));
    auto file = listing.lstFiles.begin();
    EXPECT_EQ(1234u, file->nSize);
    EXPECT_EQ(5368709120ull, (++file)->nSize);
    ++file;
    EXPECT_EQ(100u, file->nSize);
    EXPECT_EQ(2004, file->date.nYear);
    EXPECT_EQ(3, file->date.nMonth);
    EXPECT_EQ(3, file->date.nDay);
    EXPECT_EQ(3, listing.lstFolders.back().nType);

    const std::string empty = ReadFile("listing_corpus\\vsftpd_empty_list.txt");
    EXPECT_EQ(ERR_OK, listing.Parse(empty.data(), empty.size()));
    EXPECT_EQ(3u, listing.lstFiles.size());
}
