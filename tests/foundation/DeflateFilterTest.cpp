/*
 * Checks the compressing and expanding filters against exact bytes, against zlib and against each
 * other. Data reaches a filter mostly through a stream: Deflate writes through a CFilterOutStream
 * into a recording target, and Inflate reads through a CFilterInStream until a result other than
 * ERR_OK ends the loop. A writer passes on its last data only at Finish, so stacked writers are
 * finished from the outermost inwards. Some tests call Process directly to see the size of each
 * output piece or what one call delivers. Random data comes from fixed seeds, so a failure can be
 * repeated.
 */
#include "foundation/DeflateFilter.h"
#include "foundation/InflateFilter.h"
#include "foundation/TransformInStream.h"
#include "foundation/TransformOutStream.h"

#include "StreamFakes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace {

// Forwards to a real filter and remembers the calls it passed on.
class CSpyFilter : public IStreamFilter
{
public:
    // Keeps a reference only, so the real filter must outlive the spy.
    explicit CSpyFilter(IStreamFilter& inner) : m_inner(inner) {}
    uint32_t GetChunkSize() override { return m_inner.GetChunkSize(); }
    ErrorID Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                    bool bFinal, ISerialStream64Out* pOut) override
    {
        // Noted before the call is passed on, so nLength is what was offered, not what the filter
        // consumed.
        calls.push_back({nLength, bFinal});
        return m_inner.Process(pInput, nLength, pConsumed, bFinal, pOut);
    }
    std::vector<CRecordingFilter::Call> calls;

private:
    IStreamFilter& m_inner;
};

// Text-like data with long repeats and some noise: compresses, but not to nothing.
std::string MixedData(size_t n, unsigned nSeed = 1)
{
    std::mt19937 random(nSeed);
    // The index below is taken modulo 6, the number of words here; change both together.
    static const char* words[] = {"backup ", "folder ", "C:\\Users\\", "settings ", "2007-03-05 ", "\r\n"};
    std::string s;
    while (s.size() < n)
    {
        if (random() % 5 == 0)
            s += (char)(random() & 0xFF);
        else
            s += words[random() % 6];
    }
    // The last word may run past n, so the surplus is cut off.
    s.resize(n);
    return s;
}

std::string Deflate(const std::string& strData)
{
    CRecordingOutStream target;
    CDeflateFilter deflater;
    {
        CFilterOutStream writer(&target, &deflater);
        Stream64::Size n = 0;
        EXPECT_EQ(ERR_OK, writer.Write(strData.data(), strData.size(), &n));
        // Without Finish the data still held back and the end of the zlib stream would be missing
        // from the target.
        EXPECT_EQ(ERR_OK, writer.Finish());
    }
    return target.All();
}

std::string Inflate(const std::string& strCompressed, ErrorID* pLast = nullptr)
{
    CBufferStream source;
    Stream64::Size n = 0;
    source.Write(strCompressed.data(), strCompressed.size(), &n);
    CInflateFilter inflater;
    CFilterInStream reader(&source, &inflater);
    std::string strOut, buffer(100000, '\0');
    for (;;)
    {
        Stream64::Size nRead = 0;
        const ErrorID nResult = reader.Read(&buffer[0], buffer.size(), &nRead);
        // Appended before the result is looked at, because the read that reports the end can also
        // bring the last bytes.
        strOut.append(buffer.data(), (size_t)nRead);
        if (nResult != ERR_OK)
        {
            if (pLast)
                *pLast = nResult;
            return strOut;
        }
    }
}

} // namespace

TEST(DeflateFilter, EmptyInputGivesACompleteEmptyStream)
{
    const std::string strCompressed = Deflate("");
    // The exact bytes pin the filter's zlib settings, as the stream header itself carries a hint
    // of the compression level.
    EXPECT_EQ("789C030000000001", Hex(strCompressed));
    ErrorID nLast = ERR_OK;
    EXPECT_EQ("", Inflate(strCompressed, &nLast));
    EXPECT_EQ(ERR_END_OF_DATA, nLast);
}

