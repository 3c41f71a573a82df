#pragma once
// A byte buffer with one cursor shared by reads and writes, little-endian throughout. Strings are
// written as their UTF-8 byte count in 7-bit groups (lowest first, high bit = more follows), then
// the bytes. The message frame is built and read with it.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tumblet::net {

/// Reading past the end of a ByteArray.
class EndOfDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ByteArray {
public:
    /// Empty and growable; position 0.
    ByteArray() = default;
    /// Over the given bytes, its size fixed to them; position 0. Writing past the end throws.
    explicit ByteArray(std::vector<std::uint8_t> buff);
    explicit ByteArray(std::span<const std::uint8_t> buff);

    void write(std::int32_t value);
    void write(std::uint8_t value);
    void write(bool value);
    void write(std::string_view value);
    void write(const char* value) { write(std::string_view(value)); }
    void write(const std::string& value) { write(std::string_view(value)); }
    void write(std::span<const std::uint8_t> value);  ///< the bytes themselves, no length prefix
    void write(const std::vector<std::uint8_t>& value) { write(std::span<const std::uint8_t>(value)); }
    void write(double value);
    void write(float value);
    void write(std::int64_t value);

    /// One read per write above; each throws EndOfDataError when the bytes run out (the position
    /// is then left where the read started). A bool is true for any non-zero byte.
    void read(std::int32_t& value);
    void read(std::uint8_t& value);
    void read(bool& value);
    void read(std::string& value);
    void read(double& value);
    void read(float& value);
    void read(std::int64_t& value);
    /// The next `length` bytes, or all that remain if fewer.
    void read(std::vector<std::uint8_t>& value, int length);

    int Position() const { return static_cast<int>(m_pos); }
    int Length() const { return static_cast<int>(m_bytes.size()); }
    bool Readnable() const { return m_pos < m_bytes.size(); }
    /// Moves the cursor back to 0.
    void reposition() { m_pos = 0; }
    /// A new array holding every byte of the buffer, whatever the position.
    std::vector<std::uint8_t> getBuff() const;
    /// Moves the bytes out (the buffer is empty afterwards).
    std::vector<std::uint8_t> takeBuff();
    /// Closes the buffer; any later read or write throws std::logic_error.
    void Close();

private:
    void put(const void* data, std::size_t n);
    void take(void* data, std::size_t n, const char* what);
    void checkOpen() const;

    std::vector<std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    bool m_fixed = false;
    bool m_closed = false;
};

}  // namespace tumblet::net
