#pragma once
// The message frame on the TCP stream: a 4-byte little-endian body length, then the body — the
// type byte, `are` and `command` (4 bytes each) and, when the body is longer than 9 bytes, the
// payload as a binary object stream. Frames follow one another with nothing in between.

#include "engine/net/codec/SocketModle.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tumblet::net {

/// A frame that cannot be cut or read: a negative or oversized length, a body shorter than 9 bytes.
class FrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The receive cache: bytes received and not yet cut into frames. Cutting a frame off the front is
/// O(1); the consumed bytes are reclaimed when they make up more than half of the storage.
class ByteList {
public:
    void append(std::span<const std::uint8_t> bytes);
    std::size_t size() const { return m_bytes.size() - m_head; }
    bool empty() const { return size() == 0; }
    const std::uint8_t* data() const { return m_bytes.data() + m_head; }
    /// Drops the first n bytes (n <= size()).
    void dropFront(std::size_t n);
    void clear();

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_head = 0;
};

/// Frame bodies larger than this are refused (a corrupt or hostile length would otherwise make the
/// client buffer without bound while it waits for the rest).
inline constexpr std::int32_t kMaxFrameBody = 16 * 1024 * 1024;
/// The smallest frame body: the type byte, `are` and `command`.
inline constexpr std::int32_t kFrameHeader = 9;

/// The bytes of one frame. Throws nrbf::NrbfError when the payload's type is not registered.
std::vector<std::uint8_t> frameBytes(std::uint8_t type, std::int32_t are, std::int32_t command, const std::any& message);

/// Cuts one complete frame off the front of the cache and returns its body; nullopt (cache left
/// unchanged) while no complete frame is cached. Throws FrameError, as soon as the length is
/// cached, for a length below kFrameHeader or above kMaxFrameBody.
std::optional<std::vector<std::uint8_t>> decodeFrame(ByteList& cache);
std::optional<std::vector<std::uint8_t>> decodeFrame(std::vector<std::uint8_t>& cache);

/// Reads one frame body into a record; a payload is decoded and written to the debug log.
/// Throws EndOfDataError for a body shorter than 9 bytes and nrbf::NrbfError for a bad payload.
SocketModle decodeRecord(std::vector<std::uint8_t> body);

/// decodeFrame and decodeRecord in one step, without copying the body: the next complete frame's
/// record, cut off the cache; nullopt while no complete frame is cached. The receive side uses it.
/// Throws like decodeFrame for a bad length. On an error the cache is left as it was.
std::optional<SocketModle> decodeNextRecord(ByteList& cache);

/// How a payload is written to the debug log: a string as its text, none as "null", anything else
/// as one line of JSON of its value.
std::string payloadText(const std::any& message);

}  // namespace tumblet::net
