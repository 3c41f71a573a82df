#pragma once
// Memory for scene objects and components (Object's own operator new and delete): blocks of a few
// fixed sizes carved from larger slabs, and a free list per size that hands the last freed block
// out first. A map of a thousand rooms makes and frees four thousand such blocks at a time, more
// than the system heap keeps at hand per size, and its general path costs several times the
// pool's. Slabs are never given back: a scene's blocks serve the next one.

#include <cstddef>

namespace tumblet::detail {

/// A block of at least `size` bytes, aligned for any object of up to 16-byte alignment. Sizes
/// above the pool's largest go to the system heap.
void* poolAllocate(std::size_t size);
/// Returns a block from poolAllocate of the same `size`.
void poolRelease(void* block, std::size_t size) noexcept;
/// False in sanitizer builds, where every block comes from the system heap (which then finds uses
/// after free).
bool poolInUse();

/// A standard allocator on the pool, for the small lists every scene object has (its components).
template <typename T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <typename U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(poolAllocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { poolRelease(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace tumblet::detail
