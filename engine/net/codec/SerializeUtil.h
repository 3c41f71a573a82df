#pragma once
// Turns payload values into binary object streams and back, through the app's table of payload
// types (PayloadTypes::defaults()).

#include <any>
#include <cstdint>
#include <span>
#include <vector>

namespace tumblet::net {

class SerializeUtil {
public:
    /// The stream of `value`, header to MessageEnd. Throws nrbf::NrbfError for a value whose type
    /// is not registered.
    static std::vector<std::uint8_t> encode(const std::any& value);
    /// The root object of the stream in `value`. Throws nrbf::NrbfError for a malformed stream or
    /// one whose objects are not all of registered payload classes.
    static std::any decode(std::span<const std::uint8_t> value);
};

}  // namespace tumblet::net
