// The relay's reading of update numbers in place: the encoder's own float arrays are read with
// every number as it was written, and any other body is left to the full decoder; through the
// server, an update's numbers reach the others bit for bit, read in place or not.

#include "tests/engine/net/room/RawRoomClient.h"

#include "engine/net/room/RoomProtocol.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace tumblet::test {
namespace {

using room::Kind;

std::vector<std::uint32_t> bitsOf(const std::vector<float>& floats) {
    std::vector<std::uint32_t> out;
    for (const float f : floats) out.push_back(std::bit_cast<std::uint32_t>(f));
    return out;
}

/// Numbers whose bits a careless copy would change: signed zero, the smallest subnormal, the
/// largest float, a fraction.
std::vector<float> awkward(std::size_t n) {
    const float special[] = {-0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(), -1.0f / 3.0f,
                             1e-30f};
    std::vector<float> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(special[i % std::size(special)] * static_cast<float>(i % 3 == 0 ? 1 : -1));
    return out;
}

std::span<const std::uint8_t> bodyOf(const std::vector<std::uint8_t>& frame) {
    return std::span<const std::uint8_t>(frame).subspan(4);
}

TEST(RoomProtocol, TheEncodersFloatArraysAreReadInPlaceAndNothingElseIs) {
    for (const std::size_t n : {0u, 1u, 4u, 13u, 64u, 300u}) {
        const std::vector<float> floats = awkward(n);
        const std::vector<std::uint8_t> f = room::frame(Kind::Transform, 7001, 0, floats);
        const auto read = room::floatsInPlace(bodyOf(f));
        ASSERT_TRUE(read) << n << " numbers";
        ASSERT_EQ(read->count, n);
        std::vector<float> back(n);
        for (std::size_t i = 0; i < n; ++i) back[i] = (*read)[i];
        EXPECT_EQ(bitsOf(back), bitsOf(floats));
        EXPECT_TRUE(read->allFinite());
    }
    // Not finite: infinity and NaN of either sign, anywhere.
    for (const float bad :
         {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::nanf(""), -std::nanf("")}) {
        const auto f = room::frame(Kind::Transform, 7001, 0, std::vector<float>{1, 2, 3, 4, bad, 6});
        const auto read = room::floatsInPlace(bodyOf(f));
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->allFinite()) << bad;
    }
    // Any other body: the decoder's to read (or refuse).
    const std::vector<std::uint8_t> good = room::frame(Kind::Transform, 7001, 0, std::vector<float>{1, 2, 3, 4});
    const std::size_t payload = 4 + 9;
    auto changed = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> f = good;
        f[at] = value;
        return f;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> frame;
    };
    std::vector<std::uint8_t> cut = good;
    cut.pop_back();
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0x0b);
    const Case others[] = {
        {"no payload", room::frame(Kind::Transform, 7001, 0)},
        {"a JSON payload", room::frame(Kind::Transform, 7001, 0, nlohmann::json{{"x", 1}})},
        {"a count that is not the numbers'", changed(good.size() - 1 - 16 - 5, 5)},  // 5, where 4 numbers follow
        {"the end byte missing", cut},
        {"a byte after the end", longer},
        {"another root id", changed(payload + 1, 2)},
        {"another element type", changed(good.size() - 1 - 16 - 1, 6)},
        {"another record", changed(payload + 17, 0x10)},
    };
    for (const Case& c : others) EXPECT_FALSE(room::floatsInPlace(bodyOf(c.frame))) << c.name;
}

TEST(RoomProtocol, AnUpdatesNumbersReachTheOthersBitForBit) {
    ServerThread server;
    RawRoomClient a(server.port()), b(server.port());
    ASSERT_TRUE(joinWithCopies({&a, &b}, "rooms"));
    ASSERT_TRUE(a.expect(Kind::Spawned));
    for (const std::size_t n : {4u, 11u, 64u}) {
        const std::vector<float> floats = awkward(n);
        a.sendBytes(room::frame(Kind::Transform, a.viewId(), 0, floats));
        const auto moved = b.expect(Kind::Moved);
        ASSERT_TRUE(moved) << n;
        EXPECT_EQ(moved->are, a.viewId());
        EXPECT_EQ(moved->command, a.id());
        EXPECT_EQ(bitsOf(moved->floats), bitsOf(floats)) << n << " numbers";
    }
    // A later joiner is sent the last update as it came.
    RawRoomClient c(server.port());
    c.join("rooms");
    const auto last = c.expect(Kind::Moved);
    ASSERT_TRUE(last);
    EXPECT_EQ(bitsOf(last->floats), bitsOf(awkward(64)));
}

}  // namespace
}  // namespace tumblet::test
