#include "Platform/linux/LargeBlocks.h"

#include <malloc.h>

namespace platform::x11 {

void returnLargeBlocksWhenFreed() {
    // Setting the bound at all keeps glibc from moving it. It would otherwise rise to the
    // largest block freed (a window capture, another application's menu of 100,000 rows),
    // and the next such blocks would come from the heap and stay there after each use.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

void returnFreedMemory() { malloc_trim(0); }

}  // namespace platform::x11
