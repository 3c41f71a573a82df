#pragma once
// How the fuzz targets of the network readers turn an input into what a socket gives: receives
// of 1 to 256 bytes, the first byte of each chunk giving its length less one, appended to a
// receive cache that the reader then cuts.

#include "engine/net/codec/FrameCodec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tumblet::fuzz {

/// Appends each receive of `data` to `cache` and calls `cut(cache)` after it; stops early when
/// `cut` returns false (the reader gave up on the peer).
template <typename Cut>
void forEachReceive(const std::uint8_t* data, std::size_t size, net::ByteList& cache, Cut cut) {
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t n = std::min<std::size_t>(1 + data[pos], size - pos - 1);
        ++pos;
        cache.append(std::span<const std::uint8_t>(data + pos, n));
        pos += n;
        if (!cut(cache)) return;
    }
}

}  // namespace tumblet::fuzz
