// Prints MB/s (10^6 bytes per second) of the stream classes, one "name=... mb_per_s=..." line
// per figure, the best of two or three runs each. Run by scripts/bench/streams.sh.
#include "foundation/Blowfish.h"
#include "foundation/BufferStream.h"
#include "foundation/DeflateFilter.h"
#include "foundation/EncryptFilter.h"
#include "foundation/TransformInStream.h"
#include "foundation/TransformOutStream.h"

#include <windows.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const size_t MB = 1 << 20;
const char g_szKey[] = "bench key";

// The counter's ticks divided by its rate give seconds from an arbitrary start, so only the
// difference of two calls means anything.
double Now()
{
    LARGE_INTEGER counter, frequency;
    ::QueryPerformanceCounter(&counter);
    ::QueryPerformanceFrequency(&frequency);
    return (double)counter.QuadPart / (double)frequency.QuadPart;
}

// The best of a few runs: other work on the machine only ever slows a run down.
double BestSeconds(const std::function<void()>& run, int nRuns = 2)
{
    // Far above any real run time, so the first run always replaces it.
    double dBest = 1e30;
    for (int i = 0; i < nRuns; ++i)
    {
        const double t0 = Now();
        // Whatever the callable does is timed, including setting up ciphers and streams inside it;
        // input that should cost nothing must be made before.
        run();
        const double t = Now() - t0;
        if (t < dBest)
            dBest = t;
    }
    return dBest;
}

void Report(const char* pszName, double dBytes, double dSeconds)
{
    // The rate counts 10^6 bytes, while MB in this code is 2^20: 256 blocks of MB are 268,435,456
    // bytes, and in 2 seconds that prints 134.2.
    printf("name=%s mb_per_s=%.1f bytes=%.0f seconds=%.3f\n", pszName, dBytes / 1e6 / dSeconds, dBytes, dSeconds);
    fflush(stdout);
}

void Check(bool bOk, const char* pszWhat)
{
    if (!bOk)
    {
        fprintf(stderr, "benchmark failed: %s\n", pszWhat);
        exit(1);
    }
}

// Ends a chain at almost no cost: it reports each write as taken in full and keeps only the byte
// count, which BenchDeflate uses as the compressed size.
class CDiscardStream : public ISerialStream64Out
{
public:
    ErrorID Write(const void*, Stream64::Size nSize, Stream64::Size* pWritten) override
    {
        nTotal += nSize;
        *pWritten = nSize;
        return ERR_OK;
    }
    uint64_t nTotal = 0;
};

// A xorshift generator with a fixed seed, so each start of the program draws the same sequence.
// The state must not become zero, or it would stay zero. The parts share it: "deflate" alone gets
// other data than after "blowfish" and "records", so compare sizes only between runs with the same
// parts.
uint32_t g_nRandom = 2463534242u;
uint32_t NextRandom()
{
    g_nRandom ^= g_nRandom << 13;
    g_nRandom ^= g_nRandom >> 17;
    g_nRandom ^= g_nRandom << 5;
    return g_nRandom;
}

// Configuration-like text, runs of zeros and stretches of noise, as a file set's data mixes them.
std::string MixedData(size_t n)
{
    static const char* words[] = {"C:\\Documents and Settings\\", "backup ", "My Documents\\", "Outlook.pst ",
                                  "2007-03-05 ", "settings.ini ", "\r\n", "<item name=\"", "\"/>"};
    std::string s;
    s.reserve(n + 64);
    while (s.size() < n)
    {
        // Of 16 values, 12 give text, 2 zeros and 2 noise. That is the share of pieces, not of
        // bytes: text averages about 220 bytes a piece, zeros about 3,000 and noise about 1,500,
        // so zeros fill about half of the result.
        const uint32_t r = NextRandom() % 16;
        if (r < 12)
        {
            for (int i = 0; i < 20; ++i)
                s += words[NextRandom() % 9];
        }
        else if (r < 14)
        {
            s.append(1024 + NextRandom() % 4096, '\0');
        }
        else
        {
            const size_t nNoise = 512 + NextRandom() % 2048;
            for (size_t i = 0; i < nNoise; ++i)
                s += (char)NextRandom();
        }
    }
    // The last piece may run past n, by up to 5,118 bytes for zeros; the cut gives callers the
    // exact length they step through.
    s.resize(n);
    return s;
}

