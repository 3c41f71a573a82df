#pragma once
// The room protocol: the message kinds that room clients and the room server exchange, carried in
// the project's message frame (4-byte length, type byte, `are`, `command`, optional payload in the
// binary object format). The type byte is the kind; `are` carries a view or player id; the payload
// is a string holding one JSON object for the kinds that have fields, or an array of floats for
// transform updates. The table of kinds and fields is in docs/online.md.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tumblet::room {

/// Message kinds. Client to server count from 1, server to client from 101.
enum class Kind : std::uint8_t {
    JoinOrCreate = 1,  ///< {"room": name, "maxPlayers": n}
    Spawn = 2,         ///< are = view id; {"template", "x", "y", "z", "rotation", "group", "data"}
    Transform = 3,     ///< are = view id; floats [x, y, z, rotation, state...] (4 to kMaxTransformFloats)
    Despawn = 4,       ///< are = view id (a copy of the sender's own)
    Leave = 5,         ///< leaves the current room

    Welcome = 101,      ///< are = the player's number
    Joined = 102,       ///< {"room", "description", "maxPlayers", "players": [numbers]}
    JoinRefused = 103,  ///< {"room", "reason"}
    Spawned = 104,      ///< are = view id, command = owner; the fields of Spawn
    Moved = 105,        ///< are = view id, command = owner; the floats of Transform
    Removed = 106,      ///< are = view id
    RoomChanged = 107,  ///< {"description", "players": [numbers]}
    Refused = 108,      ///< are = the kind refused; {"reason"}
    Redirect = 109,     ///< {"room", "host", "port", "wsPort"}: the room lives on that server
};

/// View ids are handed out per player: player p owns the ids p * kViewsPerPlayer + 1 to
/// (p + 1) * kViewsPerPlayer - 1, so a client names its copies at once, without a round trip.
inline constexpr std::int32_t kViewsPerPlayer = 1000;
inline constexpr std::int32_t ownerOfView(std::int32_t viewId) { return viewId / kViewsPerPlayer; }

/// Largest frame body either side accepts (a longer length drops the sender).
inline constexpr std::int32_t kMaxBody = 16 * 1024;
/// Longest room name in bytes, and longest extra data of a spawn.
inline constexpr std::size_t kMaxRoomName = 64;
inline constexpr std::size_t kMaxExtraData = 1024;
/// Most numbers a transform update may carry: x, y, z and rotation, then the copy's own state
/// (its scale and animation, see docs/online.md), which the server relays without reading.
inline constexpr std::size_t kMaxTransformFloats = 64;

/// One message, decoded.
struct Message {
    Kind kind{};
    std::int32_t are = 0;
    std::int32_t command = 0;
    nlohmann::json fields;      ///< the JSON object payload (null when there is none)
    std::vector<float> floats;  ///< the float array payload (transforms)
};

/// A body that cannot be read as a room message.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The frame of a message with a JSON object payload (none when `fields` is null).
std::vector<std::uint8_t> frame(Kind kind, std::int32_t are, std::int32_t command, const nlohmann::json& fields = {});
/// The frame of a message with a float array payload.
std::vector<std::uint8_t> frame(Kind kind, std::int32_t are, std::int32_t command, const std::vector<float>& floats);
/// Reads one frame body. Throws ProtocolError for a short body, a bad payload, a payload of the
/// wrong kind (neither string nor float array) or a string that is not one JSON object.
Message parse(std::span<const std::uint8_t> body);

/// The numbers of a float array payload laid out exactly as frame() writes one, read where they
/// lie in the body (little-endian binary32 each): what the relay checks and passes on without
/// decoding the payload or copying it.
struct FloatsInPlace {
    const std::uint8_t* bytes = nullptr;
    std::size_t count = 0;
    float operator[](std::size_t i) const;
    /// Whether every number is finite (no infinity, no NaN).
    bool allFinite() const;
};
/// The numbers of `body`'s payload when it is a float array in frame()'s own layout; nullopt for
/// any other body (parse() reads those, and refuses what is malformed).
std::optional<FloatsInPlace> floatsInPlace(std::span<const std::uint8_t> body);

/// Whether the kind is one a client may send.
bool sentByClient(std::uint8_t kind);

}  // namespace tumblet::room
