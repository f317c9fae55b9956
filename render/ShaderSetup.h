// The shader tables read from "shader_setup.xml": the shaders that materials name, and
// the multi-pass setups they draw with, one recipe per render path of which only the
// chosen path's is loaded. Filled once when the render device starts
// (RenderDevice::LoadShaderSetups), then only read: by the drawing code, post-process
// effects, the sky, particles, flares and decals, which look setups up by name once and
// keep the index. Emptied again by RenderDevice::ReleaseShaderSetups.
//
// The records keep fixed-size names: the drawing code and saved materials know setups
// by these names and the tables by index.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Xml.h"

namespace render {

constexpr int kMaxShaders = 32;
constexpr int kMaxShaderSetups = 1024;
constexpr int kMaxShaderPasses = 8;
constexpr int kShaderSetupKindCount = 7;  // fog, hfog, shadow, ambient, omni, cube, env
constexpr int kShaderErrorTextSize = 256;

// The lighting situations a shader has a setup for, in slot order.
extern const char* const kShaderSetupKindNames[kShaderSetupKindCount];

struct Shader {
  char name[32];      // at most 31 characters; empty ends the table
  int32_t flags;      // kept, consulted by nothing
  int32_t sort;       // 1: drawn in the sorted transparent pass
  int32_t twoSide;    // 1: no face culling
  int32_t noLight;    // 1: no per-light passes
  int32_t alphaTest;
  int32_t skinType;   // non-zero: there are "_skin" setups
  int32_t writeZ;     // 1 by default
  int32_t polyOffset;
  int32_t shadowCast;
  int32_t shadowReceive;
  int32_t lightScale;  // 1 by default
  char subst[32];      // whose setups stand in for missing ones; the own name by default
  int32_t setups[2][kShaderSetupKindCount];  // [plain, skinned][kind]: setup index or -1
};

// One pass. Of a setup of this table: everything but renderTarget and inputs, which
// belong to post-process passes. The three texture-shader arrays and the two fragment
// parameter stage arrays mean something on paths NV20 and NV30x only.
struct ShaderPass {
  char vertexProgramName[64];    // file is this plus ".vp"
  char fragmentProgramName[64];  // plus ".ts", ".fp" or ".fs" by render path
  int32_t blend;                 // BlendMode, 0..7
  uint8_t writeAlpha;
  uint8_t writeColor;
  void* renderTarget;            // post-process passes only
  uint32_t vertexProgram;        // ARB vertex program
  uint32_t fragmentObject;       // display list, ATI fragment shader or ARB program
  int32_t textureShaderOperation[16];
  int32_t previousTextureInput[16];
  int32_t dotProductMapping[16];
  int32_t fragmentParamStage[16];     // combiner stage, -1 for the global constant
  int32_t fragmentParamConstant[16];  // per-stage constant 0 or 1
  int32_t fragmentParams[8];          // ProgramParam
  int32_t vertexParams[8];            // ProgramParam
  int32_t textureBindings[16];        // TextureBinding per unit
  int32_t inputs[16];                 // post-process passes only
};

struct ShaderSetup {
  char name[64];      // at most 63 characters; empty ends the table
  int32_t passCount;  // 1..8 for a kept setup
  ShaderPass passes[kMaxShaderPasses];
};

extern Shader ShaderTable[kMaxShaders];
extern ShaderSetup ShaderSetupTable[kMaxShaderSetups];

// The last error of the shader loaders and compilers (empty when none): a message box
// shows it when the device start fails.
extern char ShaderErrorText[kShaderErrorTextSize];

// printf into ShaderErrorText; longer texts are cut at 255 bytes.
void SetShaderErrorText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The first pass among passes 0..3 of every setup up to the first empty name whose
// vertex (fragment) program name equals fileName over 64 characters. Lets the loader
// share a compiled program between passes and the release delete it once.
[[nodiscard]] bool FindVertexProgramUser(const char* fileName, int& setupIndex, int& passIndex);
[[nodiscard]] bool FindFragmentProgramUser(const char* fileName, int& setupIndex, int& passIndex);

// Both tables back to zero.
void ClearShaderTables();

// What the loader needs of the device: the path whose recipes are read and the units
// a pass may bind.
struct ShaderSetupTarget {
  int renderPath = 4;
  int textureUnits = 16;
};

// Fills the tables from a parsed "shader_setup.xml", loading each pass's programs
// through the search list. False at the first error, whose text is in ShaderErrorText
// what was read stays. A document without the root "shaders_setup" reads as empty and
// true. No message box.
[[nodiscard]] bool ReadShaderSetups(const platform::XmlDocument& document, ShaderSetupTarget target);

// Resolves the setup indices of every shader (after ReadShaderSetups, in success and
// failure alike).
void ResolveShaderSetups();

// FindShader and FindShaderSetup over the global tables (RenderDevice offers them too).
int FindShaderIndex(std::string_view name);
int FindShaderSetupIndex(std::string_view name);

}  // namespace render
