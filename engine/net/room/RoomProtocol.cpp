#include "engine/net/room/RoomProtocol.h"

#include "engine/net/codec/FrameCodec.h"
#include "engine/net/codec/SerializeUtil.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <limits>

namespace tumblet::room {
namespace {

std::vector<std::uint8_t> frameOf(Kind kind, std::int32_t are, std::int32_t command, const std::any& payload) {
    return net::frameBytes(static_cast<std::uint8_t>(kind), are, command, payload);
}

}  // namespace

std::vector<std::uint8_t> frame(Kind kind, std::int32_t are, std::int32_t command, const nlohmann::json& fields) {
    return frameOf(kind, are, command, fields.is_null() ? std::any() : std::any(fields.dump()));
}

std::vector<std::uint8_t> frame(Kind kind, std::int32_t are, std::int32_t command, const std::vector<float>& floats) {
    return frameOf(kind, are, command, std::any(floats));
}

Message parse(std::span<const std::uint8_t> body) {
    if (body.size() < 9) throw ProtocolError("a frame body shorter than 9 bytes");
    Message m;
    m.kind = static_cast<Kind>(body[0]);
    std::memcpy(&m.are, body.data() + 1, 4);
    std::memcpy(&m.command, body.data() + 5, 4);
    if (body.size() == 9) return m;
    std::any payload;
    try {
        payload = net::SerializeUtil::decode(body.subspan(9));
    } catch (const std::exception& e) { throw ProtocolError(std::string("a bad payload: ") + e.what()); }
    if (const auto* text = std::any_cast<std::string>(&payload)) {
        m.fields = nlohmann::json::parse(*text, nullptr, false);
        if (!m.fields.is_object()) throw ProtocolError("a payload that is not one JSON object");
    } else if (const auto* floats = std::any_cast<std::vector<float>>(&payload)) {
        m.floats = *floats;
    } else {
        throw ProtocolError("a payload that is neither a text nor an array of floats");
    }
    return m;
}

float FloatsInPlace::operator[](std::size_t i) const {
    float f;
    std::memcpy(&f, bytes + 4 * i, 4);
    return f;
}

bool FloatsInPlace::allFinite() const {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, bytes + 4 * i, 4);
        if ((bits & 0x7f800000u) == 0x7f800000u) return false;  // all exponent bits: an infinity or a NaN
    }
    return true;
}

std::optional<FloatsInPlace> floatsInPlace(std::span<const std::uint8_t> body) {
    // The payload of an empty array as frame() writes it: the stream header, the array record
    // (its id, its length, the element type) and, after the numbers, the stream's end. Taken
    // from the encoder itself, so that only its own layout is read in place.
    static const std::vector<std::uint8_t> empty = [] {
        const std::vector<std::uint8_t> f = frame(Kind::Transform, 0, 0, std::vector<float>{});
        return std::vector<std::uint8_t>(f.begin() + 4 + 9, f.end());
    }();
    constexpr std::size_t kHeader = 9;
    const std::size_t prefix = empty.size() - 1;  // all but the end byte
    const std::size_t lengthAt = prefix - 5;      // the array's length, before the element type
    // The layout is checked once against an array of one number: the same bytes but the length
    // and the number. Should the encoder ever write otherwise, every payload goes the long way.
    static const bool layoutKnown = [&] {
        if (prefix < 5) return false;
        const std::vector<std::uint8_t> f = frame(Kind::Transform, 0, 0, std::vector<float>{0.0f});
        const std::vector<std::uint8_t> one(f.begin() + 4 + 9, f.end());
        std::vector<std::uint8_t> expected = empty;
        const std::int32_t n = 1;
        std::memcpy(expected.data() + lengthAt, &n, 4);
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(prefix), 4, 0);
        return one == expected;
    }();
    if (!layoutKnown || body.size() < kHeader + empty.size()) return std::nullopt;
    const std::uint8_t* payload = body.data() + kHeader;
    const std::size_t numbers = body.size() - kHeader - empty.size();
    if (numbers % 4 != 0) return std::nullopt;
    const std::size_t count = numbers / 4;
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    std::int32_t length;
    std::memcpy(&length, payload + lengthAt, 4);
    if (length < 0 || static_cast<std::size_t>(length) != count) return std::nullopt;
    if (std::memcmp(payload, empty.data(), lengthAt) != 0 ||
        std::memcmp(payload + lengthAt + 4, empty.data() + lengthAt + 4, prefix - lengthAt - 4) != 0 ||
        payload[prefix + numbers] != empty.back())
        return std::nullopt;
    return FloatsInPlace{payload + prefix, count};
}

bool sentByClient(std::uint8_t kind) { return kind >= 1 && kind <= 5; }

}  // namespace tumblet::room
