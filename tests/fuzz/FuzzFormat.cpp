// Feeds arbitrary formats and argument blocks to the formatter of sprintf and
// WriteLogParams: the input up to its first zero byte is the format, the rest the
// block a script pushed. A refused format is a normal outcome; a read past the block,
// a crash or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DadU/Src/Error.h"
#include "DadU/Src/Format.h"
#include "DadU/Src/ScriptSpace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!scSpace_Init()) return 0;
  const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t formatLength = end ? static_cast<size_t>(end - data) : size;
  const std::string format(reinterpret_cast<const char*>(data), formatLength);
  // The block gets a copy of its own, exactly as long as the input gives.
  const size_t restStart = end ? formatLength + 1 : size;
  std::vector<uint8_t> block(data + restStart, data + size);
  scError_Clear();
  std::string out;
  (void)scFormat(format.c_str(), scRest{block.data(), static_cast<int32_t>(block.size())}, kMaxFormattedLength,
                 &out);
  return 0;
}
