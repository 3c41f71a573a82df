// Memory that a scene freed goes back to the system once the next scene has run its first frames.
// Left to the C library, freed blocks in the middle of the heap (a scene's pictures, sounds and
// objects, below what later scenes allocated) stayed in the process: a player who had been through
// the title menu and the games list carried 4 to 5 MB of theirs into the room maze.

#include "tests/support/EngineTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tumblet::test {
namespace {

// The C library's heap only: a sanitizer's allocator holds freed blocks back on purpose.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TUMBLET_OWN_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TUMBLET_OWN_HEAP 0
#endif
#endif
#ifndef TUMBLET_OWN_HEAP
#define TUMBLET_OWN_HEAP 1
#endif

#if defined(__GLIBC__) && TUMBLET_OWN_HEAP
/// The process's own memory (heap and private mappings) in KB, from /proc/self/smaps_rollup.
long anonymousKb() {
    std::ifstream in("/proc/self/smaps_rollup");
    std::string key;
    long kb = -1;
    while (in >> key) {
        if (key == "Anonymous:") {
            in >> kb;
            break;
        }
        in.ignore(1 << 12, '\n');
    }
    return kb;
}

TEST_F(EngineTest, MemoryFreedWithASceneGoesBackToTheSystemAfterTheNextSceneLoads) {
    writeAsset("scenes/next.json", R"({"objects": [{"name": "A"}]})");
    if (anonymousKb() < 0) GTEST_SKIP() << "no /proc/self/smaps_rollup here";
    // 16 MB of the heap in blocks the C library keeps in the heap (each under its mapping size),
    // with a small block after them so that they are not at its top, all written to.
    constexpr std::size_t kBlock = 64 * 1024, kBlocks = 256;
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(std::malloc(kBlock));
        std::memset(blocks.back(), 1, kBlock);
    }
    void* above = std::malloc(64);
    const long held = anonymousKb();
    for (void* b : blocks) std::free(b);
    engine->loadScene("next");
    frames(3);
    const long after = anonymousKb();
    std::free(above);
    EXPECT_LT(after, held - 12 * 1024) << held << " KB with the blocks, " << after << " KB three frames after they were freed";
}
#endif

}  // namespace
}  // namespace tumblet::test
