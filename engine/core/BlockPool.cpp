#include "engine/core/BlockPool.h"

#include <mutex>
#include <new>
#include <vector>

namespace tumblet::detail {

namespace {

// Sanitizer builds leave every block to the system heap, which finds uses after free.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGrain = 16;  // sizes are rounded up to this, which is also the alignment
constexpr std::size_t kLargest = 512;
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kSlabBytes = 16 * 1024;
static_assert(kGrain >= alignof(std::max_align_t));
constexpr std::align_val_t kAlign{kGrain};

struct FreeBlock {
    FreeBlock* next;
};

/// Per thread, so that no lock is taken: a block freed on another thread than the one that made
/// it joins that thread's list, which is fine since slabs are never given back.
struct Pools {
    FreeBlock* free[kClasses] = {};
    char* next[kClasses] = {};  // the unused rest of the current slab of each size
    char* end[kClasses] = {};
};
thread_local Pools t_pools;

/// Every slab made, kept reachable for the life of the process (leak checkers see it held).
void keepSlab(void* slab) {
    static std::mutex* mutex = new std::mutex;
    static std::vector<void*>* slabs = new std::vector<void*>;
    std::lock_guard lock(*mutex);
    slabs->push_back(slab);
}

}  // namespace

bool poolInUse() { return kPooled; }

void* poolAllocate(std::size_t size) {
    // The system heap's own alignment is 8 bytes on some targets (WebAssembly): every block and
    // slab is asked for at the pool's.
    if (!kPooled || size == 0 || size > kLargest) return ::operator new(size, kAlign);
    const std::size_t c = (size - 1) / kGrain;
    Pools& p = t_pools;
    if (FreeBlock* b = p.free[c]) {
        p.free[c] = b->next;
        return b;
    }
    const std::size_t bytes = (c + 1) * kGrain;
    if (static_cast<std::size_t>(p.end[c] - p.next[c]) < bytes) {
        char* slab = static_cast<char*>(::operator new(kSlabBytes, kAlign));
        keepSlab(slab);
        p.next[c] = slab;
        p.end[c] = slab + kSlabBytes;
    }
    void* block = p.next[c];
    p.next[c] += bytes;
    return block;
}

void poolRelease(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (!kPooled || size == 0 || size > kLargest) {
        ::operator delete(block, size, kAlign);
        return;
    }
    FreeBlock* b = static_cast<FreeBlock*>(block);
    Pools& p = t_pools;
    const std::size_t c = (size - 1) / kGrain;
    b->next = p.free[c];
    p.free[c] = b;
}

}  // namespace tumblet::detail
