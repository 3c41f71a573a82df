// The block pool behind scene objects and components: every size gets a block of its own that is
// aligned and big enough, live blocks never share bytes, and a freed block serves the next request
// of its size.

#include "engine/core/BlockPool.h"
#include "engine/core/GameObject.h"
#include "tests/support/EngineTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace tumblet::test {
namespace {

TEST(BlockPoolTest, BlocksOfEverySizeAreAlignedAndNeverShareBytes) {
    std::vector<std::pair<char*, std::size_t>> live;
    for (int round = 0; round < 3; ++round)
        for (std::size_t size : {1, 8, 15, 16, 17, 100, 144, 152, 160, 511, 512, 513, 4000}) {
            char* p = static_cast<char*>(detail::poolAllocate(size));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << size;
            std::memset(p, 0xAB, size);
            live.emplace_back(p, size);
        }
    std::sort(live.begin(), live.end());
    for (std::size_t i = 1; i < live.size(); ++i)
        EXPECT_LE(live[i - 1].first + live[i - 1].second, live[i].first)
            << "sizes " << live[i - 1].second << " and " << live[i].second;
    for (auto [p, size] : live) detail::poolRelease(p, size);
}

TEST(BlockPoolTest, AFreedBlockServesTheNextRequestOfItsSize) {
    if (!detail::poolInUse()) GTEST_SKIP() << "sanitizer build: blocks come from the system heap";
    void* a = detail::poolAllocate(150);
    void* b = detail::poolAllocate(150);
    detail::poolRelease(a, 150);
    void* other = detail::poolAllocate(40);  // another size takes nothing from that list
    EXPECT_NE(other, a);
    EXPECT_EQ(detail::poolAllocate(145), a);
    detail::poolRelease(a, 145);
    detail::poolRelease(b, 150);
    detail::poolRelease(other, 40);
}

class BlockPoolEngineTest : public EngineTest {};

// Objects and components of several classes, freed through their bases, are made again in the
// same blocks: a wrong size on the way back would put a block on another size's list.
TEST_F(BlockPoolEngineTest, ObjectsFreedThroughTheirBasesComeBackInTheirBlocks) {
    if (!detail::poolInUse()) GTEST_SKIP() << "sanitizer build: blocks come from the system heap";
    std::vector<const void*> first;
    for (int i = 0; i < 50; ++i) {
        GameObject& g = engine->createObject("Piece");
        first.push_back(&g);
        first.push_back(&g.transform());
    }
    for (GameObject* g : std::vector<GameObject*>(engine->roots().begin(), engine->roots().end())) engine->destroy(*g);
    frames(2);
    std::vector<const void*> second;
    for (int i = 0; i < 50; ++i) {
        GameObject& g = engine->createObject("Piece");
        second.push_back(&g);
        second.push_back(&g.transform());
    }
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace tumblet::test
