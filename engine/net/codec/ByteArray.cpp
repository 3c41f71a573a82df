/*
 * Turns numbers, bools, strings and raw bytes into a flat byte sequence and back. Fixed-size
 * values pass through put and take, which do the bounds check, copy the host's own bytes and
 * advance the shared cursor. Strings add a variable-length count, which their read decodes by
 * itself. Since writes and reads move the same cursor, a buffer just written must be repositioned
 * before it is read from the start.
 */
#include "engine/net/codec/ByteArray.h"

#include <fmt/format.h>

#include <bit>
#include <cstring>

namespace tumblet::net {

// put and take copy values as they lie in memory, so the byte order written is the host's.
static_assert(std::endian::native == std::endian::little, "the codec assumes a little-endian host");

ByteArray::ByteArray(std::vector<std::uint8_t> buff) : m_bytes(std::move(buff)), m_fixed(true) {}

ByteArray::ByteArray(std::span<const std::uint8_t> buff) : m_bytes(buff.begin(), buff.end()), m_fixed(true) {}

void ByteArray::checkOpen() const {
    if (m_closed) throw std::logic_error("the byte buffer is closed");
}

void ByteArray::put(const void* data, std::size_t n) {
    checkOpen();
    // Writing before the end overwrites in place; the buffer grows only by what passes the end, so
    // the cursor never exceeds the size.
    if (m_pos + n > m_bytes.size()) {
        if (m_fixed) throw std::length_error("the byte buffer has a fixed size and is full");
        m_bytes.resize(m_pos + n);
    }
    // An empty span or string may carry a null pointer, which memcpy must not get even for zero
    // bytes.
    if (n) std::memcpy(m_bytes.data() + m_pos, data, n);
    m_pos += n;
}

void ByteArray::take(void* data, std::size_t n, const char* what) {
    checkOpen();
    // The cursor never exceeds the size, so this subtraction cannot wrap, while adding a huge n to
    // the cursor could.
    if (m_bytes.size() - m_pos < n)
        throw EndOfDataError(
            fmt::format("unable to read {} ({} bytes) at position {}: {} bytes remain", what, n, m_pos, m_bytes.size() - m_pos));
    if (n) std::memcpy(data, m_bytes.data() + m_pos, n);
    m_pos += n;
}

void ByteArray::write(std::int32_t value) { put(&value, 4); }
void ByteArray::write(std::uint8_t value) { put(&value, 1); }
void ByteArray::write(bool value) {
    const std::uint8_t b = value ? 1 : 0;
    put(&b, 1);
}
void ByteArray::write(double value) { put(&value, 8); }
void ByteArray::write(float value) { put(&value, 4); }
void ByteArray::write(std::int64_t value) { put(&value, 8); }
void ByteArray::write(std::span<const std::uint8_t> value) { put(value.data(), value.size()); }

void ByteArray::write(std::string_view value) {
    std::uint8_t prefix[5];
    std::size_t n = 0;
    auto count = static_cast<std::uint32_t>(value.size());
    while (count >= 0x80) {
        // A count of 300 gives 0xAC (low seven bits 0x2C plus the high bit), then 0x02.
        prefix[n++] = static_cast<std::uint8_t>(count | 0x80);
        count >>= 7;
    }
    prefix[n++] = static_cast<std::uint8_t>(count);
    put(prefix, n);
    put(value.data(), value.size());
}

void ByteArray::read(std::int32_t& value) { take(&value, 4, "an int"); }
void ByteArray::read(std::uint8_t& value) { take(&value, 1, "a byte"); }
void ByteArray::read(bool& value) {
    std::uint8_t b;
    take(&b, 1, "a bool");
    value = b != 0;
}
void ByteArray::read(double& value) { take(&value, 8, "a double"); }
void ByteArray::read(float& value) { take(&value, 4, "a float"); }
void ByteArray::read(std::int64_t& value) { take(&value, 8, "a long"); }

void ByteArray::read(std::string& value) {
    checkOpen();
    const std::size_t start = m_pos;
    std::uint32_t count = 0;
    for (int i = 0;; ++i) {
        // Five groups of seven bits cover a 32-bit count, so a sixth byte is refused.
        if (i == 5 || m_pos >= m_bytes.size()) {
            m_pos = start;
            throw EndOfDataError(fmt::format("unable to read a string length at position {}", start));
        }
        const std::uint8_t b = m_bytes[m_pos++];
        count |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) break;
    }
    if (count > m_bytes.size() - m_pos) {
        const std::size_t remain = m_bytes.size() - m_pos;
        // Going back before the prefix leaves the whole string unread.
        m_pos = start;
        throw EndOfDataError(
            fmt::format("unable to read a string of {} bytes at position {}: {} bytes remain", count, start, remain));
    }
    value.assign(reinterpret_cast<const char*>(m_bytes.data() + m_pos), count);
    m_pos += count;
}

void ByteArray::read(std::vector<std::uint8_t>& value, int length) {
    checkOpen();
    const std::size_t remain = m_bytes.size() - m_pos;
    // A negative length must become 0 before the cast, which would make it huge.
    const std::size_t n = length <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(length), remain);
    value.assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos + n));
    m_pos += n;
}

std::vector<std::uint8_t> ByteArray::getBuff() const {
    checkOpen();
    return m_bytes;
}

std::vector<std::uint8_t> ByteArray::takeBuff() {
    checkOpen();
    // The bytes are about to leave, and a cursor past the emptied buffer would break take's
    // subtraction.
    m_pos = 0;
    return std::move(m_bytes);
}

void ByteArray::Close() { m_closed = true; }

}  // namespace tumblet::net
