/*
 * Exercises buffering and transforming streams in both directions against fakes that record, cut
 * short or fail. On the way out, bytes collect until a block or chunk is full, and the rest leaves
 * with Finish or the destructor. On the way in, whole chunks are fetched from the source and
 * smaller reads are served from them. Filter streams run each chunk through a filter and mark the
 * last call as final. Targets and filters are declared before the writers that use them, because a
 * writer's destructor may still pass bytes on.
 */
#include "foundation/BufferedInStream.h"
#include "foundation/BufferedOutStream.h"
#include "foundation/TransformInStream.h"
#include "foundation/TransformOutStream.h"

#include "StreamFakes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Returns the code instead of asserting it, since several tests expect a failure. nLocal takes the
// count when the caller does not want it.
ErrorID WriteText(ISerialStream64Out& stream, const std::string& strText, Stream64::Size* pWritten = nullptr)
{
    Stream64::Size nLocal = 0;
    return stream.Write(strText.data(), strText.size(), pWritten ? pWritten : &nLocal);
}

// On its own i * 7 repeats every 256 bytes. Adding i / 251 breaks that: byte 0 is 0, while byte
// 256 is 1792 + 1, which becomes 1 as a char. Data shifted by 256 bytes therefore does not compare
// equal.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = (char)(i * 7 + i / 251);
    return s;
}

// Reads everything through the stream in reads of nStep bytes.
std::string ReadAll(ISerialStream64In& stream, size_t nStep, ErrorID* pLast = nullptr)
{
    std::string strAll;
    std::string buffer(nStep, '\0');
    for (;;)
    {
        Stream64::Size nRead = 0;
        const ErrorID nResult = stream.Read(&buffer[0], nStep, &nRead);
        // Kept before the result is looked at, because the read that reports the end or a failure
        // may still bring bytes.
        strAll.append(buffer.data(), (size_t)nRead);
        if (nResult != ERR_OK)
        {
            if (pLast)
                *pLast = nResult;
            return strAll;
        }
    }
}

} // namespace

TEST(BufferedOutStream, PassesWholeBlocksAndTheRestWhenFinished)
{
    CRecordingOutStream target;
    {
        CBufferedOutStream writer(&target, 4);
        Stream64::Size nWritten = 0;
        EXPECT_EQ(ERR_OK, WriteText(writer, "abc", &nWritten));
        EXPECT_EQ(3u, nWritten);
        // Three bytes do not fill a block of 4, so they count as written while the writer still
        // holds them.
        EXPECT_TRUE(target.blocks.empty());
        EXPECT_EQ(ERR_OK, WriteText(writer, "de", &nWritten));
        EXPECT_EQ(2u, nWritten);
        EXPECT_EQ(std::vector<std::string>({"abcd"}), target.blocks);
        EXPECT_EQ(1u, writer.GetPendingLength());
        // The pending "e" and these nine bytes make ten: two blocks of 4 go out and "mn" waits.
        EXPECT_EQ(ERR_OK, WriteText(writer, "fghijklmn"));
        EXPECT_EQ(std::vector<std::string>({"abcd", "efgh", "ijkl"}), target.blocks);
    }
    // Destroying an unfinished writer passes the rest on.
    EXPECT_EQ(std::vector<std::string>({"abcd", "efgh", "ijkl", "mn"}), target.blocks);
}

TEST(BufferedOutStream, FinishReturnsTheFailureOfTheLastBlock)
{
    CRecordingOutStream target;
    target.nFailAt = 2;
    CBufferedOutStream writer(&target, 4);
    // "abcd" is the target's first call and succeeds. "ef" waits for Finish, whose call is the
    // second one and fails.
    EXPECT_EQ(ERR_OK, WriteText(writer, "abcdef"));
    EXPECT_EQ(target.nFailWith, writer.Finish());
    // The result stays, and the finished writer takes nothing more.
    EXPECT_EQ(target.nFailWith, writer.Finish());
    EXPECT_TRUE(writer.IsFinished());
    EXPECT_EQ(ERR_NOT_OPEN, WriteText(writer, "x"));
    // Neither the repeated Finish nor the refused write reached the target.
    EXPECT_EQ(2, target.nCalls);
}

