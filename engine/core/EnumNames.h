#pragma once
// Optional names of enum values for scene files: specialise EnumNames<E> with
//   static constexpr std::pair<const char*, E> values[] = {{"Name", E::Name}, ...};
// Scene files may then give the name or the integer; dumps always write the integer.

#include <utility>

namespace tumblet {
template <typename E>
struct EnumNames;
}
