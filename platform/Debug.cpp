// stderr stands in for the debugger output window.
#include "platform/Debug.h"

#include <cstdio>

namespace platform {

void DebugOutput(const char* utf8Text) {
  // One fputs per call: stdio locks the stream, so lines from threads never interleave.
  std::fputs(utf8Text, stderr);
  std::fflush(stderr);
}

}  // namespace platform