TEST(BufferedOutStream, FailureIsRememberedAndReportedByFinish)
{
    CRecordingOutStream target;
    target.nFailAt = 1;
    CBufferedOutStream writer(&target, 4);
    Stream64::Size nWritten = 99;
    EXPECT_EQ(target.nFailWith, WriteText(writer, "abcdef", &nWritten));
    // Not even "ef" counts as taken, since it lies behind the lost block.
    EXPECT_EQ(0u, nWritten);
    // Bytes behind a lost block would land in the wrong place: the writer stays failed.
    EXPECT_EQ(target.nFailWith, WriteText(writer, "gh"));
    EXPECT_EQ(target.nFailWith, writer.Finish());
    // The second write and Finish answered from the remembered failure without another call.
    EXPECT_EQ(1, target.nCalls);
}

TEST(BufferedOutStream, TargetThatTakesPartOrNothingIsNotSuccess)
{
    // A target that takes 3 of each block gets the rest offered again.
    CRecordingOutStream partial;
    partial.nAcceptLimit = 3;
    {
        CBufferedOutStream writer(&partial, 4);
        // Of "abcd" the target takes "abc", and the "d" left over must go out before "efgh" to
        // keep the order.
        EXPECT_EQ(ERR_OK, WriteText(writer, "abcdefgh"));
        EXPECT_EQ(ERR_OK, writer.Finish());
    }
    EXPECT_EQ("abcdefgh", partial.All());

    // A target that takes nothing and answers success would loop for ever.
    CRecordingOutStream deaf;
    deaf.bAcceptNothing = true;
    CBufferedOutStream writer(&deaf, 4);
    // Four bytes fill the block, so this write already meets the target, and success with 0 bytes
    // taken becomes ERR_SHORT_TRANSFER.
    EXPECT_EQ(ERR_SHORT_TRANSFER, WriteText(writer, "abcd"));
    EXPECT_EQ(ERR_SHORT_TRANSFER, writer.Finish());

    CBufferedOutStream orphan(nullptr, 4);
    // Without a target, even a byte that would only have been buffered is refused.
    EXPECT_EQ(ERR_NOT_OPEN, WriteText(orphan, "a"));
}

TEST(FilterOutStream, HandsTheFilterWholeChunksAndOneFinalCall)
{
    // A full chunk goes to the filter as not final, because more data may follow. So 16 bytes end
    // with an empty final call, while 13 end with the 5 left after one chunk of 8. Even an empty
    // stream gets its final call.
    struct Case { size_t nData; std::vector<CRecordingFilter::Call> expected; };
    const Case cases[] = {
        {16, {{8, false}, {8, false}, {0, true}}},
        {0, {{0, true}}},
        {13, {{8, false}, {5, true}}},
        {7, {{7, true}}},
    };
    for (const Case& c : cases)
    {
        CRecordingOutStream target;
        CRecordingFilter filter(8);
        // Has to come out once behind the data, so with 0 bytes written the target receives "END"
        // alone.
        filter.strTrailer = "END";
        const std::string strData = Pattern(c.nData);
        {
            CFilterOutStream writer(&target, &filter);
            EXPECT_EQ(8u, writer.GetThreshold());
            EXPECT_EQ(ERR_OK, WriteText(writer, strData));
            EXPECT_EQ(ERR_OK, writer.Finish());
        }
        ASSERT_EQ(c.expected.size(), filter.calls.size()) << c.nData;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ(c.expected[i].nLength, filter.calls[i].nLength) << c.nData << " call " << i;
            EXPECT_EQ(c.expected[i].bFinal, filter.calls[i].bFinal) << c.nData << " call " << i;
        }
        EXPECT_EQ(strData + "END", target.All());
    }
}