void BenchBlowfish()
{
    std::vector<uint8_t> block(MB);
    for (uint8_t& b : block)
        b = (uint8_t)NextRandom();
    CBlowfish cipher;
    // Blowfish's costly key set-up happens once, outside the timed runs; the record chains below
    // repeat it in each run.
    Check(cipher.SetKey(g_szKey, (uint32_t)strlen(g_szKey)) == ERR_OK, "key");
    const int nRounds = 256;
    Report("blowfish_ecb_encrypt", (double)nRounds * MB, BestSeconds([&] {
        for (int i = 0; i < nRounds; ++i)
            cipher.Encrypt(block.data(), (uint32_t)block.size());
    }, 3));
    Report("blowfish_ecb_decrypt", (double)nRounds * MB, BestSeconds([&] {
        for (int i = 0; i < nRounds; ++i)
            cipher.Decrypt(block.data(), (uint32_t)block.size());
    }, 3));
}

// The ".enc" chains: records written into a 64 KB buffered writer, and read back through a
// 64 KB buffered reader, 1 MB per call as the encrypt action passes its file on.
void BenchRecords()
{
    const size_t nData = 128 * MB;
    std::string strUnit(MB, '\0');
    for (char& c : strUnit)
        c = (char)NextRandom();

    CBufferStream encrypted;
    // Data goes from writer through the filter to buffered and then sink. Each object holds on to
    // one declared before it, so the declaration order also keeps the targets alive until their
    // users are destroyed.
    Report("record_writer", (double)nData, BestSeconds([&] {
        CBlowfish cipher;
        cipher.SetKey(g_szKey, (uint32_t)strlen(g_szKey));
        CEncryptFilter filter(&cipher);
        CDiscardStream sink;
        CBufferedOutStream buffered(&sink, 0x10000);
        CFilterOutStream writer(&buffered, &filter);
        Stream64::Size n = 0;
        for (size_t i = 0; i < nData; i += MB)
            Check(writer.Write(strUnit.data(), MB, &n) == ERR_OK, "record write");
        // The writer finishes first because its last output still has to pass through the buffer;
        // && keeps that order.
        Check(writer.Finish() == ERR_OK && buffered.Finish() == ERR_OK, "record finish");
    }));

    // The data to read back: the same records, kept in memory.
    {
        CBlowfish cipher;
        cipher.SetKey(g_szKey, (uint32_t)strlen(g_szKey));
        CEncryptFilter filter(&cipher);
        CFilterOutStream writer(&encrypted, &filter);
        Stream64::Size n = 0;
        for (size_t i = 0; i < nData; i += MB)
            writer.Write(strUnit.data(), MB, &n);
        Check(writer.Finish() == ERR_OK, "record data");
    }
    std::string strOut(MB, '\0');
    Report("record_reader", (double)nData, BestSeconds([&] {
        // The run before has read the stream to its end, so each run starts by going back.
        encrypted.Seek(0, 0);
        CBlowfish cipher;
        cipher.SetKey(g_szKey, (uint32_t)strlen(g_szKey));
        CDecryptFilter filter(&cipher);
        CBufferedInStream buffered(&encrypted, 0x10000);
        CFilterInStream reader(&buffered, &filter);
        uint64_t nTotal = 0;
        for (;;)
        {
            Stream64::Size nRead = 0;
            const ErrorID nResult = reader.Read(&strOut[0], MB, &nRead);
            // Bytes are counted before the result is looked at, so data that comes with the final
            // result is included. The end and an error both leave the loop; the total tells them
            // apart.
            nTotal += nRead;
            if (nResult != ERR_OK)
                break;
        }
        Check(nTotal == nData, "record read back");
    }));
}

// zlib as the chain drives it: one chunk per call, sync-flushed, the last one finishing.
std::string RawDeflate(const std::string& strIn)
{
    z_stream zs;
    // zlib takes its default allocator only when the allocator fields are null, so they must be
    // cleared before deflateInit.
    memset(&zs, 0, sizeof(zs));
    deflateInit(&zs, Z_DEFAULT_COMPRESSION);
    std::string strOut;
    strOut.reserve(strIn.size() + (1 << 20));   // growth would add copies the chain does not make
    std::vector<char> block(65536);
    for (size_t nDone = 0;;)
    {
        const size_t nChunk = std::min<size_t>(CDeflateFilter::CHUNK_SIZE, strIn.size() - nDone);
        // Empty input makes the first chunk the last, with length 0, and still yields a complete
        // zlib stream.
        const bool bLast = nDone + nChunk == strIn.size();
        zs.next_in = (Bytef*)strIn.data() + nDone;
        zs.avail_in = (uInt)nChunk;
        // A full output block means more may be pending, so the call is repeated with the same
        // flush mode. A chunk giving 150,000 bytes takes three calls: 65,536 twice, then 18,928,
        // which leaves room and ends the loop.
        do
        {
            zs.next_out = (Bytef*)block.data();
            zs.avail_out = (uInt)block.size();
            deflate(&zs, bLast ? Z_FINISH : Z_SYNC_FLUSH);
            strOut.append(block.data(), block.size() - zs.avail_out);
        } while (zs.avail_out == 0);
        nDone += nChunk;
        if (bLast)
            break;
    }
    deflateEnd(&zs);
    return strOut;
}

