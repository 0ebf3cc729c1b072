#pragma once

namespace platform::x11 {

// Has the C library map every large block (above 128 KiB) on its own and unmap it when it
// is freed. By default glibc raises that bound to the size of each mapped block freed,
// up to 32 MiB, so after the first window captures and wallpapers the next ones come from
// the heap, whose freed room stays with the process: every opening of the switcher then
// kept some more. Call before anything is allocated in earnest.
void returnLargeBlocksWhenFreed();

// Gives the system back the pages of every free block of the heap, in every thread's
// arena: freed small blocks otherwise stay resident until the heap's top is free. Costs a
// walk over the free blocks; for the end of a burst, not for a loop.
void returnFreedMemory();

}  // namespace platform::x11
