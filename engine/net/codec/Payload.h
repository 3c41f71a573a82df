#pragma once
// The payload of a message: any value of a registered payload type, or none (an empty std::any).
//
// Registered by default (see PayloadTypes):
//   std::string                                   a string
//   std::int32_t, std::int64_t, bool, float,      boxed primitives (a number, flag or character
//   double, std::uint8_t, char16_t                  sent on its own)
//   std::vector<T> of those primitives            arrays of primitives (T[] on the wire)
//   std::vector<std::string>                      string arrays (string[]; null items are refused)
//   std::vector<std::any>                         object arrays (object[]; empty items are null)
//   List<T> of any of the above element types     generic lists (List<T> on the wire)
//   PlayerInfo, std::vector<PlayerInfo>,          the game's own record, its arrays and lists
//   List<PlayerInfo>

#include <any>
#include <cstdint>
#include <string>
#include <vector>

namespace tumblet::net {

/// A generic list on the wire, as opposed to a plain array (std::vector). Same interface as a vector.
template <typename T>
class List : public std::vector<T> {
public:
    using std::vector<T>::vector;
    List() = default;
    explicit List(std::vector<T> v) : std::vector<T>(std::move(v)) {}
};

/// A player as other clients see it: the game's own payload class ("Tumblet.PlayerInfo").
struct PlayerInfo {
    std::int32_t id = 0;
    std::string name;
    float x = 0;
    float y = 0;
    std::int64_t score = 0;
    bool online = false;
    friend bool operator==(const PlayerInfo&, const PlayerInfo&) = default;
};

}  // namespace tumblet::net