TEST(DeflateFilter, ShortDataIsOneFinishedZlibStream)
{
    EXPECT_EQ("789C4B4C4A0600024D0127", Hex(Deflate("abc")));
}

TEST(DeflateFilter, DataOneChunkAndTenBytesLongGoesInTwoCalls)
{
    const std::string strData = MixedData(CDeflateFilter::CHUNK_SIZE + 10);
    CRecordingOutStream target;
    CDeflateFilter deflater;
    CSpyFilter spy(deflater);
    {
        CFilterOutStream writer(&target, &spy);
        // The spy forwards the chunk size, so the writer uses the real filter's. Of the 589822
        // bytes written, 589812 go out at once as a call that is not final, and the other 10 wait
        // for Finish.
        EXPECT_EQ(589812u, writer.GetThreshold());
        Stream64::Size n = 0;
        EXPECT_EQ(ERR_OK, writer.Write(strData.data(), strData.size(), &n));
        EXPECT_EQ(ERR_OK, writer.Finish());
    }
    ASSERT_EQ(2u, spy.calls.size());
    EXPECT_EQ(589812u, spy.calls[0].nLength);
    EXPECT_FALSE(spy.calls[0].bFinal);
    EXPECT_EQ(10u, spy.calls[1].nLength);
    EXPECT_TRUE(spy.calls[1].bFinal);

    // zlib itself reads the result back.
    std::string strOut(strData.size() + 1, '\0');
    // Goes in as the room available and comes back as the length written. The room is one byte
    // more than needed, so output that is too long by a byte is noticed as well.
    uLongf nOut = (uLongf)strOut.size();
    const std::string strCompressed = target.All();
    ASSERT_EQ(Z_OK, uncompress((Bytef*)&strOut[0], &nOut, (const Bytef*)strCompressed.data(), (uLong)strCompressed.size()));
    strOut.resize(nOut);
    // EXPECT_TRUE on the comparison keeps a failure from printing over half a megabyte of data.
    EXPECT_TRUE(strData == strOut);
    EXPECT_TRUE(strData == Inflate(strCompressed));
}

TEST(DeflateFilter, LargeOutputOfOneCallIsWrittenInPiecesOf64KB)
{
    std::string strNoise(300000, '\0');
    std::mt19937 random(7);
    for (char& c : strNoise)
        c = (char)(random() & 0xFF);
    CDeflateFilter deflater;
    CRecordingOutStream out;
    Stream64::Size nConsumed = 0;
    ASSERT_EQ(ERR_OK, deflater.Process(strNoise.data(), strNoise.size(), &nConsumed, true, &out));
    EXPECT_EQ(strNoise.size(), nConsumed);
    // Noise hardly shrinks, and 300000 / 65536 is about 4.6, so at least five pieces are needed.
    EXPECT_GE(out.blocks.size(), 5u);
    for (const std::string& block : out.blocks)
        EXPECT_LE(block.size(), 65536u);
    EXPECT_TRUE(strNoise == Inflate(out.All()));

    // A failing output ends the call with its error.
    CDeflateFilter second;
    CRecordingOutStream failing;
    failing.nFailAt = 2;
    // The stream's own error code must come back unchanged, not one of the filter's.
    EXPECT_EQ(failing.nFailWith, second.Process(strNoise.data(), strNoise.size(), &nConsumed, true, &failing));
}

