// Feeds arbitrary documents to the shader-setup reader over a recording GL, with a game
// folder that holds the programs "a" of every kind. The first byte picks the render
// path; the tables are resolved, searched and released after every read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "core/ResourceList.h"
#include "platform/Xml.h"
#include "render/RenderDevice.h"
#include "render/ShaderPrograms.h"
#include "render/ShaderSetup.h"
#include "tests/render/RecordingGl.h"

namespace {

// One-time setup silences the recording GL, points the NV texture shader parser at this
// first-character check and writes the program files that documents can name. Each input then
// configures a device, fills the global shader tables, and has them resolved, range-checked and
// released before the next input.
bool AcceptTextureShader(const char* text) { return text[0] == '!'; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  recgl::Install();
  recgl::isRecording = false;
  render::parseNvTs = AcceptTextureShader;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "korvel-fuzz-shader-setup";
  std::filesystem::create_directories(folder);
  const char* files[][2] = {{"a.vp", "!!ARBvp1.0 END"}, {"a.fp", "!!ARBfp1.0 END"}, {"a.ts", "!!NVts1.0"},
                            {"a.fs", "!!ATIfs1.0\r\nStartOutputPass;\r\nMOV r0, c0;\r\nEndPass;"}};
  for (const auto& [name, text] : files) {
    if (FILE* file = std::fopen((folder / name).c_str(), "wb")) {
      std::fputs(text, file);
      std::fclose(file);
    }
  }
  core::GetResourceList().SetGameFolder(folder.string());
  core::AddPath(folder.string());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  platform::XmlDocument document;
  if (!document.Parse(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1))) return 0;
  render::RenderDevice device;
  // One byte gives both values: the remainder by 6 is the path, the quotient modulo 17 the unit
  // count. Byte 100 gives path 4 with 16 units.
  device.renderPath = data[0] % 6;
  device.textureUnits = data[0] / 6 % 17;
  device.isArbFragmentProgramPath = device.renderPath == 1 || device.renderPath >= 4;
  const bool isRead = render::ReadShaderSetups(document, {device.renderPath, device.textureUnits});
  if (!isRead && render::ShaderErrorText[0] == '\0') __builtin_trap();
  // This runs after a failed read too, so whatever the reader left in the tables is also checked.
  render::ResolveShaderSetups();
  for (const render::Shader& shader : render::ShaderTable) {
    for (const auto& variant : shader.setups) {
      for (const int index : variant) {
        if (index < -1 || index >= render::kMaxShaderSetups) __builtin_trap();
      }
    }
  }
  device.ReleaseShaderSetups();
  // The tables outlive the device, so entries left here would carry over into the next input.
  if (render::ShaderSetupTable[0].name[0] != '\0') __builtin_trap();
  return 0;
}
