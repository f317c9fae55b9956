// What the fuzz targets of the fragment-stage text compilers share: a recording GL that
// records nothing, and the one rule every compile must keep: a failure says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "render/ShaderSetup.h"
#include "tests/render/RecordingGl.h"

inline void InstallSilentRecordingGl() {
  recgl::Install();
  recgl::isRecording = false;
}

inline void FuzzShaderText(bool (*compile)(const char* text), const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  render::ShaderErrorText[0] = '\0';
  if (!compile(text.c_str()) && render::ShaderErrorText[0] == '\0') __builtin_trap();
}