TEST(DeflateFilter, CompressedTwiceExpandsThroughTwoReaders)
{
    // The sizes cover no data, one byte, one output piece, exactly one chunk, a chunk with a rest
    // of ten bytes, and several chunks.
    for (size_t nSize : {(size_t)0, (size_t)1, (size_t)65536, (size_t)589812, (size_t)589812 + 10, (size_t)2000000})
    {
        const std::string strData = MixedData(nSize, (unsigned)nSize);
        CBufferStream compressed;
        {
            CDeflateFilter inner, outer;
            CFilterOutStream innerWriter(&compressed, &inner);
            CFilterOutStream outerWriter(&innerWriter, &outer);
            Stream64::Size n = 0;
            ASSERT_EQ(ERR_OK, outerWriter.Write(strData.data(), strData.size(), &n));
            // The outer writer's last bytes still have to pass through the inner one, so finishing
            // the inner one first would end its stream too early.
            ASSERT_EQ(ERR_OK, outerWriter.Finish());
            ASSERT_EQ(ERR_OK, innerWriter.Finish());
        }
        CInflateFilter first, second;
        CFilterInStream firstReader(&compressed, &first);
        CFilterInStream secondReader(&firstReader, &second);
        // The 100 spare bytes let a single Read run into the end, so it returns all the data
        // together with ERR_END_OF_DATA.
        std::string strOut(nSize + 100, '\0');
        Stream64::Size nRead = 0;
        EXPECT_EQ(ERR_END_OF_DATA, secondReader.Read(&strOut[0], strOut.size(), &nRead)) << nSize;
        strOut.resize((size_t)nRead);
        EXPECT_TRUE(strData == strOut) << nSize;
    }
}

TEST(InflateFilter, DrainsAFullOutputBlockWhenNoInputRemains)
{
    // Long runs make matches that cross the 64 KB output block; a stream cut right after such
    // a match leaves output inside zlib with all input used up.
    std::string strData = MixedData(3000, 3) + std::string(140000, 'z') + MixedData(500, 4);
    z_stream zs = {};
    ASSERT_EQ(Z_OK, deflateInit(&zs, Z_DEFAULT_COMPRESSION));
    std::string strCompressed(deflateBound(&zs, (uLong)strData.size()) + 64, '\0');
    zs.next_in = (Bytef*)strData.data();
    zs.avail_in = (uInt)strData.size();
    zs.next_out = (Bytef*)&strCompressed[0];
    zs.avail_out = (uInt)strCompressed.size();
    // A sync flush puts out everything given so far without ending the stream, so even the full
    // length is a stream that has not finished.
    ASSERT_EQ(Z_OK, deflate(&zs, Z_SYNC_FLUSH));
    strCompressed.resize(zs.total_out);
    deflateEnd(&zs);

    for (size_t nCut = 1; nCut <= strCompressed.size(); ++nCut)
    {
        // What zlib gives for this much input when it has all the room it wants.
        std::string strExpected(strData.size(), '\0');
        z_stream zi = {};
        ASSERT_EQ(Z_OK, inflateInit(&zi));
        zi.next_in = (Bytef*)strCompressed.data();
        zi.avail_in = (uInt)nCut;
        zi.next_out = (Bytef*)&strExpected[0];
        zi.avail_out = (uInt)strExpected.size();
        // The result is not looked at, since a cut stream need not end well; only total_out
        // counts.
        inflate(&zi, Z_SYNC_FLUSH);
        strExpected.resize(zi.total_out);
        inflateEnd(&zi);

        CInflateFilter inflater;
        CRecordingOutStream out;
        Stream64::Size nConsumed = 0;
        // One call that is not final gets the whole cut, so output still inside zlib must come out
        // now, with no further input to push it.
        ASSERT_EQ(ERR_OK, inflater.Process(strCompressed.data(), nCut, &nConsumed, false, &out));
        ASSERT_EQ(strExpected.size(), out.All().size()) << "cut at " << nCut;
    }
}

TEST(InflateFilter, DamagedDataEndsTheOutputEarlyWithoutFailing)
{
    const std::string strData = MixedData(200000, 9);
    std::string strCompressed = Deflate(strData);
    // XOR with a nonzero value is sure to change the byte, whatever it was.
    strCompressed[strCompressed.size() / 2] ^= 0x55;
    strCompressed[strCompressed.size() / 2 + 1] ^= 0x55;
    ErrorID nLast = ERR_OK;
    const std::string strOut = Inflate(strCompressed, &nLast);
    // Damage looks like an ordinary end of data, so a caller cannot tell from the result alone
    // that something is missing.
    EXPECT_EQ(ERR_END_OF_DATA, nLast);
    EXPECT_FALSE(strOut == strData);

    // Input that is no zlib stream at all gives nothing.
    EXPECT_EQ("", Inflate("this is not compressed at all", &nLast));
}