void BenchDeflate()
{
    const std::string strData = MixedData(64 * MB);
    const double dBytes = (double)strData.size();
    Stream64::Size n = 0;

    size_t nOnce = 0, nTwice = 0;
    Report("raw_zlib_double_deflate", dBytes, BestSeconds([&] {
        const std::string strOnce = RawDeflate(strData);
        nOnce = strOnce.size();
        nTwice = RawDeflate(strOnce).size();
    }));

    uint64_t nChain = 0;
    Report("double_deflate_chain", dBytes, BestSeconds([&] {
        CDiscardStream sink;
        CBufferedOutStream buffered(&sink, 0x10000);
        CDeflateFilter inner, outer;
        CFilterOutStream innerWriter(&buffered, &inner);
        // Data enters at outerWriter, so the outer filter compresses the raw data and the inner
        // one compresses that result.
        CFilterOutStream outerWriter(&innerWriter, &outer);
        // Steps of MB stay within the string because its length is an exact multiple of MB.
        for (size_t i = 0; i < strData.size(); i += MB)
            Check(outerWriter.Write(strData.data() + i, MB, &n) == ERR_OK, "chain write");
        Check(outerWriter.Finish() == ERR_OK && innerWriter.Finish() == ERR_OK && buffered.Finish() == ERR_OK,
              "chain finish");
        // Read only after the last Finish, since the buffer could still hold output until then.
        nChain = sink.nTotal;
    }));
    // Compares sizes, not contents. They agree only while RawDeflate uses the filter's chunk size,
    // flush modes and compression level.
    Check(nChain == nTwice, "the chain and zlib compress to the same size");

    Report("settings_chain", dBytes, BestSeconds([&] {
        CDiscardStream sink;
        CBufferedOutStream buffered(&sink, 0x10000);
        CBlowfish cipher;
        cipher.SetKey(g_szKey, 7);
        CEncryptFilter encrypt(&cipher);
        // Encryption comes after both compressions, as encrypted data would hardly compress.
        CFilterOutStream encrypting(&buffered, &encrypt);
        CDeflateFilter inner, outer;
        CFilterOutStream innerWriter(&encrypting, &inner);
        CFilterOutStream outerWriter(&innerWriter, &outer);
        for (size_t i = 0; i < strData.size(); i += MB)
            Check(outerWriter.Write(strData.data() + i, MB, &n) == ERR_OK, "settings write");
        Check(outerWriter.Finish() == ERR_OK && innerWriter.Finish() == ERR_OK && encrypting.Finish() == ERR_OK &&
                  buffered.Finish() == ERR_OK, "settings finish");
    }));

    Report("raw_zlib_single_deflate", dBytes, BestSeconds([&] {
        // compressBound gives the worst-case size, so the output always fits. This is one call
        // over all the data without flushes between chunks, and allocating the buffer is timed
        // too.
        uLongf nOut = compressBound((uLong)strData.size());
        std::vector<Bytef> out(nOut);
        compress2(out.data(), &nOut, (const Bytef*)strData.data(), (uLong)strData.size(), Z_DEFAULT_COMPRESSION);
    }));
    printf("info=compressed once %zu bytes, twice %zu bytes, of %zu\n", nOnce, nTwice, strData.size());
}

} // namespace

// Arguments choose parts (blowfish, records, deflate); none runs them all.
int main(int argc, char** argv)
{
    // The parts run in the fixed order below, each at most once, however the arguments are ordered
    // or repeated.
    auto wanted = [&](const char* pszPart) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (strcmp(argv[i], pszPart) == 0)
                return true;
        return false;
    };
    if (wanted("blowfish"))
        BenchBlowfish();
    if (wanted("records"))
        BenchRecords();
    if (wanted("deflate"))
        BenchDeflate();
    return 0;
}
