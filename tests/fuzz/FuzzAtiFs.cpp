// Feeds arbitrary text to the ATI fragment shader compiler.
#include "render/ShaderPrograms.h"
#include "tests/fuzz/FuzzShaderText.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallSilentRecordingGl();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzShaderText(render::parseAtiFs, data, size);
  return 0;
}
