/*
 * Converts room messages to frame bytes and frame bodies back to messages. Building passes through
 * one helper that gives the frame codec an optional payload; reading takes a fixed nine-byte head,
 * then lets the decoded payload's type decide which member of the message is filled.
 */
#include "engine/net/room/RoomProtocol.h"

#include "engine/net/codec/FrameCodec.h"
#include "engine/net/codec/SerializeUtil.h"

#include <cstring>

namespace tumblet::room {
namespace {

std::vector<std::uint8_t> frameOf(Kind kind, std::int32_t are, std::int32_t command, const std::any& payload) {
    return net::frameBytes(static_cast<std::uint8_t>(kind), are, command, payload);
}

} // namespace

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
    // Offsets 1 and 5 follow the kind byte, and memcpy is used because they need not be aligned; a
    // body of exactly 9 bytes has no payload and leaves fields null.
    std::memcpy(&m.are, body.data() + 1, 4);
    std::memcpy(&m.command, body.data() + 5, 4);
    if (body.size() == 9) return m;
    std::any payload;
    try {
        payload = net::SerializeUtil::decode(body.subspan(9));
    } catch (const std::exception& e) {
        throw ProtocolError(std::string("a bad payload: ") + e.what());
    }
    if (const auto* text = std::any_cast<std::string>(&payload)) {
        // With exceptions turned off, broken JSON gives a discarded value, which fails the object
        // test just as an array or a number does.
        m.fields = nlohmann::json::parse(*text, nullptr, false);
        if (!m.fields.is_object()) throw ProtocolError("a payload that is not one JSON object");
    } else if (const auto* floats = std::any_cast<std::vector<float>>(&payload)) {
        m.floats = *floats;
    } else {
        throw ProtocolError("a payload that is neither a text nor an array of floats");
    }
    return m;
}

bool sentByClient(std::uint8_t kind) { return kind >= 1 && kind <= 5; }

} // namespace tumblet::room
