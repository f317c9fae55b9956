// The emulated NV fragment stage: our entries in `gl`, the state they keep, display lists
// of our calls beside the driver's, our GL error, and the program cache of the draws.
//
// Display lists: while a list compiles every call of ours is appended to our list of
// that name; in GL_COMPILE mode it changes no state (the setup loader reads the
// texture-shader state back right after a compile and must see what was current). The
// driver still compiles its own list, which holds the glActiveTextureARB calls; calling
// the list replays ours in order (unit selections included) and then the driver's.
#include "render/NvFragmentEmulation.h"

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Log.h"
#include "render/NvFragmentState.h"

namespace render {
namespace {

// Puts an emulation of the NV register combiners and texture shaders between the callers of `gl`
// and the driver, by swapping entries of the GL table. Calls that set NV state are checked and
// stored in one shared NvFragmentState, at once or through a recorded list, while the rest pass on
// to the driver. Each draw entry then turns that state into an ARB fragment program, generated
// once per key and cached, and uploads the constants before the driver draws. Installing must come
// first, since the saved driver pointers carry all forwarding, and removing puts them back.
struct Driver {
  // decltype takes the pointer types from the GL table, so a changed signature there fails to
  // compile here instead of being called wrongly. The order of the members must match the brace
  // list in InstallNvFragmentEmulation: enable and disable, for one, share a type and would swap
  // silently.
  decltype(GlTable::ActiveTextureARB) activeTexture = nullptr;
  decltype(GlTable::TexEnvi) texEnvi = nullptr;
  decltype(GlTable::TexEnvfv) texEnvfv = nullptr;
  decltype(GlTable::GetTexEnviv) getTexEnviv = nullptr;
  decltype(GlTable::Enable) enable = nullptr;
  decltype(GlTable::Disable) disable = nullptr;
  decltype(GlTable::IsEnabled) isEnabled = nullptr;
  decltype(GlTable::NewList) newList = nullptr;
  decltype(GlTable::EndList) endList = nullptr;
  decltype(GlTable::CallList) callList = nullptr;
  decltype(GlTable::DeleteLists) deleteLists = nullptr;
  decltype(GlTable::GetError) getError = nullptr;
  decltype(GlTable::Begin) begin = nullptr;
  decltype(GlTable::DrawRangeElementsEXT) drawRangeElements = nullptr;
  decltype(GlTable::DrawElements) drawElements = nullptr;
  decltype(GlTable::DrawArrays) drawArrays = nullptr;
};

// All that the entries share. Assigning a fresh Emulation resets the lot, which both installing
// and removing rely on.
struct Emulation {
  // Guards against a second install, which would save our own entries as the driver's and make the
  // forwarding calls recurse.
  bool isInstalled = false;
  Driver driver;
  NvFragmentState state;
  int unit = 0;  // the unit glActiveTextureARB selected, as our calls see it
  // Our own error flag, beside the driver's. GetError hands it out and clears it.
  GLenum error = GL_NO_ERROR;
  // The list being compiled, or 0 for none; GL gives no list the name 0, so it can serve as the
  // mark.
  GLuint compilingList = 0;
  GLenum compileMode = 0;
  // Ordered by name, because DeleteLists erases a whole range of names found with lower_bound.
  std::map<GLuint, std::vector<std::function<void()>>> lists;
  // Program key to GL program name. Entries stay until the emulation is removed, so a state that
  // comes back costs a lookup and no new program.
  std::unordered_map<std::string, GLuint> programs;
  // What the last prepared draw used, 0 when the combiners were off. It is kept for
  // NvEmulationBoundProgram; no draw decides by it.
  GLuint boundProgram = 0;
  // True while our own enable of GL_FRAGMENT_PROGRAM_ARB stands, so that we switch off just what
  // we switched on.
  bool isProgramEnabled = false;
  // How many ReplayList calls are running inside one another.
  int replayDepth = 0;
};

// One instance at file scope: the table holds plain function pointers, which have no room for a
// context argument. Nothing here locks, so calls must not overlap between threads.
Emulation emulation;

void SetError(GLenum error) {
  // The first error is kept until GetError reads it, as a GL error flag does; later ones are
  // dropped.
  if (emulation.error == GL_NO_ERROR) emulation.error = error;
}

// Runs a call now, or records it into the list that compiles (and runs it too in
// GL_COMPILE_AND_EXECUTE mode).
void Dispatch(std::function<void()> call) {
  // The recorded calls go straight to the state (the Apply functions, ReplayList, the flags) and
  // not back through Dispatch. A list replayed while another one compiles is therefore not
  // recorded a second time, call by call.
  if (emulation.compilingList != 0) {
    emulation.lists[emulation.compilingList].push_back(call);
    if (emulation.compileMode == GL_COMPILE) return;
  }
  // Reached with no list compiling, or in GL_COMPILE_AND_EXECUTE mode after the call was recorded.
  call();
}

// ---- Register combiners ----------------------------------------------------------

bool IsStage(GLenum stage) { return stage >= GL_COMBINER0_NV && stage <= GL_COMBINER7_NV; }

bool IsReadableRegister(GLenum input) {
  // What a general combiner may read. The two computed final-stage inputs are left out, and
  // ApplyFinalInput admits them itself. Texture registers end at the number of units we emulate.
  return input == GL_ZERO || input == GL_CONSTANT_COLOR0_NV || input == GL_CONSTANT_COLOR1_NV || input == GL_FOG ||
         input == GL_PRIMARY_COLOR_NV || input == GL_SECONDARY_COLOR_NV || input == GL_SPARE0_NV ||
         input == GL_SPARE1_NV || (input >= GL_TEXTURE0_ARB && input < GL_TEXTURE0_ARB + kEmulatedShaderUnits);
}

bool IsWritableRegister(GLenum output) {
  // Zero, fog and the constant colours can be read but not written, so they are missing here;
  // GL_DISCARD_NV is the reverse, an output that throws the result away.
  return output == GL_DISCARD_NV || output == GL_PRIMARY_COLOR_NV || output == GL_SECONDARY_COLOR_NV ||
         output == GL_SPARE0_NV || output == GL_SPARE1_NV ||
         (output >= GL_TEXTURE0_ARB && output < GL_TEXTURE0_ARB + kEmulatedShaderUnits);
}

bool IsGeneralMapping(GLenum mapping) {
  switch (mapping) {
    case GL_UNSIGNED_IDENTITY_NV: case GL_UNSIGNED_INVERT_NV: case GL_EXPAND_NORMAL_NV:
    case GL_EXPAND_NEGATE_NV: case GL_HALF_BIAS_NORMAL_NV: case GL_HALF_BIAS_NEGATE_NV:
    case GL_SIGNED_IDENTITY_NV: case GL_SIGNED_NEGATE_NV:
      return true;
    default: return false;
  }
}

// Validates when it runs, not when it is recorded, so a bad call inside a GL_COMPILE list raises
// its error when the list is called. The range tests and the indexing rest on the NV enums being
// consecutive.
void ApplyCombinerInput(GLenum stage, GLenum portion, GLenum variable, GLenum input, GLenum mapping, GLenum usage) {
  if (!IsStage(stage) || (portion != GL_RGB && portion != GL_ALPHA) || variable < GL_VARIABLE_A_NV ||
      variable > GL_VARIABLE_D_NV || !IsReadableRegister(input) || !IsGeneralMapping(mapping) ||
      (usage != GL_RGB && usage != GL_ALPHA && usage != GL_BLUE)) {
    return SetError(GL_INVALID_ENUM);
  }
  // The RGB portion takes colour or alpha, the alpha portion takes blue or alpha. Each value is
  // valid in itself, so the wrong pairing is an invalid operation and not an invalid enum.
  if ((portion == GL_RGB && usage == GL_BLUE) || (portion == GL_ALPHA && usage == GL_RGB)) {
    return SetError(GL_INVALID_OPERATION);
  }
  // The second index is 0 for RGB and 1 for alpha. GL_COMBINER2_NV, GL_ALPHA and GL_VARIABLE_C_NV
  // lead to portions[2][1].inputs[2].
  CombinerInputState& target = emulation.state.portions[stage - GL_COMBINER0_NV][portion == GL_ALPHA]
                                   .inputs[variable - GL_VARIABLE_A_NV];
  target = {input, mapping, usage};
}

// Both groups of checks come before the first write, so a refused call leaves the portion exactly
// as it was.
void ApplyCombinerOutput(GLenum stage, GLenum portion, GLenum ab, GLenum cd, GLenum sum, GLenum scale, GLenum bias,
                         GLboolean abDot, GLboolean cdDot, GLboolean mux) {
  const bool isScale = scale == GL_NONE || scale == GL_SCALE_BY_TWO_NV || scale == GL_SCALE_BY_FOUR_NV ||
                       scale == GL_SCALE_BY_ONE_HALF_NV;
  if (!IsStage(stage) || (portion != GL_RGB && portion != GL_ALPHA) || !IsWritableRegister(ab) ||
      !IsWritableRegister(cd) || !IsWritableRegister(sum) || !isScale ||
      (bias != GL_NONE && bias != GL_BIAS_BY_NEGATIVE_ONE_HALF_NV)) {
    return SetError(GL_INVALID_ENUM);
  }
  // Two results may not land in one register, but several may be discarded. AB and CD both to
  // spare0 is refused; AB to spare0 with CD and the sum discarded passes.
  const bool isSameOutput = (ab != GL_DISCARD_NV && (ab == cd || ab == sum)) || (cd != GL_DISCARD_NV && cd == sum);
  // A dot product exists in the RGB portion alone, and it leaves no sum to store, so the sum
  // output must be discarded. Halving together with the negative bias is the one scale and bias
  // pair refused here.
  if ((portion == GL_ALPHA && (abDot || cdDot)) || isSameOutput ||
      (scale == GL_SCALE_BY_ONE_HALF_NV && bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV) ||
      ((abDot || cdDot) && sum != GL_DISCARD_NV)) {
    return SetError(GL_INVALID_OPERATION);
  }
  CombinerPortionState& target = emulation.state.portions[stage - GL_COMBINER0_NV][portion == GL_ALPHA];
  target.abOutput = ab;
  target.cdOutput = cd;
  target.sumOutput = sum;
  target.scale = scale;
  target.bias = bias;
  target.isAbDot = abDot;
  target.isCdDot = cdDot;
  target.isMux = mux;
}

void ApplyFinalInput(GLenum variable, GLenum input, GLenum mapping, GLenum usage) {
  // The product of E and F, and spare0 plus the secondary colour, exist in the final combiner
  // alone.
  const bool isFinalOnly = input == GL_E_TIMES_F_NV || input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV;
  if (variable < GL_VARIABLE_A_NV || variable > GL_VARIABLE_G_NV || (!IsReadableRegister(input) && !isFinalOnly) ||
      (mapping != GL_UNSIGNED_IDENTITY_NV && mapping != GL_UNSIGNED_INVERT_NV) ||
      (usage != GL_RGB && usage != GL_ALPHA && usage != GL_BLUE)) {
    return SetError(GL_INVALID_ENUM);
  }
  const bool isG = variable == GL_VARIABLE_G_NV;
  // G feeds the alpha result, so it takes alpha or blue, while A to F take colour or alpha. The
  // two computed inputs have no alpha and may feed only A to D, since E and F are what the product
  // is made from.
  if ((isG && usage == GL_RGB) || (!isG && usage == GL_BLUE) ||
      (isFinalOnly && (variable >= GL_VARIABLE_E_NV || usage == GL_ALPHA))) {
    return SetError(GL_INVALID_OPERATION);
  }
  // A to G fill slots 0 to 6.
  emulation.state.finalInputs[variable - GL_VARIABLE_A_NV] = {input, mapping, usage};
}

void ApplyCombinerParameterfv(GLenum name, const GLfloat* values) {
  if (name == GL_CONSTANT_COLOR0_NV || name == GL_CONSTANT_COLOR1_NV) {
    float* constant = emulation.state.constants[name - GL_CONSTANT_COLOR0_NV];
    // Constant colours are clamped on the way in: -0.2 is stored as 0 and 1.5 as 1. Queries and
    // the program upload then see the clamped value.
    for (int i = 0; i < 4; ++i) constant[i] = values[i] < 0 ? 0 : values[i] > 1 ? 1 : values[i];
  } else if (name == GL_NUM_GENERAL_COMBINERS_NV) {
    // The count arrives as a float because the integer entries convert to this path. Values
    // outside 1 to kEmulatedGeneralCombiners are refused and the old count stays.
    const int count = static_cast<int>(values[0]);
    if (count < 1 || count > kEmulatedGeneralCombiners) return SetError(GL_INVALID_VALUE);
    emulation.state.stageCount = count;
  } else if (name == GL_COLOR_SUM_CLAMP_NV) {
    emulation.state.isColorSumClamped = values[0] != 0;
  } else {
    SetError(GL_INVALID_ENUM);
  }
}

// Same clamping as the shared constants, but stored per stage. These values reach a program only
// while GL_PER_STAGE_CONSTANTS_NV is enabled (see PrepareDraw).
void ApplyStageParameter(GLenum stage, GLenum name, const GLfloat* values) {
  if (!IsStage(stage) || (name != GL_CONSTANT_COLOR0_NV && name != GL_CONSTANT_COLOR1_NV)) {
    return SetError(GL_INVALID_ENUM);
  }
  float* constant = emulation.state.stageConstants[stage - GL_COMBINER0_NV][name - GL_CONSTANT_COLOR0_NV];
  for (int i = 0; i < 4; ++i) constant[i] = values[i] < 0 ? 0 : values[i] > 1 ? 1 : values[i];
}

// The values a parameter call carries: four for the constants, one for the rest.
std::vector<float> ParameterValues(GLenum name, const GLfloat* values) {
  const bool isColor = name == GL_CONSTANT_COLOR0_NV || name == GL_CONSTANT_COLOR1_NV;
  return std::vector<float>(values, values + (isColor ? 4 : 1));
}

void CombinerParameterfv(GLenum name, const GLfloat* values) {
  // A null pointer is reported at once, even while a list compiles, because the values have to be
  // read now.
  if (!values) return SetError(GL_INVALID_VALUE);
  // Copied because a recorded call may run long after the caller's array is gone. Just one float
  // is read for a name that is not a colour, since the caller may point at a single value.
  const std::vector<float> copy = ParameterValues(name, values);
  Dispatch([name, copy] { ApplyCombinerParameterfv(name, copy.data()); });
}
void CombinerParameterf(GLenum name, GLfloat value) {
  const GLfloat values[4] = {value, value, value, value};
  // A colour needs four components, so the scalar forms refuse it; spreading one value over all
  // four would hide the mistake.
  if (name == GL_CONSTANT_COLOR0_NV || name == GL_CONSTANT_COLOR1_NV) return SetError(GL_INVALID_ENUM);
  CombinerParameterfv(name, values);
}
void CombinerParameteriv(GLenum name, const GLint* values) {
  if (!values) return SetError(GL_INVALID_VALUE);
  const bool isColor = name == GL_CONSTANT_COLOR0_NV || name == GL_CONSTANT_COLOR1_NV;
  // Integer colours map the integer range onto [0, 1] as glColor4i does.
  GLfloat converted[4] = {};
  for (int i = 0; i < (isColor ? 4 : 1); ++i) {
    // For a colour 2147483647 becomes 1.0 and 1073741824 about 0.5; negative values come out below
    // 0 and are clamped when applied. Other names keep their number, so a count of 2 becomes 2.0.
    converted[i] = isColor ? static_cast<float>(values[i]) / 2147483647.0f : static_cast<float>(values[i]);
  }
  CombinerParameterfv(name, converted);
}
void CombinerParameteri(GLenum name, GLint value) {
  // Checked here as well, since the vector form would accept the four equal values.
  if (name == GL_CONSTANT_COLOR0_NV || name == GL_CONSTANT_COLOR1_NV) return SetError(GL_INVALID_ENUM);
  const GLint values[4] = {value, value, value, value};
  CombinerParameteriv(name, values);
}
void CombinerInput(GLenum stage, GLenum portion, GLenum variable, GLenum input, GLenum mapping, GLenum usage) {
  // Captured by value: the arguments must outlive this call when it is recorded.
  Dispatch([=] { ApplyCombinerInput(stage, portion, variable, input, mapping, usage); });
}
void CombinerOutput(GLenum stage, GLenum portion, GLenum ab, GLenum cd, GLenum sum, GLenum scale, GLenum bias,
                    GLboolean abDot, GLboolean cdDot, GLboolean mux) {
  Dispatch([=] { ApplyCombinerOutput(stage, portion, ab, cd, sum, scale, bias, abDot, cdDot, mux); });
}
void FinalCombinerInput(GLenum variable, GLenum input, GLenum mapping, GLenum usage) {
  Dispatch([=] { ApplyFinalInput(variable, input, mapping, usage); });
}
void CombinerStageParameterfv(GLenum stage, GLenum name, const GLfloat* values) {
  if (!values) return SetError(GL_INVALID_VALUE);
  // Both names that ApplyStageParameter accepts are colours, so four floats are copied without
  // looking at the name.
  const std::vector<float> copy(values, values + 4);
  Dispatch([stage, name, copy] { ApplyStageParameter(stage, name, copy.data()); });
}

// Queries: GL does not compile them into lists; they answer the current state.
const CombinerInputState* FindInput(GLenum stage, GLenum portion, GLenum variable) {
  if (!IsStage(stage) || (portion != GL_RGB && portion != GL_ALPHA) || variable < GL_VARIABLE_A_NV ||
      variable > GL_VARIABLE_D_NV) {
    SetError(GL_INVALID_ENUM);
    return nullptr;
  }
  // Points into the live state, so it shows whatever is current at the time of reading. The
  // callers read it at once and do not keep it.
  return &emulation.state.portions[stage - GL_COMBINER0_NV][portion == GL_ALPHA].inputs[variable - GL_VARIABLE_A_NV];
}
// Shared by the general and the final combiner queries, as both keep their inputs in the same
// struct. On false the error is already set and value is untouched.
bool InputParameter(const CombinerInputState& input, GLenum name, GLint& value) {
  switch (name) {
    case GL_COMBINER_INPUT_NV: value = static_cast<GLint>(input.source); return true;
    case GL_COMBINER_MAPPING_NV: value = static_cast<GLint>(input.mapping); return true;
    case GL_COMBINER_COMPONENT_USAGE_NV: value = static_cast<GLint>(input.usage); return true;
    default: SetError(GL_INVALID_ENUM); return false;
  }
}
// The caller's variable is written only after both lookups succeed, so a failed query leaves it as
// it was.
void GetCombinerInputParameteriv(GLenum stage, GLenum portion, GLenum variable, GLenum name, GLint* value) {
  GLint result = 0;
  if (const CombinerInputState* input = FindInput(stage, portion, variable);
      input && InputParameter(*input, name, result)) {
    *value = result;
  }
}
void GetCombinerInputParameterfv(GLenum stage, GLenum portion, GLenum variable, GLenum name, GLfloat* value) {
  GLint result = 0;
  if (const CombinerInputState* input = FindInput(stage, portion, variable);
      input && InputParameter(*input, name, result)) {
    *value = static_cast<GLfloat>(result);
  }
}
void GetCombinerOutputParameteriv(GLenum stage, GLenum portion, GLenum name, GLint* value) {
  // Reads the current state even while a list compiles; in GL_COMPILE mode that is the state from
  // before the list, as its calls have not run.
  if (!IsStage(stage) || (portion != GL_RGB && portion != GL_ALPHA)) return SetError(GL_INVALID_ENUM);
  const CombinerPortionState& p = emulation.state.portions[stage - GL_COMBINER0_NV][portion == GL_ALPHA];
  switch (name) {
    case GL_COMBINER_AB_OUTPUT_NV: *value = static_cast<GLint>(p.abOutput); break;
    case GL_COMBINER_CD_OUTPUT_NV: *value = static_cast<GLint>(p.cdOutput); break;
    case GL_COMBINER_SUM_OUTPUT_NV: *value = static_cast<GLint>(p.sumOutput); break;
    case GL_COMBINER_SCALE_NV: *value = static_cast<GLint>(p.scale); break;
    case GL_COMBINER_BIAS_NV: *value = static_cast<GLint>(p.bias); break;
    case GL_COMBINER_AB_DOT_PRODUCT_NV: *value = p.isAbDot; break;
    case GL_COMBINER_CD_DOT_PRODUCT_NV: *value = p.isCdDot; break;
    case GL_COMBINER_MUX_SUM_NV: *value = p.isMux; break;
    default: SetError(GL_INVALID_ENUM); break;
  }
}
void GetCombinerOutputParameterfv(GLenum stage, GLenum portion, GLenum name, GLfloat* value) {
  GLint result = 0;
  const GLenum before = emulation.error;
  GetCombinerOutputParameteriv(stage, portion, name, &result);
  if (emulation.error == before) *value = static_cast<GLfloat>(result);
}
void GetFinalCombinerInputParameteriv(GLenum variable, GLenum name, GLint* value) {
  // Unlike the general combiners, the final one has seven variables, so the range runs to G.
  if (variable < GL_VARIABLE_A_NV || variable > GL_VARIABLE_G_NV) return SetError(GL_INVALID_ENUM);
  GLint result = 0;
  if (InputParameter(emulation.state.finalInputs[variable - GL_VARIABLE_A_NV], name, result)) *value = result;
}
void GetFinalCombinerInputParameterfv(GLenum variable, GLenum name, GLfloat* value) {
  GLint result = 0;
  const GLenum before = emulation.error;
  GetFinalCombinerInputParameteriv(variable, name, &result);
  if (emulation.error == before) *value = static_cast<GLfloat>(result);
}
void GetCombinerStageParameterfv(GLenum stage, GLenum name, GLfloat* value) {
  if (!IsStage(stage) || (name != GL_CONSTANT_COLOR0_NV && name != GL_CONSTANT_COLOR1_NV)) {
    return SetError(GL_INVALID_ENUM);
  }
  // Returns what ApplyStageParameter stored, so a component set to 1.5 reads back as 1.
  const float* constant = emulation.state.stageConstants[stage - GL_COMBINER0_NV][name - GL_CONSTANT_COLOR0_NV];
  for (int i = 0; i < 4; ++i) value[i] = constant[i];
}

// ---- Texture shader through the texture environment --------------------------------

bool IsShaderOperation(GLint value) {
  // The gate for unit.operation: a value that is not listed raises an error and leaves the unit's
  // earlier operation in place.
  switch (value) {
    case GL_NONE: case GL_TEXTURE_1D: case GL_TEXTURE_2D: case GL_TEXTURE_3D: case GL_TEXTURE_CUBE_MAP_ARB:
    case GL_TEXTURE_RECTANGLE_NV: case GL_PASS_THROUGH_NV: case GL_CULL_FRAGMENT_NV:
    case GL_OFFSET_TEXTURE_2D_NV: case GL_OFFSET_TEXTURE_2D_SCALE_NV: case GL_OFFSET_TEXTURE_RECTANGLE_NV:
    case GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV: case GL_DEPENDENT_AR_TEXTURE_2D_NV:
    case GL_DEPENDENT_GB_TEXTURE_2D_NV: case GL_DOT_PRODUCT_NV: case GL_DOT_PRODUCT_TEXTURE_2D_NV:
    case GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV: case GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_TEXTURE_3D_NV: case GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV: case GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_DEPTH_REPLACE_NV: case GL_OFFSET_PROJECTIVE_TEXTURE_2D_NV:
    case GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV: case GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_NV:
    case GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_SCALE_NV: case GL_OFFSET_HILO_TEXTURE_2D_NV:
    case GL_OFFSET_HILO_TEXTURE_RECTANGLE_NV: case GL_OFFSET_HILO_PROJECTIVE_TEXTURE_2D_NV:
    case GL_OFFSET_HILO_PROJECTIVE_TEXTURE_RECTANGLE_NV: case GL_DEPENDENT_HILO_TEXTURE_2D_NV:
    case GL_DEPENDENT_RGB_TEXTURE_3D_NV: case GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_TEXTURE_1D_NV: case GL_DOT_PRODUCT_PASS_THROUGH_NV:
    case GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV:
      return true;
    default: return false;
  }
}

// True when our state answers for (target, name); the rest goes to the driver.
bool IsShaderParameter(GLenum target, GLenum name) {
  // The whole target is ours, known name or not; an unknown one gets its GL_INVALID_ENUM from
  // ApplyTexEnv. Of GL_TEXTURE_ENV just the offset and eye parameters are taken, so the ordinary
  // environment settings still reach the driver.
  if (target == GL_TEXTURE_SHADER_NV) return true;
  return target == GL_TEXTURE_ENV &&
         (name == GL_OFFSET_TEXTURE_MATRIX_NV || name == GL_OFFSET_TEXTURE_SCALE_NV ||
          name == GL_OFFSET_TEXTURE_BIAS_NV || name == GL_CONST_EYE_NV);
}

// The value comes in two forms: the enum cases read the integer, the numeric ones the floats. It
// acts on the unit selected when it runs, so a recorded call follows the unit selections replayed
// before it.
void ApplyTexEnv(GLenum name, const GLfloat* values, GLint integer) {
  if (emulation.unit >= kEmulatedShaderUnits) return SetError(GL_INVALID_OPERATION);
  TextureShaderUnitState& unit = emulation.state.units[emulation.unit];
  switch (name) {
    case GL_SHADER_OPERATION_NV:
      if (!IsShaderOperation(integer)) return SetError(GL_INVALID_ENUM);
      unit.operation = static_cast<GLenum>(integer);
      break;
    // On unit 2 the textures 0 and 1 are accepted. On unit 0 the range is empty, so any value is
    // refused.
    case GL_PREVIOUS_TEXTURE_INPUT_NV:
      // Only a unit before this one can be the previous one.
      if (integer < GL_TEXTURE0_ARB || integer >= GL_TEXTURE0_ARB + emulation.unit) {
        return SetError(GL_INVALID_OPERATION);
      }
      unit.previous = static_cast<GLenum>(integer);
      break;
    case GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV:
      if (integer != GL_UNSIGNED_IDENTITY_NV && integer != GL_EXPAND_NORMAL_NV) return SetError(GL_INVALID_ENUM);
      unit.dotMapping = static_cast<GLenum>(integer);
      break;
    case GL_OFFSET_TEXTURE_MATRIX_NV:
      for (int i = 0; i < 4; ++i) unit.offsetMatrix[i] = values[i];
      break;
    case GL_OFFSET_TEXTURE_SCALE_NV: unit.offsetScale = values[0]; break;
    case GL_OFFSET_TEXTURE_BIAS_NV: unit.offsetBias = values[0]; break;
    case GL_CONST_EYE_NV:
      for (int i = 0; i < 3; ++i) unit.constEye[i] = values[i];
      break;
    default: SetError(GL_INVALID_ENUM); break;
  }
}

void TexEnvi(GLenum target, GLenum name, GLint value) {
  // The driver's own calls are not recorded by us: while a list compiles, the driver puts them
  // into its list itself.
  if (!IsShaderParameter(target, name)) return emulation.driver.texEnvi(target, name, value);
  const bool isVector = name == GL_OFFSET_TEXTURE_MATRIX_NV || name == GL_CONST_EYE_NV;
  if (isVector) return SetError(GL_INVALID_ENUM);  // these take a vector
  // Scale and bias read the first float; the zeros only fill the array to the length ApplyTexEnv
  // may read.
  const GLfloat values[4] = {static_cast<GLfloat>(value), 0, 0, 0};
  const std::vector<float> copy(values, values + 4);
  Dispatch([name, copy, value] { ApplyTexEnv(name, copy.data(), value); });
}

void TexEnvfv(GLenum target, GLenum name, const GLfloat* values) {
  if (!IsShaderParameter(target, name)) return emulation.driver.texEnvfv(target, name, values);
  if (!values) return SetError(GL_INVALID_VALUE);
  // How many floats may be read from the caller: the matrix has four, the eye vector three and the
  // rest one. Reading four every time could run past a single value.
  const int count = name == GL_OFFSET_TEXTURE_MATRIX_NV ? 4 : name == GL_CONST_EYE_NV ? 3 : 1;
  std::vector<float> copy(values, values + count);
  // Padded with zeros so that the recorded array has one length for all names.
  copy.resize(4);
  // Enums survive the trip through float, which holds whole numbers exactly up to 2^24.
  const GLint integer = static_cast<GLint>(values[0]);
  Dispatch([name, copy, integer] { ApplyTexEnv(name, copy.data(), integer); });
}

void GetTexEnviv(GLenum target, GLenum name, GLint* value) {
  if (!IsShaderParameter(target, name)) return emulation.driver.getTexEnviv(target, name, value);
  // Queries go by the unit selected now, like ApplyTexEnv, and are not recorded.
  if (emulation.unit >= kEmulatedShaderUnits) return SetError(GL_INVALID_OPERATION);
  const TextureShaderUnitState& unit = emulation.state.units[emulation.unit];
  switch (name) {
    case GL_SHADER_OPERATION_NV: *value = static_cast<GLint>(unit.operation); break;
    case GL_PREVIOUS_TEXTURE_INPUT_NV: *value = static_cast<GLint>(unit.previous); break;
    case GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV: *value = static_cast<GLint>(unit.dotMapping); break;
    // A fixed answer: no consistency check between the units is made here.
    case GL_SHADER_CONSISTENT_NV: *value = GL_TRUE; break;
    default: SetError(GL_INVALID_ENUM); break;
  }
}

void ActiveTexture(GLenum texture) {
  // The driver comes first and gets the call in any case, so its own list records the selection
  // when one compiles.
  emulation.driver.activeTexture(texture);
  const int unit = static_cast<int>(texture) - GL_TEXTURE0_ARB;
  if (emulation.compilingList != 0) {
    // Just our copy of the unit number is recorded, without a driver call, as the driver's list
    // repeats the selection itself. In GL_COMPILE mode the current number must stay, or later
    // calls would reach the wrong unit's state.
    emulation.lists[emulation.compilingList].push_back([unit] { emulation.unit = unit; });
    if (emulation.compileMode == GL_COMPILE) return;
  }
  emulation.unit = unit;
}

// ---- Capabilities --------------------------------------------------------------------

bool* Capability(GLenum cap) {
  // Tells our capabilities from the driver's: null means the driver owns it. The pointer leads
  // into the shared state, so writing through it switches the capability.
  switch (cap) {
    case GL_REGISTER_COMBINERS_NV: return &emulation.state.isCombinersOn;
    case GL_TEXTURE_SHADER_NV: return &emulation.state.isTextureShaderOn;
    case GL_PER_STAGE_CONSTANTS_NV: return &emulation.state.isPerStageConstantsOn;
    default: return nullptr;
  }
}

void Enable(GLenum cap) {
  if (!Capability(cap)) return emulation.driver.enable(cap);
  // The flag is looked up again when the call runs, so a recorded enable acts on the state of that
  // moment.
  Dispatch([cap] { *Capability(cap) = true; });
}
void Disable(GLenum cap) {
  if (!Capability(cap)) return emulation.driver.disable(cap);
  Dispatch([cap] { *Capability(cap) = false; });
}
GLboolean IsEnabled(GLenum cap) {
  const bool* flag = Capability(cap);
  // The driver is not asked about our three capabilities, since their enables are never passed on
  // to it.
  return flag ? static_cast<GLboolean>(*flag) : emulation.driver.isEnabled(cap);
}

// ---- Display lists ----------------------------------------------------------------

void NewList(GLuint list, GLenum mode) {
  // The driver opens its list too, whatever we decide below, so that it reports bad arguments and
  // nesting itself.
  emulation.driver.newList(list, mode);
  if (list == 0 || (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE)) return;  // the driver's error
  if (emulation.compilingList != 0) return;  // GL_INVALID_OPERATION from the driver; ours goes on
  emulation.compilingList = list;
  emulation.compileMode = mode;
  emulation.lists[list].clear();  // a list compiled again replaces its calls
}

void EndList() {
  emulation.driver.endList();
  // From here on Dispatch runs calls directly again. Without an open list the driver reports the
  // error and these resets change nothing.
  emulation.compilingList = 0;
  emulation.compileMode = 0;
}

// Our calls of a list, in order. A list that calls itself (through a list call recorded
// while compiling) stops where GL stops nesting.
void ReplayList(GLuint list) {
  constexpr int kMaxListNesting = 64;
  const auto found = emulation.lists.find(list);
  // A list without calls of ours has no entry and is skipped; the driver still runs its own. One
  // that calls itself once runs at depths 0 to 63, 64 times in all, and then stops.
  if (found == emulation.lists.end() || emulation.replayDepth >= kMaxListNesting) return;
  ++emulation.replayDepth;
  const std::vector<std::function<void()>> calls = found->second;  // a call may delete the list
  for (const auto& call : calls) call();
  --emulation.replayDepth;
}

void CallList(GLuint list) {
  // Ours goes first, so the NV state is in place before the driver's part runs. While another list
  // compiles the replay is recorded by name, so it later uses whatever calls that list holds by
  // then.
  Dispatch([list] { ReplayList(list); });
  emulation.driver.callList(list);
}

void DeleteLists(GLuint first, GLsizei range) {
  emulation.driver.deleteLists(first, range);
  if (range <= 0) return;
  // Computed in 64 bits: first + range may pass the last name.
  const uint64_t end = static_cast<uint64_t>(first) + static_cast<uint64_t>(range);
  auto from = emulation.lists.lower_bound(first);
  // With first 4294967290 and a range of 10 the end is 4294967300, past the last name, so
  // everything from first on goes. In 32 bits the end would wrap to 4, which lies before first.
  const auto to = end > UINT32_MAX ? emulation.lists.end() : emulation.lists.lower_bound(static_cast<GLuint>(end));
  emulation.lists.erase(from, to);
}

GLenum GetError() {
  // Our error is handed out before the driver's, one per call. A caller that loops until
  // GL_NO_ERROR empties both.
  if (emulation.error != GL_NO_ERROR) {
    const GLenum error = emulation.error;
    emulation.error = GL_NO_ERROR;
    return error;
  }
  return emulation.driver.getError();
}

// ---- Drawing --------------------------------------------------------------------------

NvDrawContext CurrentDrawContext() {
  // Gathers the driver state that the program must reproduce itself, as an ARB fragment program
  // replaces the fixed texture and fog stages.
  NvDrawContext draw;
  if (emulation.driver.isEnabled(GL_FOG)) {
    // GL's initial fog mode, kept if the query writes nothing.
    GLint mode = GL_EXP;
    gl.GetIntegerv(GL_FOG_MODE, &mode);
    draw.fogMode = static_cast<GLenum>(mode);
  }
  // With the texture shader off, the plain GL_TEXTURE_2D enables decide which units are sampled.
  if (!emulation.state.isTextureShaderOn) {
    for (int i = 0; i < kEmulatedShaderUnits; ++i) {
      // The query answers for the selected unit, so each one is selected in turn. The driver's
      // entry is called directly to leave emulation.unit alone, which is then used to restore the
      // selection.
      emulation.driver.activeTexture(GL_TEXTURE0_ARB + i);
      draw.isUnit2DEnabled[i] = emulation.driver.isEnabled(GL_TEXTURE_2D);
    }
    emulation.driver.activeTexture(GL_TEXTURE0_ARB + emulation.unit);
  }
  return draw;
}

GLuint ProgramFor(const NvDrawContext& draw) {
  // Key and program text are made from the same state and context, so anything that changes the
  // text must change the key too, or a draw would get a program made for another state.
  const std::string key = NvProgramKey(emulation.state, draw);
  if (const auto found = emulation.programs.find(key); found != emulation.programs.end()) return found->second;
  const std::string text = GenerateNvFragmentProgram(emulation.state, draw);
  GLuint program = 0;
  gl.GenProgramsARB(1, &program);
  // A new program must be bound before its text can be loaded. A cached one returns above without
  // a bind, which is why PrepareDraw binds in either case.
  gl.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
  gl.ProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                      text.c_str());
  GLint errorPosition = -1;
  gl.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
  // GL reports -1 when the text was accepted, otherwise the offset of the error.
  if (errorPosition != -1) {
    const GLubyte* error = gl.GetString(GL_PROGRAM_ERROR_STRING_ARB);
    WriteLogParams("Combiner emulation: the driver refused a generated program at %d: %s", errorPosition,
                   error ? reinterpret_cast<const char*>(error) : "");
  }
  // A refused program is stored as well, so its message is logged once per key and not at every
  // draw.
  emulation.programs.emplace(key, program);
  return program;
}

// Before every draw: the program of the current state, or none when the combiners are off.
// A draw compiled into a list is not prepared: the binds would be recorded with it, and
// the driver runs the recorded draw without us (the game draws outside lists).
void PrepareDraw() {
  if (emulation.compilingList != 0) return;
  if (!emulation.state.isCombinersOn) {
    // Switched off only if an earlier draw of ours switched it on, so a fragment program enabled
    // by other code is left alone.
    if (emulation.isProgramEnabled) emulation.driver.disable(GL_FRAGMENT_PROGRAM_ARB);
    emulation.isProgramEnabled = false;
    emulation.boundProgram = 0;
    return;
  }
  const GLuint program = ProgramFor(CurrentDrawContext());
  gl.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
  const NvFragmentState& state = emulation.state;
  // Environment parameters 0 and 1 hold the two shared constants. They are sent at every draw,
  // with no comparison with what was sent before.
  gl.ProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 0, state.constants[0]);
  gl.ProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 1, state.constants[1]);
  if (state.isPerStageConstantsOn) {
    for (int stage = 0; stage < state.stageCount && stage < kEmulatedGeneralCombiners; ++stage) {
      for (int i = 0; i < 2; ++i) {
        // Two slots per stage, starting at the base: the second constant of stage 3 goes to
        // kStageConstantEnvBase + 7. Stages beyond the active count are not sent.
        gl.ProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, kStageConstantEnvBase + 2 * stage + i,
                                     state.stageConstants[stage][i]);
      }
    }
  }
  emulation.driver.enable(GL_FRAGMENT_PROGRAM_ARB);
  emulation.isProgramEnabled = true;
  emulation.boundProgram = program;
}

