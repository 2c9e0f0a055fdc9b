// The filter host channel's rings on Linux: bytes through a small ring and
// around its end, a full ring, a peer's indices that cannot be (a broken
// host), and the channel's sleeping sides: woken by the peer's bytes or
// room, ended by the peer's end, bounded by a timeout.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/RingChannel.h"
#include "platform/posix/SharedRing.h"

namespace {

using Step = DSharedRing::Step;
using Result = DRingChannel::Result;

constexpr std::size_t smallRing = 16;

// One ring in this process, a writer's and a reader's view of it.
struct RingPair {
    DRingControl control{};
    unsigned char bytes[smallRing] = {};
    DSharedRing writer;
    DSharedRing reader;

    RingPair()
    {
        writer.attach(&control, bytes, smallRing);
        reader.attach(&control, bytes, smallRing);
    }
};

std::vector<unsigned char> counting(std::size_t count, unsigned start = 0)
{
    std::vector<unsigned char> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(start + i * 7);
    return bytes;
}

TEST(SharedRing, BytesComeOutAsTheyWentInAroundTheEnd)
{
    RingPair ring;
    std::vector<unsigned char> sent, got;
    // Runs of 5 and reads of 3 and 7 put the indices at every offset of the ring.
    for (unsigned round = 0; round < 40; ++round) {
        const std::vector<unsigned char> run = counting(5, round);
        std::size_t moved = 0;
        ASSERT_EQ(ring.writer.put(run.data(), run.size(), moved), Step::moved);
        ASSERT_EQ(moved, run.size());
        sent.insert(sent.end(), run.begin(), run.end());
        unsigned char out[7];
        ASSERT_EQ(ring.reader.take(out, round % 2 == 0 ? 3 : 7, moved), Step::moved);
        got.insert(got.end(), out, out + moved);
    }
    unsigned char rest[smallRing];
    std::size_t moved = 0;
    while (ring.reader.take(rest, sizeof rest, moved) == Step::moved)
        got.insert(got.end(), rest, rest + moved);
    EXPECT_EQ(got, sent);
    EXPECT_EQ(ring.control.produced.load(), 200u);
    EXPECT_EQ(ring.control.consumed.load(), 200u);
}

TEST(SharedRing, AFullRingTakesNothingMoreUntilRead)
{
    RingPair ring;
    const std::vector<unsigned char> run = counting(smallRing + 4);
    std::size_t moved = 0;
    ASSERT_EQ(ring.writer.put(run.data(), run.size(), moved), Step::moved);
    EXPECT_EQ(moved, smallRing);
    EXPECT_EQ(ring.writer.put(run.data(), run.size(), moved), Step::none);
    EXPECT_EQ(moved, 0u);
    unsigned char out[3];
    ASSERT_EQ(ring.reader.take(out, sizeof out, moved), Step::moved);
    ASSERT_EQ(ring.writer.put(run.data() + smallRing, 4, moved), Step::moved);
    EXPECT_EQ(moved, 3u);
    unsigned char empty[1];
    RingPair fresh;
    EXPECT_EQ(fresh.reader.take(empty, sizeof empty, moved), Step::none);
}

// What a broken peer may write into the shared indices: each is refused,
// and nothing is copied.
TEST(SharedRing, APeersImpossibleIndexBreaksTheRingAndMovesNothing)
{
    struct Case {
        const char* what;
        bool reading;
        std::uint64_t index;
    };
    // The reader has taken 8 of 10 bytes; the writer has put 10, 8 of them read.
    const Case cases[] = {
        {"written back before what was seen", true, 9},
        {"written back to zero", true, 0},
        {"more than the ring ahead", true, 8 + smallRing + 1},
        {"near the end of the index range", true, ~std::uint64_t(0)},
        {"read past what was written", false, 11},
        {"read back before what was seen", false, 7},
        {"read far past what was written", false, ~std::uint64_t(0) - 3},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        RingPair ring;
        const std::vector<unsigned char> run = counting(10);
        std::size_t moved = 0;
        ASSERT_EQ(ring.writer.put(run.data(), run.size(), moved), Step::moved);
        unsigned char out[smallRing];
        ASSERT_EQ(ring.reader.take(out, 8, moved), Step::moved);
        ASSERT_EQ(ring.writer.put(run.data(), 0, moved), Step::none);
        if (test.reading) {
            ring.control.produced.store(test.index);
            std::fill(out, out + sizeof out, 0xEE);
            EXPECT_EQ(ring.reader.take(out, sizeof out, moved), Step::broken);
            EXPECT_EQ(out[0], 0xEE);
        } else {
            ring.control.consumed.store(test.index);
            EXPECT_EQ(ring.writer.put(run.data(), run.size(), moved), Step::broken);
            EXPECT_EQ(ring.control.produced.load(), 10u);
        }
        EXPECT_EQ(moved, 0u);
    }
}

// Both sides of a channel in this process: library's created, host's adopted.
struct ChannelPair {
    DRingChannel library;
    DRingChannel host;