TEST(FilterOutStream, DestructionWithoutFinishStillFinishesTheFilter)
{
    CRecordingOutStream target;
    CRecordingFilter filter(8);
    {
        CFilterOutStream writer(&target, &filter);
        WriteText(writer, "abc");
    }
    ASSERT_EQ(1u, filter.calls.size());
    EXPECT_TRUE(filter.calls[0].bFinal);
    EXPECT_EQ("abc", target.All());
}

TEST(FilterOutStream, FailuresWhileFinishingAChainReachTheCaller)
{
    // outer filter -> inner filter -> buffered writer -> failing target
    CRecordingOutStream target;
    target.nFailAt = 1;
    CRecordingFilter innerFilter(16), outerFilter(32);
    CBufferedOutStream buffered(&target, 64);
    CFilterOutStream inner(&buffered, &innerFilter);
    CFilterOutStream outer(&inner, &outerFilter);
    // The outer stage passes on 32 bytes and holds 8. The inner one passes those 32 as two chunks
    // of 16, and the buffered writer keeps them, as its block is 64.
    EXPECT_EQ(ERR_OK, WriteText(outer, Pattern(40)));   // everything still held by the stages
    EXPECT_EQ(0, target.nCalls);
    // Stages are finished from the outside in, since each hands its rest to the next, which must
    // still accept it. The last 8 bytes bring the buffered writer to 40, so only its own Finish
    // meets the failing target.
    EXPECT_EQ(ERR_OK, outer.Finish());
    EXPECT_EQ(ERR_OK, inner.Finish());
    EXPECT_EQ(target.nFailWith, buffered.Finish());

    // A failing filter during the final flush.
    CRecordingOutStream sink;
    CRecordingFilter failing(8);
    failing.nFailAt = 2;
    CFilterOutStream writer(&sink, &failing);
    // The first 8 bytes pass the filter during this write. The other 4 go to it in Finish, as the
    // second call, which fails; the 8 already passed on stay in the sink.
    EXPECT_EQ(ERR_OK, WriteText(writer, Pattern(12)));
    EXPECT_EQ(failing.nFailWith, writer.Finish());
    EXPECT_EQ(Pattern(8), sink.All());

    // A target that takes fewer bytes than the transform gave.
    CRecordingOutStream shortTarget;
    shortTarget.nAcceptLimit = 5;
    CRecordingFilter plain(8);
    CFilterOutStream shortWriter(&shortTarget, &plain);
    // Unlike the buffered writer, the filter writer does not offer the rest again: 5 of 8 bytes
    // taken is a failure.
    EXPECT_EQ(ERR_SHORT_TRANSFER, WriteText(shortWriter, Pattern(8)));
}

TEST(BufferedInStream, ServesReadsFromWholeChunks)
{
    CDribbleInStream source("0123", 100);
    CBufferedInStream reader(&source, 16);
    char buffer[10];
    Stream64::Size nRead = 0;
    EXPECT_EQ(ERR_END_OF_DATA, reader.Read(buffer, 10, &nRead));
    EXPECT_EQ(4u, nRead);
    EXPECT_EQ("0123", std::string(buffer, 4));

    CDribbleInStream big("abcdefghij", 100);
    CBufferedInStream chunked(&big, 64);
    EXPECT_EQ(ERR_OK, chunked.Read(buffer, 3, &nRead));
    // The first fetch asked for up to 64 bytes and brought all ten, so the reads up to "j" must
    // not call the source again.
    const int nCallsAfterFirst = big.nCalls;
    EXPECT_EQ(ERR_OK, chunked.Read(buffer, 3, &nRead));
    EXPECT_EQ("def", std::string(buffer, 3));
    // A null buffer still uses up "gh" here, whereas CBufferStream delivers nothing for one and
    // stays in place.
    EXPECT_EQ(ERR_OK, chunked.Read(nullptr, 2, &nRead));   // skipped
    EXPECT_EQ(ERR_OK, chunked.Read(buffer, 2, &nRead));
    EXPECT_EQ("ij", std::string(buffer, 2));
    EXPECT_EQ(nCallsAfterFirst, big.nCalls);
    EXPECT_EQ(ERR_END_OF_DATA, chunked.Read(buffer, 1, &nRead));
    EXPECT_EQ(0u, nRead);

    CBufferedInStream orphan(nullptr, 4);
    EXPECT_EQ(ERR_NOT_OPEN, orphan.Read(buffer, 1, &nRead));
}