void Begin(GLenum mode) {
  // Must come before the driver's begin, as GL forbids these queries and binds between glBegin and
  // glEnd.
  PrepareDraw();
  emulation.driver.begin(mode);
}

void DrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices) {
  // Indices and range pass through unchanged; the emulation touches only the fragment stage.
  PrepareDraw();
  emulation.driver.drawRangeElements(mode, start, end, count, type, indices);
}

void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  PrepareDraw();
  emulation.driver.drawElements(mode, count, type, indices);
}

void DrawArrays(GLenum mode, GLint first, GLsizei count) {
  PrepareDraw();
  emulation.driver.drawArrays(mode, first, count);
}

}  // namespace

void InstallNvFragmentEmulation() {
  if (emulation.isInstalled) return;
  // Starts from the default state with no lists and no programs.
  emulation = Emulation();
  Driver& driver = emulation.driver;
  // Saved before any entry below is replaced; afterwards the table would yield our own functions.
  driver = {gl.ActiveTextureARB, gl.TexEnvi, gl.TexEnvfv, gl.GetTexEnviv, gl.Enable, gl.Disable, gl.IsEnabled,
            gl.NewList, gl.EndList, gl.CallList, gl.DeleteLists, gl.GetError, gl.Begin, gl.DrawRangeElementsEXT,
            gl.DrawElements, gl.DrawArrays};
  emulation.isInstalled = true;
  // These entries are replaced without being saved. Removing the emulation sets them to null.
  gl.CombinerParameterfvNV = CombinerParameterfv;
  gl.CombinerParameterfNV = CombinerParameterf;
  gl.CombinerParameterivNV = CombinerParameteriv;
  gl.CombinerParameteriNV = CombinerParameteri;
  gl.CombinerInputNV = CombinerInput;
  gl.CombinerOutputNV = CombinerOutput;
  gl.FinalCombinerInputNV = FinalCombinerInput;
  gl.GetCombinerInputParameterfvNV = GetCombinerInputParameterfv;
  gl.GetCombinerInputParameterivNV = GetCombinerInputParameteriv;
  gl.GetCombinerOutputParameterfvNV = GetCombinerOutputParameterfv;
  gl.GetCombinerOutputParameterivNV = GetCombinerOutputParameteriv;
  gl.GetFinalCombinerInputParameterfvNV = GetFinalCombinerInputParameterfv;
  gl.GetFinalCombinerInputParameterivNV = GetFinalCombinerInputParameteriv;
  gl.CombinerStageParameterfvNV = CombinerStageParameterfv;
  gl.GetCombinerStageParameterfvNV = GetCombinerStageParameterfv;
  // An entry the driver lacks stays null, so code that tests the table still finds it missing. The
  // same holds for the three draw calls below.
  if (driver.activeTexture) gl.ActiveTextureARB = ActiveTexture;
  gl.TexEnvi = TexEnvi;
  gl.TexEnvfv = TexEnvfv;
  gl.GetTexEnviv = GetTexEnviv;
  gl.Enable = Enable;
  gl.Disable = Disable;
  gl.IsEnabled = IsEnabled;
  gl.NewList = NewList;
  gl.EndList = EndList;
  gl.CallList = CallList;
  gl.DeleteLists = DeleteLists;
  gl.GetError = GetError;
  gl.Begin = Begin;
  if (driver.drawRangeElements) gl.DrawRangeElementsEXT = DrawRangeElements;
  if (driver.drawElements) gl.DrawElements = DrawElements;
  if (driver.drawArrays) gl.DrawArrays = DrawArrays;
}

