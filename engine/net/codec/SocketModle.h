#pragma once
// One message: the type byte, two 32-bit header values and an optional payload.

#include "engine/core/Errors.h"

#include <any>
#include <cstdint>
#include <optional>
#include <typeinfo>

namespace tumblet::net {

class SocketModle {
public:
    std::uint8_t type = 0;     ///< first header value: message type
    std::int32_t are = 0;      ///< second header value
    std::int32_t command = 0;  ///< third header value: command
    std::any message;          ///< the payload, or none (empty)

    SocketModle() = default;
    SocketModle(std::uint8_t t, std::int32_t a, std::int32_t c, std::any m)
        : type(t), are(a), command(c), message(std::move(m)) {}

    /// The payload as a T: nullopt when there is none; InvalidCastError when it is of another type.
    template <typename T>
    std::optional<T> GetMessage() const {
        if (!message.has_value()) return std::nullopt;
        const T* v = std::any_cast<T>(&message);
        if (!v)
            throw InvalidCastError(std::string("the message payload is a ") + message.type().name() + ", not a " +
                                   typeid(T).name());
        return *v;
    }
};

}  // namespace tumblet::net
