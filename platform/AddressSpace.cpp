// mmap with PROT_NONE reserves; mprotect commits. MAP_NORESERVE keeps a 4 GiB
// reservation from counting against the overcommit limit.
#include "platform/AddressSpace.h"

#include <sys/mman.h>

namespace platform {

void* ReserveAddressSpace(size_t bytes) {
  void* base = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return base == MAP_FAILED ? nullptr : base;
}

bool CommitAddressSpace(void* at, size_t bytes) {
  return mprotect(at, bytes, PROT_READ | PROT_WRITE) == 0;
}

void ReleaseAddressSpace(void* base, size_t bytes) {
  if (base) munmap(base, bytes);
}

}  // namespace platform