void RemoveNvFragmentEmulation() {
  if (!emulation.isInstalled) return;
  const Driver& driver = emulation.driver;
  // Done while the driver pointers are still held, and before the programs are deleted.
  if (emulation.isProgramEnabled) driver.disable(GL_FRAGMENT_PROGRAM_ARB);
  for (const auto& [key, program] : emulation.programs) {
    if (gl.DeleteProgramsARB) gl.DeleteProgramsARB(1, &program);
  }
// The macro lists name the entries of both combiner extensions, so each is cleared without being
// written out here.
#define KORVEL_NV_COMBINER_CLEAR(name) gl.name = nullptr;
  KORVEL_GL_NV_REGISTER_COMBINERS(KORVEL_NV_COMBINER_CLEAR)
  KORVEL_GL_NV_REGISTER_COMBINERS2(KORVEL_NV_COMBINER_CLEAR)
#undef KORVEL_NV_COMBINER_CLEAR
  if (driver.activeTexture) gl.ActiveTextureARB = driver.activeTexture;
  // Pointers that callers copied out of the table earlier are not reached by this; they would
  // still lead to our functions.
  gl.TexEnvi = driver.texEnvi;
  gl.TexEnvfv = driver.texEnvfv;
  gl.GetTexEnviv = driver.getTexEnviv;
  gl.Enable = driver.enable;
  gl.Disable = driver.disable;
  gl.IsEnabled = driver.isEnabled;
  gl.NewList = driver.newList;
  gl.EndList = driver.endList;
  gl.CallList = driver.callList;
  gl.DeleteLists = driver.deleteLists;
  gl.GetError = driver.getError;
  gl.Begin = driver.begin;
  if (driver.drawRangeElements) gl.DrawRangeElementsEXT = driver.drawRangeElements;
  if (driver.drawElements) gl.DrawElements = driver.drawElements;
  if (driver.drawArrays) gl.DrawArrays = driver.drawArrays;
  // Has to be last: driver is a reference into emulation, and this resets the pointers it reads.
  emulation = Emulation();
}

bool IsNvFragmentEmulationInstalled() { return emulation.isInstalled; }
// Counts the cached keys, refused programs included. It grows with each new state and falls to 0
// when the emulation is installed or removed.
size_t NvEmulationProgramCount() { return emulation.programs.size(); }
// The program of the last prepared draw, or 0 if the combiners were off then. A draw compiled into
// a list does not change it.
uint32_t NvEmulationBoundProgram() { return emulation.boundProgram; }

}  // namespace render
