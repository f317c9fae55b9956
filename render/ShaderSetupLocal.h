// What the two readers of "shader_setup.xml" share: the shader setups' reader and the
// post-process effects' reader take the same file, numbers, names, blend words and pass
// programs. Private to render/.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "platform/Xml.h"
#include "render/RenderDevice.h"
#include "render/ShaderSetup.h"

namespace render {

inline constexpr const char* kBlendNames[] = {"none",      "add", "modulate",  "decal",
                                              "decal_add", "env", "dst_alpha", "modulate_add"};

// 1-based position of text in names, 0 when absent.
template <size_t n>
int NameIndex(const char* const (&names)[n], const char* text) {
  for (size_t i = 0; i < n; ++i) {
    if (std::strcmp(names[i], text) == 0) return static_cast<int>(i) + 1;
  }
  return 0;
}

// atoi as the file has always been read: blanks, a sign, digits; no number reads 0.
// Held to 32 bits instead of overflowing.
inline int32_t DecimalOf(const char* text) {
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// A recipe's "num_passes": below 0 it reads as none, with a log line naming the setup
// or effect (kind is "setup" or "effect").
inline int32_t PassCountOf(const char* text, const char* kind, const char* name) {
  const int32_t count = DecimalOf(text);
  if (count >= 0) return count;
  WriteLogParams("shader_setup.xml: %s \"%s\" has num_passes %d; read as no passes.", kind, name, count);
  return 0;
}

// After a recipe's passes are read: a pass of the count that no "passN" element filled
// has no programs and draws nothing (a black frame); one line for each.
inline void LogMissingPasses(const char* kind, const char* name, const bool (&isRead)[kMaxShaderPasses],
                             int32_t passCount) {
  for (int32_t i = 0; i < passCount; ++i) {
    if (!isRead[i]) {
      WriteLogParams("shader_setup.xml: %s \"%s\" has %d passes but no <pass%d>; that pass draws nothing.", kind,
                     name, passCount, i);
    }
  }
}

template <size_t size>
void CopyName(char (&field)[size], const char* text) {
  std::strncpy(field, text, size - 1);
  field[size - 1] = '\0';
}

// Finds "shader_setup.xml" through the search list and parses it. Shows the box of a
// missing file ("Shader setup file not found") or of a parse error ("XML parser error").
[[nodiscard]] ShaderSetupLoad ReadShaderSetupFile(platform::XmlDocument& document);

// The box of a content error: ShaderErrorText under "Shaders parsing error", or
// "Invalid shader setup file" under "XML parsing error" when no text was recorded.
void ShowShaderSetupError();

// A pass's vertex program: sharedUser's (a pass that already holds this file) or the
// file name + ".vp" loaded. The name is copied into the pass on success.
[[nodiscard]] bool LoadPassVertexProgram(const char* name, const ShaderPass* sharedUser, ShaderPass& pass);

// A pass's fragment stage by render path: ".ts" on paths 0 and 2 (with the texture
// shader state of units 0..3 read back), ".fs" on path 3, ".fp" otherwise; or
// sharedUser's object (and texture shader state). The name is copied on success.
[[nodiscard]] bool LoadPassFragmentStage(const char* name, int renderPath, const ShaderPass* sharedUser,
                                         ShaderPass& pass);

// Before a pass draws on paths 0 and 2: the pass's texture shader state into units 0..3,
// then unit 0 selected again. Unit 0 has no unit before it, so its previous input
// (always GL_TEXTURE0_ARB) is not set: GL refuses that value with GL_INVALID_OPERATION,
// an error a later check (a render target's texture) would take for its own.
void ApplyTextureShaderState(const ShaderPass& pass);

}  // namespace render
