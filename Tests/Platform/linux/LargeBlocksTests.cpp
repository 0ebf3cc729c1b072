#include "Platform/linux/LargeBlocks.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::x11 {
namespace {

// The whole pages inside each block, and how many of them are resident.
struct Pages {
    std::size_t resident = 0;
    std::size_t total = 0;
};

Pages residentPagesInside(const std::vector<char*>& blocks, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    Pages pages;
    for (char* block : blocks) {
        const auto begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
        const auto end = (reinterpret_cast<std::uintptr_t>(block) + size) / page * page;
        if (end <= begin) continue;
        std::vector<unsigned char> states((end - begin) / page);
        if (::mincore(reinterpret_cast<void*>(begin), end - begin, states.data()) != 0) continue;
        for (const unsigned char state : states) {
            ++pages.total;
            if (state & 1) ++pages.resident;
        }
    }
    return pages;
}

// Freed blocks below one still in use stay resident until the heap gives them back.
TEST(LargeBlocks, FreedBlocksInsideTheHeapGoBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#else
    constexpr std::size_t size = 64 * 1024;
    std::vector<char*> blocks;
    for (int i = 0; i < 256; ++i) {
        auto* block = static_cast<char*>(std::malloc(size));
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5a, size);
        blocks.push_back(block);
    }
    // Keeps the heap's top in use, so freeing the others cannot shrink it.
    auto* pin = static_cast<char*>(std::malloc(size));
    ASSERT_NE(pin, nullptr);
    std::memset(pin, 0x5a, size);
    for (char* block : blocks) std::free(block);

    const Pages before = residentPagesInside(blocks, size);
    ASSERT_GT(before.total, 0u);
    EXPECT_GT(before.resident, before.total * 9 / 10) << "freeing alone gives nothing back";
    returnFreedMemory();
    const Pages after = residentPagesInside(blocks, size);
    EXPECT_LT(after.resident, after.total / 10);
    std::free(pin);
#endif
}

}  // namespace
}  // namespace platform::x11
