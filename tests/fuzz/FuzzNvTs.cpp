// Feeds arbitrary text to the NV texture shader and combiner compiler.
#include "render/ShaderPrograms.h"
#include "tests/fuzz/FuzzShaderText.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallSilentRecordingGl();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzShaderText(render::CompileNvTextureShader, data, size);
  return 0;
}
