// The message client's receive side against the memory bandwidth it cannot beat: back-to-back
// 13-byte frames fed as 1024-byte receives are cut, turned into records and queued (log silenced),
// next to a plain memcpy of the same bytes; and a payload round trip through the binary format.

#include "engine/core/Log.h"
#include "engine/net/codec/FrameCodec.h"
#include "engine/net/codec/Payload.h"
#include "engine/net/codec/SerializeUtil.h"
#include "game/net/NetWork.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace tumblet::net;

namespace {

// A transport whose receives the benchmark completes by hand, on the calling thread.
class FeedTransport : public tumblet::Transport {
public:
    // An empty error code means success, so the client sees a connection at once and no socket is
    // opened.
    std::error_code connect(const std::string&, std::uint16_t, std::chrono::milliseconds) override { return {}; }
    void receive(std::span<std::uint8_t> buffer, ReceiveHandler done) override {
        // Only a view is kept: the caller's memory must stay valid until feed writes into it.
        m_buffer = buffer;
        m_done = std::move(done);
    }
    std::error_code send(std::span<const std::uint8_t>) override { return {}; }
    void close() override {}
    void shutdown() override {}

    // Completes the pending receive with n bytes. A receive must be outstanding, and n must not
    // exceed the size of its buffer.
    void feed(const std::uint8_t* data, std::size_t n) {
        std::memcpy(m_buffer.data(), data, n);
        // The handler is moved out first because it may call receive again while it runs, which
        // assigns m_done anew.
        ReceiveHandler done = std::move(m_done);
        done({}, n);
    }

private:
    std::span<std::uint8_t> m_buffer;
    ReceiveHandler m_done;
};

// Whole frames only, as many as fit: 1 << 20 bytes hold 80659 frames of 13 bytes, so the result is
// 1048567 bytes long.
std::vector<std::uint8_t> frames(std::size_t bytes) {
    const std::vector<std::uint8_t> one = frameBytes(1, 2, 3, {});
    std::vector<std::uint8_t> out;
    out.reserve(bytes);
    for (std::size_t i = 0; i + one.size() <= bytes; i += one.size()) out.insert(out.end(), one.begin(), one.end());
    return out;
}

void frameCut(benchmark::State& state, std::size_t bytes) {
    tumblet::Log::setSilenced(true);
    const std::vector<std::uint8_t> stream = frames(bytes);
    auto transport = std::make_unique<FeedTransport>();
    // Taken before the move below hands ownership to the client; the reference is good only while
    // the transport lives.
    FeedTransport& feed = *transport;
    NetWork nw(NetSettings{}, std::move(transport));
    for (auto _ : state) {
        // 1024 is 78 frames and 10 bytes, so the first receive ends inside the 79th frame and the
        // client must carry the rest over.
        for (std::size_t i = 0; i < stream.size(); i += 1024)
            feed.feed(stream.data() + i, std::min<std::size_t>(1024, stream.size() - i));
        state.PauseTiming();
        // Checked and emptied outside the timing; without the clear, the next pass would count
        // this pass's records too.
        if (nw.smlist.size() != stream.size() / 13) state.SkipWithError("a frame was lost");
        nw.smlist.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    tumblet::Log::setSilenced(false);
}

void BM_FrameCut1MB(benchmark::State& state) { frameCut(state, 1 << 20); }
void BM_FrameCut8MB(benchmark::State& state) { frameCut(state, 8 << 20); }

void BM_Memcpy1MB(benchmark::State& state) {
    // The same bytes as in BM_FrameCut1MB, so the two throughputs compare directly.
    const std::vector<std::uint8_t> stream = frames(1 << 20);
    std::vector<std::uint8_t> target(stream.size());
    for (auto _ : state) {
        std::memcpy(target.data(), stream.data(), stream.size());
        // Together with the clobber below, this keeps the compiler from dropping a copy nobody
        // reads.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

void BM_NrbfRoundTrip(benchmark::State& state) {
    const PlayerInfo player{42, "Player One", 12.5f, -3.25f, 987654321, true};
    for (auto _ : state) {
        const std::vector<std::uint8_t> bytes = SerializeUtil::encode(player);
        std::any back = SerializeUtil::decode(bytes);
        benchmark::DoNotOptimize(back);
    }
}

}  // namespace

BENCHMARK(BM_Memcpy1MB);
BENCHMARK(BM_FrameCut1MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameCut8MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NrbfRoundTrip);
BENCHMARK_MAIN();
