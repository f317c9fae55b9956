// Reserving and committing address space: the stand-in for VirtualAlloc's two steps.
// A reservation only claims addresses; touching them faults until a range of it has
// been committed. Used by the script space, which reserves 4 GiB once and commits as
// it grows.
#pragma once

#include <cstddef>

namespace platform {

// Reserves bytes of address space, inaccessible and backed by nothing. Null on failure.
void* ReserveAddressSpace(size_t bytes);

// Makes [at, at + bytes) of a reservation readable and writable (zero-filled on first
// touch). at and bytes are multiples of the page size. False when the system refuses.
[[nodiscard]] bool CommitAddressSpace(void* at, size_t bytes);

// Returns a whole reservation to the system.
void ReleaseAddressSpace(void* base, size_t bytes);

}  // namespace platform
