// The GL_NV_texture_shader (2, 3) and GL_NV_register_combiners (2) state that the
// emulation keeps in the driver's place, and what of it shapes the generated program.
// Private to the emulation (NvFragmentEmulation.cpp keeps it, NvFragmentProgram.cpp
// translates it).
#pragma once

#include <cstdint>
#include <string>

#include "render/GlTable.h"

namespace render {

constexpr int kEmulatedShaderUnits = 4;
constexpr int kEmulatedGeneralCombiners = 8;
constexpr int kFinalVariableCount = 7;  // A..G

struct CombinerInputState {
  GLenum source = GL_ZERO;
  GLenum mapping = GL_UNSIGNED_IDENTITY_NV;
  GLenum usage = GL_RGB;  // GL_ALPHA for the alpha portion
};

struct CombinerPortionState {
  CombinerInputState inputs[4];  // A..D
  GLenum abOutput = GL_DISCARD_NV;
  GLenum cdOutput = GL_DISCARD_NV;
  GLenum sumOutput = GL_SPARE0_NV;
  GLenum scale = GL_NONE;
  GLenum bias = GL_NONE;
  bool isAbDot = false;
  bool isCdDot = false;
  bool isMux = false;
};

struct TextureShaderUnitState {
  GLenum operation = GL_NONE;
  GLenum previous = GL_TEXTURE0_ARB;
  GLenum dotMapping = GL_UNSIGNED_IDENTITY_NV;
  float offsetMatrix[4] = {1, 0, 0, 1};  // a1 a2 a3 a4: s' = s + a1 ds + a3 dt, t' = t + a2 ds + a4 dt
  float offsetScale = 1;
  float offsetBias = 0;
  float constEye[3] = {0, 0, -1};
};

struct NvFragmentState {
  TextureShaderUnitState units[kEmulatedShaderUnits];
  CombinerPortionState portions[kEmulatedGeneralCombiners][2];  // [stage][rgb, alpha]
  CombinerInputState finalInputs[kFinalVariableCount];
  int stageCount = 1;
  bool isColorSumClamped = true;
  float constants[2][4] = {};
  float stageConstants[kEmulatedGeneralCombiners][2][4] = {};
  bool isCombinersOn = false;
  bool isTextureShaderOn = false;
  bool isPerStageConstantsOn = false;

  NvFragmentState();
};

// What the draw adds to the state: the fixed fog the fog register reads, and for units
// run by conventional texturing (texture shader off) whether a 2D texture is enabled.
struct NvDrawContext {
  GLenum fogMode = 0;  // 0: fog off
  bool isUnit2DEnabled[kEmulatedShaderUnits] = {};
};

// Everything that shapes the program (constants excluded: they are env parameters).
std::string NvProgramKey(const NvFragmentState& state, const NvDrawContext& draw);

// The ARB fragment program for a state. Env parameters: 0 and 1 the global constants,
// 2 + 2 * stage + i the per-stage constants of a stage.
std::string GenerateNvFragmentProgram(const NvFragmentState& state, const NvDrawContext& draw);

constexpr int kStageConstantEnvBase = 2;

}  // namespace render
