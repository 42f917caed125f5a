#pragma once
// CRawDeflater: one raw deflate stream (no zlib header), as zip entries store their data, kept
// for the life of an archive and reset for each entry. zlib's state is a quarter of a megabyte;
// setting it up and tearing it down per entry made archives of many small files crawl.

#include <cstddef>
#include <memory>
#include <vector>

class CRawDeflater
{
public:
    CRawDeflater();
    ~CRawDeflater();
    CRawDeflater(const CRawDeflater&) = delete;
    CRawDeflater& operator=(const CRawDeflater&) = delete;

    // Starts a new entry; false when zlib could not be set up.
    bool Begin();
    // Compresses the input (bFinish: the last of the entry) and appends what deflate gives to
    // output; false on a zlib error.
    bool Compress(const void* pInput, size_t nInput, bool bFinish, std::vector<char>& output);

private:
    struct Stream;
    std::unique_ptr<Stream> m_pStream;
};