TEST(BufferedInStream, ShortChunksInTheMiddleAreNotTheEnd)
{
    // The source reports end of data with every short chunk; only a chunk that brings
    // nothing ends the data.
    const std::string strData = Pattern(1000);
    CDribbleInStream source(strData, 30);
    CBufferedInStream reader(&source, 64);
    char buffer[500];
    Stream64::Size nRead = 0;
    // At most 30 bytes come at a time, so 500 bytes take at least 17 fetches, and the reader must
    // go on past each short one.
    EXPECT_EQ(ERR_OK, reader.Read(buffer, 500, &nRead));
    EXPECT_EQ(500u, nRead);
    ErrorID nLast = ERR_OK;
    EXPECT_EQ(strData.substr(500), ReadAll(reader, 77, &nLast));
    EXPECT_EQ(ERR_END_OF_DATA, nLast);

    // A failure of the source after some bytes gives those bytes and the failure.
    CDribbleInStream failing(strData, 10);
    failing.nFailAt = 3;
    CBufferedInStream failingReader(&failing, 10);
    // Two calls bring 10 bytes each and the third fails, so 20 of the 50 bytes arrive together
    // with the failure code.
    EXPECT_EQ(failing.nFailWith, failingReader.Read(buffer, 50, &nRead));
    EXPECT_EQ(20u, nRead);
}

TEST(FilterInStream, ShortOutputOfAStageIsNotTheEndOfTheData)
{
    // Each stage below gives two bytes less than a chunk, as the record decrypter does.
    std::string strData = Pattern(10 * 64);
    CDribbleInStream source(strData, 1 << 20);
    CRecordingFilter dropper(64);
    dropper.nDropPerCall = 2;
    CFilterInStream inner(&source, &dropper);
    CRecordingFilter passer(64);
    // The inner stage turns each 64 bytes into 62, so this stage, which works in chunks of 64,
    // meets short output long before the data ends.
    CFilterInStream outer(&inner, &passer);

    std::string strExpected;
    // Ten chunks each lose their last two bytes, which leaves 620 of the 640.
    for (size_t i = 0; i < strData.size(); i += 64)
        strExpected += strData.substr(i, 62);
    ErrorID nLast = ERR_OK;
    EXPECT_EQ(strExpected, ReadAll(outer, 100, &nLast));
    EXPECT_EQ(ERR_END_OF_DATA, nLast);

    // Every raw chunk is one whole chunk of the source, and only the closing call is final.
    ASSERT_EQ(11u, dropper.calls.size());
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ(64u, dropper.calls[i].nLength);
        EXPECT_FALSE(dropper.calls[i].bFinal);
    }
    // The tenth chunk was full and went in as not final, so the end needs a call of its own
    // without bytes.
    EXPECT_EQ(0u, dropper.calls[10].nLength);
    EXPECT_TRUE(dropper.calls[10].bFinal);
}

TEST(FilterInStream, FilterFailureEndsTheRead)
{
    CDribbleInStream source(Pattern(300), 1 << 20);
    CRecordingFilter filter(100);
    filter.nFailAt = 2;
    CFilterInStream reader(&source, &filter);
    char buffer[300];
    Stream64::Size nRead = 0;
    // The first chunk of 100 passes and the second fails in the filter: the read stops there,
    // keeps the 100 bytes and returns the filter's own code.
    EXPECT_EQ(filter.nFailWith, reader.Read(buffer, 300, &nRead));
    EXPECT_EQ(100u, nRead);
}
