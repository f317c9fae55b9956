// Many small blocks in the script space, for the texts of the standard library's
// strings: scripts make and drop short texts all the time, which the space's own
// first-fit allocator (meant for images and instances) would pay for with a walk of its
// free ranges each time.
//
// Blocks come in size classes of 16 to 2048 bytes, carved from 64 KiB pages taken from
// the space; each class keeps a list of its free blocks, so a request and a release
// cost O(1). Larger blocks go to the space itself. Pages stay with their class once
// taken. What the allocator knows of a block lives on the host side, never next to the
// block: a script can write anywhere in its space, and a release of an address that is
// no live block of ours is ignored. One thread.
#pragma once

#include <cstdint>

// A block of at least size bytes (not cleared), or 0 when the space is full.
uint32_t scSmall_Alloc(uint32_t size);

// Releases a block of scSmall_Alloc; false (nothing done) for 0 and any other address.
bool scSmall_Free(uint32_t address);

// Bytes usable in the live block at address, 0 when no live block starts there.
uint32_t scSmall_Capacity(uint32_t address);

// Live blocks (tests: what a script's strings leave behind).
uint32_t scSmall_LiveCount();
