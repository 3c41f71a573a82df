/*
 * Builds message frames for sending and turns received bytes back into records. Incoming bytes
 * collect in a ByteList, where bodyLength judges the length prefix before anything else is read.
 * Then either decodeFrame copies a body out for decodeRecord, or decodeNextRecord decodes it in
 * place. A frame leaves the cache only when all its bytes are there and its body has been copied
 * or decoded.
 */
#include "engine/net/codec/FrameCodec.h"

#include "engine/core/Log.h"
#include "engine/net/codec/ByteArray.h"
#include "engine/net/codec/PayloadTypes.h"
#include "engine/net/codec/SerializeUtil.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <cstring>

namespace tumblet::net {

void ByteList::append(std::span<const std::uint8_t> bytes) {
    // Consumed bytes are erased only once they fill at least half of the storage, so the bytes
    // moved never outnumber those reclaimed: with 100 stored and 60 consumed, 40 move; with 30
    // consumed, nothing does.
    if (m_head > 0 && m_head >= m_bytes.size() / 2) {
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

void ByteList::dropFront(std::size_t n) {
    m_head += n;
    if (m_head == m_bytes.size()) clear();
}

void ByteList::clear() {
    m_bytes.clear();
    m_head = 0;
}

std::vector<std::uint8_t> frameBytes(std::uint8_t type, std::int32_t are, std::int32_t command, const std::any& message) {
    ByteArray body;
    body.write(type);
    body.write(are);
    body.write(command);
    // An empty message adds no bytes, which leaves a body of exactly 9; the readers take that
    // length to mean no payload.
    if (message.has_value()) body.write(SerializeUtil::encode(message));
    ByteArray frame;
    frame.write(static_cast<std::int32_t>(body.Length()));
    frame.write(body.getBuff());
    return frame.takeBuff();
}

namespace {

// The body length at the front of `data`, or -1 while fewer than 4 bytes are there.
std::int64_t bodyLength(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return -1;
    std::int32_t length;
    std::memcpy(&length, data, 4);
    if (length < 0) throw FrameError(fmt::format("the frame length {} is negative", length));
    // The type, `are` and `command` alone take 9 bytes: a shorter body is no frame at all, and the
    // bytes after it could never be read in step.
    if (length < kFrameHeader)
        throw FrameError(fmt::format("the frame length {} is below the {} bytes of its header", length, kFrameHeader));
    if (length > kMaxFrameBody)
        throw FrameError(fmt::format("the frame length {} is above the limit of {} bytes", length, kMaxFrameBody));
    return length;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decodeFrame(ByteList& cache) {
    const std::int64_t length = bodyLength(cache.data(), cache.size());
    // The negative test has to come first: with fewer than 4 bytes cached, size() - 4 would wrap
    // round to a huge number. A body of 9 bytes needs 13 cached; at 12 the frame still waits.
    if (length < 0 || cache.size() - 4 < static_cast<std::size_t>(length)) return std::nullopt;
    std::vector<std::uint8_t> body(cache.data() + 4, cache.data() + 4 + length);
    cache.dropFront(4 + static_cast<std::size_t>(length));
    return body;
}

std::optional<std::vector<std::uint8_t>> decodeFrame(std::vector<std::uint8_t>& cache) {
    const std::int64_t length = bodyLength(cache.data(), cache.size());
    if (length < 0 || cache.size() - 4 < static_cast<std::size_t>(length)) return std::nullopt;
    std::vector<std::uint8_t> body(cache.begin() + 4, cache.begin() + 4 + length);
    cache.erase(cache.begin(), cache.begin() + 4 + length);
    return body;
}

SocketModle decodeRecord(std::vector<std::uint8_t> body) {
    ByteArray ba(std::move(body));
    SocketModle sm;
    ba.read(sm.type);
    ba.read(sm.are);
    ba.read(sm.command);
    if (ba.Readnable()) {
        std::vector<std::uint8_t> payload;
        ba.read(payload, ba.Length() - ba.Position());
        sm.message = SerializeUtil::decode(payload);
        if (!Log::silenced()) Log::line(payloadText(sm.message));
    }
    ba.Close();
    return sm;
}

std::optional<SocketModle> decodeNextRecord(ByteList& cache) {
    const std::int64_t length = bodyLength(cache.data(), cache.size());
    if (length < 0 || cache.size() - 4 < static_cast<std::size_t>(length)) return std::nullopt;
    const std::uint8_t* body = cache.data() + 4;
    SocketModle sm;
    sm.type = body[0];
    std::memcpy(&sm.are, body + 1, 4);
    std::memcpy(&sm.command, body + 5, 4);
    if (length > 9) {
        sm.message = SerializeUtil::decode(std::span<const std::uint8_t>(body + 9, static_cast<std::size_t>(length) - 9));
        if (!Log::silenced()) Log::line(payloadText(sm.message));
    }
    // The cut comes last because `body` points into the cache's own storage, and because a throw
    // from decode or payloadText must leave the frame where it was.
    cache.dropFront(4 + static_cast<std::size_t>(length));
    return sm;
}

std::string payloadText(const std::any& message) {
    if (const std::string* s = std::any_cast<std::string>(&message)) return *s;
    // An indent of -1 keeps the JSON on one line, and `replace` puts U+FFFD for invalid UTF-8
    // where dump would otherwise throw.
    return PayloadTypes::defaults().toJson(message).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tumblet::net
