// Runs arbitrary bytes as virtual CPU code. Whatever the code does, the machine must
// end with a result and the host must not fault: every access is checked against the
// script space, the stack and the code. The first input byte picks the slice.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DadU/Src/Error.h"
#include "tests/DadU/Src/VcpuHarness.h"

namespace {

void SumDispatcher(uint32_t* result, uint32_t function, uint8_t* block, int32_t size, uint32_t) {
  uint32_t sum = function;
  for (int32_t i = 0; i + 4 <= size; i += 4) {
    uint32_t word;
    std::memcpy(&word, block + i, 4);
    sum += word;
  }
  *result = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  scDispatchers[0] = SumDispatcher;
  scVcpu_Hooks.forkInstance = [](scInstance*, int32_t, uint32_t) -> int32_t { return 1; };
  vcpuasm::ImageParts parts;
  parts.code.assign(data + 1, data + size);
  parts.consts = {1, 2, 3, 4, 5, 6, 7, 8};
  parts.importSlots = {0x10000, 0xFFFFFFFFu};
  vcpuasm::Machine machine(parts);
  if (!machine.instance) return 0;
  const int32_t slice = static_cast<int8_t>(data[0]);
  int result = machine.Run(slice);
  if (result == kVcpuPaused) result = machine.Resume(-1);
  scError_Clear();
  return 0;
}