    ChannelPair()
    {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        int memory = -1;
        std::string error;
        EXPECT_TRUE(library.create(ends[0], memory, error)) << error;
        EXPECT_TRUE(host.adopt(ends[1], memory));
        close(memory);
    }
};

// Reads until count bytes came or the channel gives other than done.
Result readAll(DRingChannel& channel, std::vector<unsigned char>& got, std::size_t count, int timeoutMs)
{
    std::vector<unsigned char> buffer(64 * 1024);
    while (got.size() < count) {
        std::size_t received = 0;
        const Result result = channel.read(buffer.data(), buffer.size(), timeoutMs, received);
        if (result != Result::done) return result;
        got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(received));
    }
    return Result::done;
}

TEST(RingChannel, ASleepingReaderWakesForBytes)
{
    ChannelPair pair;
    const std::vector<unsigned char> request = counting(300);
    std::vector<unsigned char> got;
    Result result = Result::ended;
    // Without the doorbell the reader would see the bytes only after its timeout.
    std::thread reader([&] { result = readAll(pair.host, got, request.size(), 20000); });
    // Long past the readers' look before sleeping.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto written = std::chrono::steady_clock::now();
    EXPECT_EQ(pair.library.write(request.data(), request.size(), -1), Result::done);
    reader.join();
    EXPECT_LT(std::chrono::steady_clock::now() - written, std::chrono::seconds(10));
    EXPECT_EQ(result, Result::done);
    EXPECT_EQ(got, request);
}

TEST(RingChannel, AWriterWaitsForRoomUntilTheReaderTakesIt)
{
    ChannelPair pair;
    // Four times the ring toward the library, in one write.
    const std::vector<unsigned char> answer = counting(1024 * 1024, 3);
    Result written = Result::ended;
    std::thread writer([&] { written = pair.host.write(answer.data(), answer.size(), -1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::vector<unsigned char> got;
    EXPECT_EQ(readAll(pair.library, got, answer.size(), 5000), Result::done);
    writer.join();
    EXPECT_EQ(written, Result::done);
    EXPECT_EQ(got, answer);
}

TEST(RingChannel, AWriteIsBoundedInAllHoweverThePeerMakesRoom)
{
    // A peer that never reads, and one that takes a byte now and then:
    // each wait for room is short, the write's bound holds for them all.
    for (const bool trickling : {false, true}) {
        SCOPED_TRACE(trickling ? "peer takes a byte every 5 ms" : "peer never reads");
        ChannelPair pair;
        const std::vector<unsigned char> request = counting(1024 * 1024, 5);
        std::atomic<bool> writing{true};
        std::thread peer([&] {
            unsigned char byte = 0;
            std::size_t received = 0;
            while (trickling && writing) {
                pair.host.read(&byte, 1, 5, received);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(pair.library.write(request.data(), request.size(), 100), Result::timedOut);
        const auto took = std::chrono::steady_clock::now() - start;
        writing = false;
        peer.join();
        EXPECT_GE(took, std::chrono::milliseconds(100));
        // Far less than the trickle would take to drain the request.
        EXPECT_LT(took, std::chrono::seconds(5));
    }
}

TEST(RingChannel, AReadTimesOutWithNothingAndThenReadsWhatCame)
{
    ChannelPair pair;
    std::size_t received = 0;
    unsigned char buffer[16];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pair.library.read(buffer, sizeof buffer, 20, received), Result::timedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_EQ(received, 0u);
    const unsigned char late[] = {1, 2, 3};
    EXPECT_EQ(pair.host.write(late, sizeof late, -1), Result::done);
    EXPECT_EQ(pair.library.read(buffer, sizeof buffer, 20, received), Result::done);
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + received),
              std::vector<unsigned char>(late, late + 3));
}

TEST(RingChannel, APeerThatEndsWakesTheSleeperAfterItsLastBytes)
{
    // The reader sleeping when the peer ends; the writer waiting for room.
    for (const bool waitingWriter : {false, true}) {
        SCOPED_TRACE(waitingWriter ? "writer waiting for room" : "reader sleeping");
        ChannelPair pair;
        const std::vector<unsigned char> last = counting(waitingWriter ? 1024 * 1024 : 100);
        Result result = Result::done;
        std::vector<unsigned char> got;
        std::thread waiting([&] {
            result = waitingWriter ? pair.host.write(last.data(), last.size(), -1)
                                   : readAll(pair.library, got, 200, -1);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (waitingWriter) {
            pair.library.close();
        } else {
            EXPECT_EQ(pair.host.write(last.data(), last.size(), -1), Result::done);
            pair.host.close();
        }
        waiting.join();
        EXPECT_EQ(result, Result::ended);
        if (!waitingWriter) {
            EXPECT_EQ(got, last);
        }
    }
}

}  // namespace
