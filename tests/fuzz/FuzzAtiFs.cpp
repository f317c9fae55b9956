// Feeds arbitrary text to the ATI fragment shader compiler over a recording GL that
// records nothing. A failed compile must say why.
#include <cstddef>
#include <cstdint>
#include <string>

#include "render/ShaderPrograms.h"
#include "render/ShaderSetup.h"
#include "tests/render/RecordingGl.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  recgl::Install();
  recgl::isRecording = false;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  render::ShaderErrorText[0] = '\0';
  if (!render::parseAtiFs(text.c_str()) && render::ShaderErrorText[0] == '\0') __builtin_trap();
  return 0;
}
