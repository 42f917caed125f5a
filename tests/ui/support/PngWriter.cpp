/*
 * Builds a whole PNG file in memory and writes it in one go, and reads the text chunks back out of
 * such a file. WritePng turns the pixels into raw rows, compresses them with zlib and passes each
 * piece through AppendChunk, which adds length and checksum. ReadPngTexts walks the same chunk
 * layout in the other direction, stepping from length to length. Both ends share the signature
 * bytes and the big-endian number format.
 */
#include "PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
// Writes the low 32 bits, highest byte first: 300 becomes 00 00 01 2C.
void AppendBigEndian(std::vector<unsigned char>& out, unsigned long nValue)
{
    for (int nShift = 24; nShift >= 0; nShift -= 8)
        out.push_back((unsigned char)(nValue >> nShift));
}

// The type must have at least four characters, as exactly four are copied.
void AppendChunk(std::vector<unsigned char>& out, const char* pszType, const std::vector<unsigned char>& data)
{
    AppendBigEndian(out, (unsigned long)data.size());
    size_t nTypeStart = out.size();
    out.insert(out.end(), pszType, pszType + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers type and data but not the length, which is why the start is noted after
    // the length is written.
    unsigned long nCrc = crc32(0, &out[nTypeStart], (uInt)(out.size() - nTypeStart));
    AppendBigEndian(out, nCrc);
}

// Latin-1 keyword, a zero, then the text; keywords hold 1 to 79 characters.
void AppendTextChunk(std::vector<unsigned char>& out, const std::string& strKeyword, const std::string& strText)
{
    std::vector<unsigned char> data(strKeyword.begin(), strKeyword.begin() + std::min<size_t>(strKeyword.size(), 79));
    data.push_back(0);
    data.insert(data.end(), strText.begin(), strText.end());
    AppendChunk(out, "tEXt", data);
}

// Needs four readable bytes at p. The casts come before the shifts because a byte would otherwise
// be widened to a signed int, which a shift by 24 can overflow.
unsigned long ReadBigEndian(const unsigned char* p)
{
    return ((unsigned long)p[0] << 24) | ((unsigned long)p[1] << 16) | ((unsigned long)p[2] << 8) | p[3];
}

const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}

bool WritePng(const std::string& strPath, int nWidth, int nHeight, const DWORD* pPixels, const PngTexts& texts)
{
    if (nWidth <= 0 || nHeight <= 0 || !pPixels)
        return false;

    std::vector<unsigned char> raw;
    // Each row takes three bytes per pixel and one filter byte, so a 2 x 1 picture needs 7 bytes.
    raw.reserve((size_t)nHeight * (nWidth * 3 + 1));
    for (int y = 0; y < nHeight; ++y)
    {
        raw.push_back(0);   // filter: none
        for (int x = 0; x < nWidth; ++x)
        {
            DWORD nPixel = pPixels[(size_t)y * nWidth + x];
            // The top byte of the pixel is dropped: 0x00102030 is stored as 10 20 30.
            raw.push_back((unsigned char)(nPixel >> 16));
            raw.push_back((unsigned char)(nPixel >> 8));
            raw.push_back((unsigned char)nPixel);
        }
    }
    // Goes in as the buffer's capacity and comes back as the size used, to which the buffer is
    // then cut.
    uLongf nPacked = compressBound((uLong)raw.size());
    std::vector<unsigned char> packed(nPacked);
    if (compress2(packed.data(), &nPacked, raw.data(), (uLong)raw.size(), 6) != Z_OK)
        return false;
    packed.resize(nPacked);

    std::vector<unsigned char> header;
    AppendBigEndian(header, (unsigned long)nWidth);
    AppendBigEndian(header, (unsigned long)nHeight);
    header.push_back(8);   // bits per channel
    header.push_back(2);   // colour type: RGB
    header.push_back(0);   // deflate
    header.push_back(0);   // adaptive filtering
    header.push_back(0);   // no interlace

    std::vector<unsigned char> file(kSignature, kSignature + sizeof(kSignature));
    AppendChunk(file, "IHDR", header);
    // Entries without a keyword are left out, since a keyword needs at least one character. The
    // texts stand between IHDR, which must come first, and the picture data.
    for (const auto& text : texts)
        if (!text.first.empty())
            AppendTextChunk(file, text.first, text.second);
    AppendChunk(file, "IDAT", packed);
    AppendChunk(file, "IEND", {});

    std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen(strPath.c_str(), "wb"), &std::fclose);
    return pFile && std::fwrite(file.data(), 1, file.size(), pFile.get()) == file.size();
}

PngTexts ReadPngTexts(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PngTexts texts;
    // A file that cannot be opened reads as empty and ends here too, with no texts.
    if (file.size() < sizeof(kSignature) || std::memcmp(file.data(), kSignature, sizeof(kSignature)) != 0)
        return texts;
    size_t nAt = sizeof(kSignature);
    // Length, type and checksum take 12 bytes even when a chunk has no data.
    while (nAt + 12 <= file.size())
    {
        unsigned long nLength = ReadBigEndian(&file[nAt]);
        // The loop condition keeps this subtraction from wrapping. With 100 bytes in the file and
        // a chunk at 80, at most 8 data bytes fit; a larger length ends the walk, and the texts
        // found so far are returned.
        if (nLength > file.size() - nAt - 12)
            break;
        const unsigned char* pData = &file[nAt + 8];
        if (std::memcmp(&file[nAt + 4], "tEXt", 4) == 0)
        {
            const unsigned char* pEnd = pData + nLength;
            const unsigned char* pZero = std::find(pData, pEnd, 0);
            // A text chunk with no zero after its keyword is skipped.
            if (pZero != pEnd)
                texts.emplace_back(std::string(pData, pZero), std::string(pZero + 1, pEnd));
        }
        nAt += 12 + nLength;
    }
    return texts;
}
