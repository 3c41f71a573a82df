// The byte buffer and the message frame: byte layouts, cutting frames off the receive cache and
// reading frame bodies into records.

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/net/codec/ByteArray.h"
#include "engine/net/codec/FrameCodec.h"
#include "engine/net/codec/Payload.h"
#include "engine/net/nrbf/Nrbf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tumblet::net;
using Bytes = std::vector<std::uint8_t>;

// Each case starts from a fresh buffer, so its bytes are exactly what one write lambda produced,
// and the position equals their count with any length prefix included.
TEST(ByteArray, EveryWriteHasItsLittleEndianLayout) {
    struct Case {
        const char* name;
        std::function<void(ByteArray&)> write;
        Bytes bytes;
    };
    // Numbers go out lowest byte first: -2 is 0xFFFFFFFE, so FE leads, and -1 << 32 puts its four
    // zero bytes before the four FF bytes. 7.8f has the bits 0x40F9999A and is written 9A 99 F9
    // 40.
    const std::vector<Case> cases = {
        {"int", [](ByteArray& b) { b.write(std::int32_t{-2}); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"byte", [](ByteArray& b) { b.write(std::uint8_t{0xAB}); }, {0xAB}},
        {"bool",
         [](ByteArray& b) {
             b.write(true);
             b.write(false);
         },
         {1, 0}},
        {"empty string", [](ByteArray& b) { b.write(""); }, {0}},
        {"UTF-8 string counts bytes", [](ByteArray& b) { b.write("你好"); }, {6, 0xE4, 0xBD, 0xA0, 0xE5, 0xA5, 0xBD}},
        {"200-byte string has a 2-byte prefix", [](ByteArray& b) { b.write(std::string(200, 'a')); },
         [] {
             // The prefix carries 7 bits per byte, low group first, and a set top bit says another
             // byte follows. 200 is 1 * 128 + 72, so the first byte is 72 | 0x80 = 0xC8 and the
             // second is 1.
             Bytes v{0xC8, 0x01};
             v.insert(v.end(), 200, 'a');
             return v;
         }()},
        {"bytes without prefix",
         [](ByteArray& b) {
             // With no prefix, the stream does not say how long the run is; the reader has to pass
             // a count.
             b.write(Bytes{1, 2, 3});
         },
         {1, 2, 3}},
        {"double", [](ByteArray& b) { b.write(5.6); }, {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x16, 0x40}},
        {"float", [](ByteArray& b) { b.write(7.8f); }, {0x9A, 0x99, 0xF9, 0x40}},
        {"long", [](ByteArray& b) { b.write(std::int64_t{-1} << 32); }, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteArray b;
        c.write(b);
        EXPECT_EQ(b.getBuff(), c.bytes);
        EXPECT_EQ(b.Position(), static_cast<int>(c.bytes.size()));
    }
}

TEST(ByteArray, ReadsGiveBackWhatWasWrittenThroughOneCursor) {
    ByteArray b;
    b.write(std::int32_t{std::numeric_limits<std::int32_t>::min()});
    b.write(std::uint8_t{7});
    b.write(true);
    b.write("héllo");
    b.write(-0.0);
    b.write(std::numeric_limits<float>::infinity());
    b.write(std::numeric_limits<std::int64_t>::max());
    // Reads and writes share the cursor, and the writes left it at the end. Without this step the
    // first read would find no data.
    b.reposition();
    std::int32_t i;
    std::uint8_t u;
    bool f;
    std::string s;
    double d;
    float x;
    std::int64_t l;
    // Nothing in the buffer marks types, so the reads must follow the order of the writes; the
    // comma operator guarantees left to right.
    b.read(i), b.read(u), b.read(f), b.read(s), b.read(d), b.read(x), b.read(l);
    EXPECT_EQ(i, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(u, 7);
    EXPECT_TRUE(f);
    EXPECT_EQ(s, "héllo");
    // -0.0 == 0.0 holds, so only the sign bit shows that the value survived.
    EXPECT_TRUE(std::signbit(d));
    EXPECT_EQ(x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(l, std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(b.Readnable());
    // getBuff returns every byte, whatever the position.
    EXPECT_EQ(b.getBuff().size(), static_cast<std::size_t>(b.Length()));
    b.reposition();
    EXPECT_EQ(b.getBuff().size(), static_cast<std::size_t>(b.Length()));
}

TEST(ByteArray, ReadingPastTheEndFailsExceptForByteRuns) {
    ByteArray b(Bytes{5, 'a', 'b', 2, 0});
    std::string s;
    EXPECT_THROW(b.read(s), EndOfDataError);  // prefix says 5 bytes, 4 remain
    // A failed string read puts the cursor back before the prefix it had already read, which is
    // why the next read still gets the 5.
    EXPECT_EQ(b.Position(), 0);
    std::int64_t l;
    std::uint8_t u;
    // Takes the 5 and leaves four bytes, fewer than the eight a 64-bit integer needs.
    b.read(u);
    EXPECT_THROW(b.read(l), EndOfDataError);
    Bytes rest;
    // A byte run is cut to what remains instead of throwing. Getting all four bytes also shows
    // that the failed integer read consumed nothing.
    b.read(rest, 100);
    EXPECT_EQ(rest, (Bytes{'a', 'b', 2, 0}));
    // At the end the run is empty, and the earlier content of the output is replaced, not kept.
    b.read(rest, 1);
    EXPECT_TRUE(rest.empty());
    // A bool is true for any non-zero byte; a fixed-size buffer does not grow.
    ByteArray c(Bytes{2});
    bool f = false;
    c.read(f);
    EXPECT_TRUE(f);
    // The buffer was built from one byte and the read above used it up, so there is no room left
    // for a write.
    EXPECT_THROW(c.write(std::uint8_t{1}), std::length_error);
    c.Close();
    EXPECT_THROW(c.getBuff(), std::logic_error);
}

TEST(Frame, WriteOfNoPayloadIsThirteenBytes) {
    // The length counts type, are and command, 1 + 4 + 4 = 9, but not its own four bytes, hence 13
    // in total.
    EXPECT_EQ(frameBytes(1, 2, 3, {}), (Bytes{9, 0, 0, 0, 1, 2, 0, 0, 0, 3, 0, 0, 0}));
}

TEST(Frame, CutsCompleteFramesOnlyInOrder) {
    const Bytes a = frameBytes(1, -1, std::numeric_limits<std::int32_t>::min(), {});
    const Bytes b = frameBytes(2, 0, 0, std::string("hi"));
    ByteList cache;
    cache.append(a);
    cache.append(b);
    // Each call takes one frame off the front of the cache and returns its body without the four
    // length bytes.
    auto first = decodeFrame(cache);
    auto second = decodeFrame(cache);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, Bytes(a.begin() + 4, a.end()));
    EXPECT_EQ(*second, Bytes(b.begin() + 4, b.end()));
    EXPECT_FALSE(decodeFrame(cache));
    EXPECT_TRUE(cache.empty());

    // Split over three receives: nothing until the last byte is there; the cache is left alone.
    for (std::size_t cut1 : {1u, 3u, 4u, 5u, 12u}) {
        SCOPED_TRACE(cut1);
        ByteList split;
        // The cuts fall inside the length (1, 3), right after it (4), after the type byte (5) and
        // one byte short of the end of the header (12).
        split.append(std::span(b).first(cut1));
        EXPECT_FALSE(decodeFrame(split));
        split.append(std::span(b).subspan(cut1, b.size() - 1 - cut1));
        EXPECT_FALSE(decodeFrame(split));
        // An incomplete frame must not lose its length bytes, or the next call would take body
        // bytes for a length.
        EXPECT_EQ(split.size(), b.size() - 1);
        split.append(std::span(b).last(1));
        auto body = decodeFrame(split);
        ASSERT_TRUE(body);
        EXPECT_EQ(body->size(), b.size() - 4);
    }

    // The plain-vector form behaves the same.
    Bytes v = a;
    // Six bytes of the second frame are a whole length and two body bytes, so the length is known
    // but the body is not there.
    v.insert(v.end(), b.begin(), b.begin() + 6);
    EXPECT_TRUE(decodeFrame(v));
    EXPECT_EQ(v, Bytes(b.begin(), b.begin() + 6));
    EXPECT_FALSE(decodeFrame(v));
}

TEST(Frame, BadLengthsAndShortBodiesFail) {
    ByteList negative;
    // Read as a signed integer this length is -1.
    negative.append(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1});
    EXPECT_THROW(decodeFrame(negative), FrameError);
    ByteList huge;
    // The largest positive length, 2^31 - 1, is refused from its four bytes alone; otherwise the
    // cache would grow while waiting for the body.
    huge.append(Bytes{0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_THROW(decodeFrame(huge), FrameError);
    // Eight bytes: the command lacks its last one.
    EXPECT_THROW(decodeRecord(Bytes{1, 2, 0, 0, 0, 3, 0, 0}), EndOfDataError);
    // A body shorter than its 9-byte header is refused as soon as its length is there, by both ways
    // of cutting, without waiting for bytes that could never make a frame.
    for (std::uint8_t length : {0, 1, 8}) {
        SCOPED_TRACE(static_cast<int>(length));
        ByteList cut, oneStep;
        cut.append(Bytes{length, 0, 0, 0});
        oneStep.append(Bytes{length, 0, 0, 0});
        EXPECT_THROW(decodeFrame(cut), FrameError);
        EXPECT_THROW(decodeNextRecord(oneStep), FrameError);
    }
    ByteList nine;
    // Nine is the smallest valid length, so the missing body means waiting, not an error.
    nine.append(Bytes{9, 0, 0, 0});
    EXPECT_FALSE(decodeFrame(nine));
    // The tenth byte makes this a body with a payload, and the payload reader's own error reaches
    // the caller unchanged.
    EXPECT_THROW(decodeRecord(Bytes{1, 2, 0, 0, 0, 3, 0, 0, 0, 0x42}), tumblet::net::nrbf::NrbfError);
}

TEST(Frame, BodiesBecomeRecordsAndPayloadsAreLogged) {
    tumblet::Log::setEcho(false);
    // The log is shared by the whole process and the checks below compare all of its lines, so
    // earlier entries have to go first.
    tumblet::Log::clear();
    // A 9-byte body has no payload and logs nothing.
    SocketModle none = decodeRecord(Bytes{1, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80});
    EXPECT_EQ(none.type, 1);
    EXPECT_EQ(none.are, -2);
    EXPECT_EQ(none.command, std::numeric_limits<std::int32_t>::min());
    EXPECT_FALSE(none.message.has_value());
    // A missing message gives an empty optional, while a message of another type throws, as the
    // PlayerInfo record shows below.
    EXPECT_FALSE(none.GetMessage<std::string>().has_value());
    EXPECT_TRUE(tumblet::Log::lines().empty());

    const PlayerInfo p{3, "Ann", 1.5f, 2, 10, true};
    const Bytes text = frameBytes(4, 5, 6, std::string("你好 world"));
    const Bytes player = frameBytes(4, 5, 6, p);
    const Bytes list = frameBytes(4, 5, 6, List<std::int32_t>{1, 2});
    // decodeRecord takes a body, so the four length bytes are skipped here.
    EXPECT_EQ(decodeRecord(Bytes(text.begin() + 4, text.end())).GetMessage<std::string>(), "你好 world");
    SocketModle rp = decodeRecord(Bytes(player.begin() + 4, player.end()));
    EXPECT_EQ(rp.GetMessage<PlayerInfo>(), p);
    EXPECT_THROW(rp.GetMessage<std::string>(), tumblet::InvalidCastError);
    // Decoded only for the line it logs.
    decodeRecord(Bytes(list.begin() + 4, list.end()));
    // One line per decoded payload, in decoding order; GetMessage adds none. A string is logged
    // bare, other values as JSON with sorted keys.
    const std::vector<std::string> expected = {
        "你好 world",
        R"({"id":3,"name":"Ann","online":true,"score":10,"x":1.5,"y":2.0})",
        "[1,2]",
    };
    EXPECT_EQ(tumblet::Log::lines(), expected);
    EXPECT_EQ(payloadText({}), "null");
}
