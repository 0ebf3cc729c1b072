#include "Platform/linux/LargeBlocks.h"

#include <malloc.h>

namespace platform::x11 {

void returnLargeBlocksWhenFreed() {
    // Setting the bound at all keeps glibc from moving it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

}  // namespace platform::x11
