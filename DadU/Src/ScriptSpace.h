// The script space: the 32-bit address space scripts live in.
//
// Scripts were written for a 32-bit machine: every pointer a script holds, every
// register, stack slot and import slot is 32 bits wide. On this 64-bit host the script
// space stands in for that machine's memory: one reservation of 4 GiB, committed from
// the bottom as it grows, in which a script address is simply an offset. Compiled
// images, instance memory (registers, data, stack), library strings and the engine
// variables that scripts read in place are all allocated here.
//
// Layout of the 32-bit range:
//   [0, kScriptNullZone)            never valid, so null and small offsets from it fault
//   [kScriptNullZone, committed)    allocated blocks; grows upwards
//   [kScriptHandleBase, 2^32)       never committed: 32-bit handles of engine objects,
//                                   which therefore can never be read as script memory
//
// Every access the virtual CPU makes goes through scSpace_IsValid first; the host side
// converts with scSpace_Host. One thread; the space lives for the whole process.
#pragma once

#include <cstdint>

#include "core/HandleTable.h"

constexpr uint32_t kScriptNullZone = 0x10000;
constexpr uint32_t kScriptHandleBase = kHandleBase;  // never committed (core/HandleTable.h)
// Reserves the region on first use. False only when the system refuses the reservation.
[[nodiscard]] bool scSpace_Init();

// A zero-filled block of size bytes (16-byte aligned), or 0 when the space is full.
// Blocks are found first-fit among freed ranges, so cost grows with fragmentation:
// meant for images and instances, not per-frame objects.
uint32_t scSpace_Alloc(uint32_t size);

// Releases a block from scSpace_Alloc; 0 and unknown addresses are ignored.
void scSpace_Free(uint32_t address);

// Bytes of the block that starts at address, or 0 when no block starts there.
uint32_t scSpace_BlockSize(uint32_t address);

// One past the highest committed script address. It only grows, but any allocation
// may move it: a loop that caches it re-reads it after calling out.
uint32_t scSpace_End();

// Base of the reservation; scSpace_Host(a) == base + a. Null before scSpace_Init.
uint8_t* scSpace_Base();

inline uint8_t* scSpace_Host(uint32_t address) { return scSpace_Base() + address; }

// True when [address, address + size) lies in committed memory above the null zone.
// Computed in 64 bits: a range that wraps past 2^32 is invalid.
inline bool scSpace_IsValid(uint32_t address, uint64_t size) {
  return address >= kScriptNullZone && uint64_t{address} + size <= scSpace_End();
}

// The script address of a host pointer into the space (it must point into it).
uint32_t scSpace_AddressOf(const void* host);
