// Translates the emulated texture shader and register combiner state into one ARB
// fragment program, following the extensions' pipelines:
// - texture shader: each unit's operation gives its texture register t<i> (and for the
//   dot product operations a float dot<i>); with the texture shader off a unit gives its
//   2D texture when 2D texturing is on, else nothing;
// - general combiners: per stage the four variables are read with their mapping and
//   component usage (RGB portion into xyz, alpha portion into w), the AB and CD products
//   or dot products and their sum or mux are biased, scaled and clamped to [-1, 1], and
//   written to their registers only after the whole stage is computed;
// - final combiner: A*B + (1-A)*C + D in RGB, G in alpha, every input clamped to [0, 1].
// Register values live in temporaries named after the registers; the read-only ones
// (constants, fog, zero) are parameters or computed once.
#include <string>

#include "core/CLocale.h"
#include "render/NvFragmentState.h"

namespace render {
namespace {

// One instruction line; numbers in the C locale, as the program grammar wants them.
#define EMIT(text, format, ...) core::AppendFormatC(text, format "\n" __VA_OPT__(,) __VA_ARGS__)

// The temporary that holds a register, or "" for one the program cannot read.
std::string RegisterName(GLenum source, int stage, bool isPerStage) {
  // The temporaries t0 to t3 hold the texture registers, so GL_TEXTURE2_ARB becomes "t2". A unit
  // at or above kEmulatedShaderUnits falls through to the switch and reads as zero.
  if (source >= GL_TEXTURE0_ARB && source < GL_TEXTURE0_ARB + kEmulatedShaderUnits) {
    return "t" + std::to_string(source - GL_TEXTURE0_ARB);
  }
  switch (source) {
    case GL_ZERO: return "zero";
    case GL_CONSTANT_COLOR0_NV:
    case GL_CONSTANT_COLOR1_NV: {
      // The two constant enums are consecutive, so index is 0 or 1. With per-stage constants,
      // stage 3 reading constant 1 gets program.env[kStageConstantEnvBase + 7].
      const int index = source - GL_CONSTANT_COLOR0_NV;
      if (isPerStage && stage >= 0) {
        return "program.env[" + std::to_string(kStageConstantEnvBase + 2 * stage + index) + "]";
      }
      // The shared pair sits in env 0 and 1. Callers that pass stage -1, the final combiner and
      // the output writes, land here even when per-stage constants are on.
      return "program.env[" + std::to_string(index) + "]";
    }
    case GL_FOG: return "fogReg";
    case GL_PRIMARY_COLOR_NV: return "col0";
    case GL_SECONDARY_COLOR_NV: return "col1";
    case GL_SPARE0_NV: return "spare0";
    case GL_SPARE1_NV: return "spare1";
    case GL_E_TIMES_F_NV: return "ef";
    case GL_SPARE0_PLUS_SECONDARY_COLOR_NV: return "s0c1";
    // An unknown enum reads as zero, which keeps the generated text valid; as an output name,
    // "zero" makes EmitGeneralStage drop the write.
    default: return "zero";
  }
}

// Reads `source` with its usage, maps it, and writes it into target.mask.
void EmitInput(std::string& text, const CombinerInputState& input, const std::string& target, bool isAlpha,
               int stage, bool isPerStage) {
  const std::string source = RegisterName(input.source, stage, isPerStage);
  // An empty swizzle keeps the components as they are, so the RGB portion takes xyz and the alpha
  // portion takes w. GL_ALPHA and GL_BLUE spread one component over all four, so the masked write
  // below gets it whichever portion is asking.
  const char* swizzle = "";
  if (input.usage == GL_ALPHA) swizzle = ".wwww";
  if (input.usage == GL_BLUE) swizzle = ".zzzz";
  const char* mask = isAlpha ? ".w" : ".xyz";
  // Every mapping works on tmp, never on the register, because the same register may be read again
  // by another variable of this stage.
  EMIT(text, "MOV tmp, %s%s;", source.c_str(), swizzle);
  switch (input.mapping) {
    // Clamped to [0, 1] before the subtraction, so the result stays there too: 0.25 gives 0.75,
    // and -0.5 gives 1 rather than 1.5.
    case GL_UNSIGNED_INVERT_NV:
      EMIT(text, "MOV_SAT tmp, tmp;");
      EMIT(text, "SUB %s%s, one, tmp;", target.c_str(), mask);
      break;
    // Takes [0, 1] to [-1, 1], as for a normal packed in a colour: 0.75 gives 0.5. Negative input
    // is raised to 0 first and so gives -1.
    case GL_EXPAND_NORMAL_NV:
      EMIT(text, "MAX tmp, tmp, zero;");
      EMIT(text, "MAD %s%s, tmp, two, -one;", target.c_str(), mask);
      break;
    // The negated form of the expansion above: 0.75 gives -0.5 and 0 gives 1.
    case GL_EXPAND_NEGATE_NV:
      EMIT(text, "MAX tmp, tmp, zero;");
      EMIT(text, "MAD %s%s, tmp, -two, one;", target.c_str(), mask);
      break;
    // Shifts [0, 1] to [-0.5, 0.5]: 0.75 gives 0.25 here and -0.25 in the negated case that
    // follows.
    case GL_HALF_BIAS_NORMAL_NV:
      EMIT(text, "MAX tmp, tmp, zero;");
      EMIT(text, "SUB %s%s, tmp, half;", target.c_str(), mask);
      break;
    case GL_HALF_BIAS_NEGATE_NV:
      EMIT(text, "MAX tmp, tmp, zero;");
      EMIT(text, "SUB %s%s, half, tmp;", target.c_str(), mask);
      break;
    // The two signed mappings skip the MAX, so they are the ones that let a negative register
    // value through unchanged or with its sign turned.
    case GL_SIGNED_IDENTITY_NV: EMIT(text, "MOV %s%s, tmp;", target.c_str(), mask); break;
    case GL_SIGNED_NEGATE_NV: EMIT(text, "MOV %s%s, -tmp;", target.c_str(), mask); break;
    default: EMIT(text, "MAX %s%s, tmp, zero;", target.c_str(), mask); break;  // unsigned identity
  }
}

// The product of two variables into target.mask: a dot product (RGB only) or per
// component.
void EmitProduct(std::string& text, const char* target, const char* mask, const char* x, const char* y,
                 bool isDot) {
  // DP3 puts its single result into each component of the mask, so a dot product fills all of xyz
  // with the same value.
  if (isDot) {
    EMIT(text, "DP3 %s%s, %s, %s;", target, mask, x, y);
  } else {
    EMIT(text, "MUL %s%s, %s, %s;", target, mask, x, y);
  }
}

// Applies the output mapping of one portion in place: bias first, then scale, then the clamp to
// [-1, 1]. The order matters: 0.75 with bias and a scale of two gives (0.75 - 0.5) * 2 = 0.5,
// while scaling first would give 1.
void EmitScaleBias(std::string& text, const char* target, const char* mask, const CombinerPortionState& portion) {
  if (portion.bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV) EMIT(text, "SUB %s%s, %s, half;", target, mask, target);
  const char* factor = portion.scale == GL_SCALE_BY_TWO_NV       ? "two"
                       : portion.scale == GL_SCALE_BY_FOUR_NV    ? "four"
                       : portion.scale == GL_SCALE_BY_ONE_HALF_NV ? "half"
                                                                  : nullptr;
  // A null factor is a scale of one and needs no instruction.
  if (factor) EMIT(text, "MUL %s%s, %s, %s;", target, mask, target, factor);
  EMIT(text, "MAX %s%s, %s, -one;", target, mask, target);
  EMIT(text, "MIN %s%s, %s, one;", target, mask, target);
}

// Emits one general combiner stage in three passes: read all inputs, compute ab, cd and sum, then
// write the registers. Portion 0 is RGB and portion 1 is alpha; they share the temporaries and are
// kept apart by the .xyz and .w masks.
void EmitGeneralStage(std::string& text, const NvFragmentState& state, int stage) {
  const bool isPerStage = state.isPerStageConstantsOn;
  const char* variables[4] = {"va", "vb", "vc", "vd"};
  // All eight variables are fetched before any result is written, so both portions see the
  // registers as the previous stage left them.
  for (int p = 0; p < 2; ++p) {
    for (int v = 0; v < 4; ++v) {
      EmitInput(text, state.portions[stage][p].inputs[v], variables[v], p == 1, stage, isPerStage);
    }
  }
  for (int p = 0; p < 2; ++p) {
    const CombinerPortionState& portion = state.portions[stage][p];
    const char* mask = p == 0 ? ".xyz" : ".w";
    // The dot flags are honoured for the RGB portion alone; alpha has one component and always
    // takes the plain product.
    EmitProduct(text, "ab", mask, "va", "vb", p == 0 && portion.isAbDot);
    EmitProduct(text, "cd", mask, "vc", "vd", p == 0 && portion.isCdDot);
    if (portion.isMux) {
      // spare0 alpha >= 0.5 ? C*D : A*B, with spare0 as it was at the stage's input.
      EMIT(text, "SUB tmp, spare0.w, half;");
      // CMP picks its second operand when the first is negative. With spare0 alpha at 0.4, tmp.x
      // is -0.1 and ab is taken; at exactly 0.5 it is 0 and cd is taken.
      EMIT(text, "CMP sum%s, tmp.x, ab, cd;", mask);
    } else {
      EMIT(text, "ADD sum%s, ab, cd;", mask);
    }
    // Scale and bias come after the sum is formed, so sum is built from the raw products and then
    // gets its own mapping. Moving these lines up would apply the bias and scale twice to it.
    EmitScaleBias(text, "ab", mask, portion);
    EmitScaleBias(text, "cd", mask, portion);
    EmitScaleBias(text, "sum", mask, portion);
  }
  // Writing waits until both portions are computed, because the mux test of the alpha portion
  // still reads spare0.w and must not see a new value.
  for (int p = 0; p < 2; ++p) {
    const CombinerPortionState& portion = state.portions[stage][p];
    const char* mask = p == 0 ? ".xyz" : ".w";
    const std::pair<GLenum, const char*> outputs[] = {
        {portion.abOutput, "ab"}, {portion.cdOutput, "cd"}, {portion.sumOutput, "sum"}};
    // Outputs are written in the order ab, cd, sum, so if two name the same register the later one
    // stays.
    for (const auto& [output, value] : outputs) {
      if (output == GL_DISCARD_NV) continue;
      const std::string name = RegisterName(output, -1, false);
      // The constants and zero are program parameters, and a MOV into one would make the whole
      // program fail to load; fogReg is a temporary but stands for a read-only register. Writes to
      // these are dropped.
      if (name == "zero" || name == "fogReg" || name.starts_with("program")) continue;
      EMIT(text, "MOV %s%s, %s;", name.c_str(), mask, value);
    }
  }
}

// Gives the target word that ends a TEX or TXP instruction; whatever is not listed is sampled as
// 2D.
const char* TargetName(GLenum target) {
  switch (target) {
    case GL_TEXTURE_1D: return "1D";
    case GL_TEXTURE_3D: return "3D";
    case GL_TEXTURE_CUBE_MAP_ARB: return "CUBE";
    case GL_TEXTURE_RECTANGLE_NV: return "RECT";
    default: return "2D";
  }
}

// The previous unit's result as a dot product or offset reads it.
void EmitPrevious(std::string& text, const TextureShaderUnitState& unit) {
  // The subtraction is unsigned, so an enum below GL_TEXTURE0_ARB turns negative in the cast. Such
  // a value, or one past the last unit, falls back to unit 0 so that the text never names a
  // missing temporary.
  const int previous = static_cast<int>(unit.previous - GL_TEXTURE0_ARB);
  const int clamped = previous >= 0 && previous < kEmulatedShaderUnits ? previous : 0;
  if (unit.dotMapping == GL_EXPAND_NORMAL_NV) {
    // Expands [0, 1] to [-1, 1], so a texel of 0.75 is read as 0.5.
    EMIT(text, "MAD prev, t%d, two, -one;", clamped);
  } else {
    EMIT(text, "MOV prev, t%d;", clamped);
  }
}

// Samples unit i at its own coordinates moved by the previous unit's result times the 2x2 offset
// matrix. The matrix, scale and bias are written into the text as literals, which is why
// NvProgramKey has to contain them.
void EmitOffset(std::string& text, int i, const TextureShaderUnitState& unit, bool isProjective, bool isScaled,
                const char* target) {
  EmitPrevious(text, unit);
  EMIT(text, "MOV coord, fragment.texcoord[%d];", i);
  // The division by q comes before the offset is added, so the offset is not itself divided.
  // Without it the plain TEX below would ignore q.
  if (isProjective) {
    EMIT(text, "RCP tmp.x, coord.w;");
    EMIT(text, "MUL coord.xy, coord, tmp.x;");
  }
  const float* m = unit.offsetMatrix;
  // The matrix is stored by columns: x takes m[0] and m[2], y takes m[1] and m[3]. With m = {0.1,
  // 0, 0, 0.1}, prev = (0.5, -0.5) and coordinates (0.3, 0.3), the lookup is at (0.35, 0.25).
  EMIT(text, "MAD coord.x, prev.x, %.9g, coord.x;", m[0]);
  EMIT(text, "MAD coord.x, prev.y, %.9g, coord.x;", m[2]);
  EMIT(text, "MAD coord.y, prev.x, %.9g, coord.y;", m[1]);
  EMIT(text, "MAD coord.y, prev.y, %.9g, coord.y;", m[3]);
  EMIT(text, "TEX t%d, coord, texture[%d], %s;", i, i, target);
  if (isScaled) {
    // The RGB scaled by the previous texel's magnitude, scale * mag + bias, in [0, 1].
    EMIT(text, "MAD_SAT tmp.x, prev.z, %.9g, %.9g;", unit.offsetScale, unit.offsetBias);
    // The mask leaves the texel's alpha unscaled. With magnitude 0.5, scale 2 and bias -0.25 the
    // RGB is multiplied by 0.75.
    EMIT(text, "MUL t%d.xyz, t%d, tmp.x;", i, i);
  }
}

// Stores the dot product of unit i in component i of dots, where later units pick it up. A
// multi-unit operation therefore depends on the units being emitted in ascending order.
void EmitDot(std::string& text, int i, const TextureShaderUnitState& unit) {
  EmitPrevious(text, unit);
  EMIT(text, "DP3 dots.%c, fragment.texcoord[%d], prev;", "xyzw"[i], i);
}

void EmitUnit(std::string& text, const NvFragmentState& state, const NvDrawContext& draw, int i) {
  const TextureShaderUnitState& unit = state.units[i];
  if (!state.isTextureShaderOn) {
    if (draw.isUnit2DEnabled[i]) {
      // TXP divides by q, as fixed-function 2D texturing does.
      EMIT(text, "TXP t%d, fragment.texcoord[%d], texture[%d], 2D;", i, i, i);
    } else {
      EMIT(text, "MOV t%d, zero;", i);
    }
    return;
  }
  const char c = "xyzw"[i];
  // Components of dots that hold the results of the one and two units before. The fallback to 'x'
  // keeps the index in range for units 0 and 1.
  const char p1 = i >= 1 ? "xyzw"[i - 1] : 'x';
  const char p2 = i >= 2 ? "xyzw"[i - 2] : 'x';
  // Clears the register first, so operations that produce no colour, such as a bare dot product or
  // a depth replace, leave (0, 0, 0, 0) for the combiners to read.
  EMIT(text, "MOV t%d, zero;", i);
  switch (unit.operation) {
    case GL_TEXTURE_1D:
    case GL_TEXTURE_2D:
    case GL_TEXTURE_3D:
    case GL_TEXTURE_RECTANGLE_NV:
      EMIT(text, "TXP t%d, fragment.texcoord[%d], texture[%d], %s;", i, i, i, TargetName(unit.operation));
      break;
    case GL_TEXTURE_CUBE_MAP_ARB:
      // A cube map is looked up by direction, whose length does not matter, so no division by q is
      // needed.
      EMIT(text, "TEX t%d, fragment.texcoord[%d], texture[%d], CUBE;", i, i, i);
      break;
    case GL_PASS_THROUGH_NV: EMIT(text, "MOV_SAT t%d, fragment.texcoord[%d];", i, i); break;
    case GL_OFFSET_TEXTURE_2D_NV: EmitOffset(text, i, unit, false, false, "2D"); break;
    case GL_OFFSET_TEXTURE_2D_SCALE_NV: EmitOffset(text, i, unit, false, true, "2D"); break;
    case GL_OFFSET_TEXTURE_RECTANGLE_NV: EmitOffset(text, i, unit, false, false, "RECT"); break;
    case GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV: EmitOffset(text, i, unit, false, true, "RECT"); break;
    case GL_OFFSET_PROJECTIVE_TEXTURE_2D_NV: EmitOffset(text, i, unit, true, false, "2D"); break;
    case GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV: EmitOffset(text, i, unit, true, true, "2D"); break;
    case GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_NV: EmitOffset(text, i, unit, true, false, "RECT"); break;
    case GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_SCALE_NV: EmitOffset(text, i, unit, true, true, "RECT"); break;
    // HILO offset maps reach us as two signed components like DSDT ones.
    case GL_OFFSET_HILO_TEXTURE_2D_NV: EmitOffset(text, i, unit, false, false, "2D"); break;
    case GL_OFFSET_HILO_TEXTURE_RECTANGLE_NV: EmitOffset(text, i, unit, false, false, "RECT"); break;
    case GL_OFFSET_HILO_PROJECTIVE_TEXTURE_2D_NV: EmitOffset(text, i, unit, true, false, "2D"); break;
    case GL_OFFSET_HILO_PROJECTIVE_TEXTURE_RECTANGLE_NV: EmitOffset(text, i, unit, true, false, "RECT"); break;
    case GL_DEPENDENT_AR_TEXTURE_2D_NV:
      EmitPrevious(text, unit);
      // The swizzle makes the previous alpha s and the previous red t; the case below uses green
      // and blue in the same way.
      EMIT(text, "TEX t%d, prev.wxww, texture[%d], 2D;", i, i);
      break;
    case GL_DEPENDENT_GB_TEXTURE_2D_NV:
      EmitPrevious(text, unit);
      EMIT(text, "TEX t%d, prev.yzzz, texture[%d], 2D;", i, i);
      break;
    case GL_DEPENDENT_HILO_TEXTURE_2D_NV:
      EmitPrevious(text, unit);
      EMIT(text, "TEX t%d, prev, texture[%d], 2D;", i, i);
      break;
    case GL_DEPENDENT_RGB_TEXTURE_3D_NV:
      EmitPrevious(text, unit);
      EMIT(text, "TEX t%d, prev, texture[%d], 3D;", i, i);
      break;
    case GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV:
      EmitPrevious(text, unit);
      EMIT(text, "TEX t%d, prev, texture[%d], CUBE;", i, i);
      break;
    case GL_DOT_PRODUCT_NV: EmitDot(text, i, unit); break;
    case GL_DOT_PRODUCT_TEXTURE_1D_NV:
      EmitDot(text, i, unit);
      EMIT(text, "TEX t%d, dots.%c, texture[%d], 1D;", i, c, i);
      break;
    case GL_DOT_PRODUCT_PASS_THROUGH_NV:
      EmitDot(text, i, unit);
      EMIT(text, "MOV_SAT t%d, dots.%c;", i, c);
      break;
    case GL_DOT_PRODUCT_TEXTURE_2D_NV:
    case GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV:
      EmitDot(text, i, unit);
      // The earlier unit's dot product is s and this one is t. For unit 2 the swizzle comes out as
      // dots.yzzz.
      EMIT(text, "MOV coord, dots.%c%c%c%c;", p1, c, c, c);
      EMIT(text, "TEX t%d, coord, texture[%d], %s;", i, i,
             unit.operation == GL_DOT_PRODUCT_TEXTURE_2D_NV ? "2D" : "RECT");
      break;
    case GL_DOT_PRODUCT_TEXTURE_3D_NV:
    case GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV:
      EmitDot(text, i, unit);
      // Three units in a row supply s, t and r. For unit 3 the swizzle is dots.yzww.
      EMIT(text, "MOV coord, dots.%c%c%c%c;", p2, p1, c, c);
      EMIT(text, "TEX t%d, coord, texture[%d], %s;", i, i,
             unit.operation == GL_DOT_PRODUCT_TEXTURE_3D_NV ? "3D" : "CUBE");
      break;
    case GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV:
    case GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV:
      EmitDot(text, i, unit);
      EMIT(text, "MOV coord, dots.%c%c%c%c;", p2, p1, c, c);  // N
      if (unit.operation == GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV) {
        EMIT(text, "TEX t%d, coord, texture[%d], CUBE;", i, i);
        break;
      }
      if (unit.operation == GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV) {
        EMIT(text, "MOV eye, {%.9g, %.9g, %.9g, 0};", unit.constEye[0], unit.constEye[1], unit.constEye[2]);
      } else {
        // Without a constant eye vector, the eye is taken from the q coordinates of the three
        // units that form the normal, in the same order.
        EMIT(text, "MOV eye.x, fragment.texcoord[%d].w;", i >= 2 ? i - 2 : 0);
        EMIT(text, "MOV eye.y, fragment.texcoord[%d].w;", i >= 1 ? i - 1 : 0);
        EMIT(text, "MOV eye.z, fragment.texcoord[%d].w;", i);
      }
      // R = 2 N (N.E) / (N.N) - E
      EMIT(text, "DP3 tmp.x, coord, eye;");
      // Dividing by N.N means the normal need not have unit length. With N = (0, 0, 2) and E = (1,
      // 0, 1), N.E is 2 and N.N is 4, the factor is 2 * 2 / 4 = 1, and R is (-1, 0, 1).
      EMIT(text, "DP3 tmp.y, coord, coord;");
      EMIT(text, "RCP tmp.y, tmp.y;");
      EMIT(text, "MUL tmp.x, tmp.x, tmp.y;");
      EMIT(text, "MUL tmp.x, tmp.x, two.x;");
      EMIT(text, "MAD coord, coord, tmp.x, -eye;");
      EMIT(text, "TEX t%d, coord, texture[%d], CUBE;", i, i);
      break;
    case GL_DOT_PRODUCT_DEPTH_REPLACE_NV:
      EmitDot(text, i, unit);
      // Depth is the previous unit's dot product over this one's: 3 and 4 give 0.75.
      EMIT(text, "RCP tmp.x, dots.%c;", c);
      EMIT(text, "MUL result.depth.z, dots.%c, tmp.x;", p1);
      break;
    case GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV:
      EmitDot(text, i, unit);
      EMIT(text, "MOV result.depth.z, dots.%c;", c);
      break;
    default: break;  // GL_NONE and what GL refused: (0, 0, 0, 0)
  }
}

// Fills the fog register with the fog colour in RGB and the fog factor in alpha. Nothing is
// blended here; fog shows up in the picture when a combiner input reads the register. Colour,
// density and range come from GL state bindings, so changing them needs no new program.
void EmitFog(std::string& text, GLenum fogMode) {
  if (fogMode == 0) {
    EMIT(text, "MOV fogReg, zero;");
    return;
  }
  EMIT(text, "MOV fogReg.xyz, state.fog.color;");
  EMIT(text, "ABS tmp.x, fragment.fogcoord.x;");
  if (fogMode == GL_LINEAR) {
    // (end - c) / (end - start)
    EMIT(text, "SUB tmp.x, state.fog.params.z, tmp.x;");
    EMIT(text, "MUL_SAT fogReg.w, tmp.x, state.fog.params.w;");
  } else {
    // exp(-(d c)) or exp(-(d c)^2), as a power of two
    EMIT(text, "MUL tmp.x, tmp.x, state.fog.params.x;");
    if (fogMode == GL_EXP2) EMIT(text, "MUL tmp.x, tmp.x, tmp.x;");
    // The constant is 1 / ln 2, since EX2 raises 2 and not e. A density of 0.01 at distance 100
    // gives 2^-1.4427, about 0.37. For GL_EXP2 the squaring has to come before this negative
    // factor.
    EMIT(text, "MUL tmp.x, tmp.x, -1.442695041;");
    EMIT(text, "EX2_SAT fogReg.w, tmp.x;");
  }
}

// Reads one final combiner input, clamped to [0, 1] before a possible inversion. Unlike EmitInput
// it writes all four components.
void EmitFinalInput(std::string& text, const CombinerInputState& input, const char* target) {
  const std::string source = RegisterName(input.source, -1, false);
  const char* swizzle = input.usage == GL_ALPHA ? ".wwww" : input.usage == GL_BLUE ? ".zzzz" : "";
  EMIT(text, "MOV_SAT tmp, %s%s;", source.c_str(), swizzle);
  if (input.mapping == GL_UNSIGNED_INVERT_NV) {
    EMIT(text, "SUB %s, one, tmp;", target);
  } else {
    EMIT(text, "MOV %s, tmp;", target);
  }
}

}  // namespace

// Sets the usages that differ between portions: the alpha inputs of the general stages and G,
// which is final input 6, read alpha by default.
NvFragmentState::NvFragmentState() {
  for (auto& stage : portions) {
    for (CombinerInputState& input : stage[1].inputs) input.usage = GL_ALPHA;
  }
  finalInputs[6].usage = GL_ALPHA;
}

// Packs what the generator turns into program text into a byte string. Anything new that changes
// the text must be added here too, or two different states would share one program. Combiner
// constant colours stay out because the program reads them from env parameters, so changing them
// costs no new program.
std::string NvProgramKey(const NvFragmentState& state, const NvDrawContext& draw) {
  std::string key;
  const auto add = [&key](const void* data, size_t size) { key.append(static_cast<const char*>(data), size); };
  add(&state.isTextureShaderOn, sizeof(bool));
  if (state.isTextureShaderOn) {
    // Fields go in whether or not the unit's operation uses them, so a changed offset matrix gives
    // a new key even for a plain 2D lookup.
    for (const TextureShaderUnitState& unit : state.units) {
      add(&unit.operation, sizeof unit.operation);
      add(&unit.previous, sizeof unit.previous);
      add(&unit.dotMapping, sizeof unit.dotMapping);
      add(unit.offsetMatrix, sizeof unit.offsetMatrix);
      add(&unit.offsetScale, sizeof unit.offsetScale);
      add(&unit.offsetBias, sizeof unit.offsetBias);
      add(unit.constEye, sizeof unit.constEye);
    }
  } else {
    add(draw.isUnit2DEnabled, sizeof draw.isUnit2DEnabled);
  }
  add(&state.stageCount, sizeof state.stageCount);
  for (int stage = 0; stage < state.stageCount && stage < kEmulatedGeneralCombiners; ++stage) {
    for (const CombinerPortionState& portion : state.portions[stage]) {
      add(portion.inputs, sizeof portion.inputs);
      // Copying into one GLenum array widens the flags as well, so no padding bytes with chance
      // values get into the key.
      const GLenum fields[] = {portion.abOutput, portion.cdOutput, portion.sumOutput, portion.scale, portion.bias,
                               portion.isAbDot, portion.isCdDot, portion.isMux};
      add(fields, sizeof fields);
    }
  }
  add(state.finalInputs, sizeof state.finalInputs);
  add(&state.isColorSumClamped, sizeof(bool));
  add(&state.isPerStageConstantsOn, sizeof(bool));
  add(&draw.fogMode, sizeof draw.fogMode);
  return key;
}

std::string GenerateNvFragmentProgram(const NvFragmentState& state, const NvDrawContext& draw) {
  std::string text = "!!ARBfp1.0\n";
  // These names, and the temporaries below, are written literally by the Emit functions and
  // RegisterName, so renaming one means changing it there too. tmp is scratch that most of them
  // overwrite; no value in it survives a call.
  EMIT(text, "PARAM zero = {0, 0, 0, 0};");
  EMIT(text, "PARAM one = {1, 1, 1, 1};");
  EMIT(text, "PARAM two = {2, 2, 2, 2};");
  EMIT(text, "PARAM four = {4, 4, 4, 4};");
  EMIT(text, "PARAM half = {0.5, 0.5, 0.5, 0.5};");
  EMIT(text, "TEMP t0, t1, t2, t3, dots, prev, coord, eye, tmp;");
  EMIT(text, "TEMP col0, col1, spare0, spare1, fogReg, va, vb, vc, vd, ab, cd, sum, ef, s0c1;");
  // Cleared so that a unit reading the dot product of a neighbour that computed none gets 0
  // instead of an undefined temporary.
  EMIT(text, "MOV dots, zero;");
  for (int i = 0; i < kEmulatedShaderUnits; ++i) EmitUnit(text, state, draw, i);
  // The colours are copied to temporaries because general stages may write to them, which fragment
  // attributes do not allow.
  EMIT(text, "MOV col0, fragment.color.primary;");
  EMIT(text, "MOV col1, fragment.color.secondary;");
  EMIT(text, "MOV spare0, zero;");
  // Has to follow the texture units, since t0 is final only after they have run.
  EMIT(text, "MOV spare0.w, t0.w;");  // spare0 alpha starts as texture 0's alpha
  EMIT(text, "MOV spare1, zero;");
  EmitFog(text, draw.fogMode);
  // At least one stage is emitted and at most eight: a count of 0 runs stage 0.
  const int stageCount = state.stageCount < 1 ? 1 : state.stageCount > 8 ? 8 : state.stageCount;
  for (int stage = 0; stage < stageCount; ++stage) EmitGeneralStage(text, state, stage);
  // E*F and spare0 + secondary colour are read by A..D only, so come from E and F first.
  EmitFinalInput(text, state.finalInputs[4], "va");
  // va and vb are only borrowed here; the loop over A to D overwrites them once ef is done.
  EmitFinalInput(text, state.finalInputs[5], "vb");
  EMIT(text, "MUL ef, va, vb;");
  if (state.isColorSumClamped) {
    EMIT(text, "ADD_SAT s0c1, spare0, col1;");
  } else {
    EMIT(text, "ADD s0c1, spare0, col1;");
  }
  // The addition wrote all four components; this register has RGB only and its alpha reads as
  // zero.
  EMIT(text, "MOV s0c1.w, zero.w;");
  const char* variables[4] = {"va", "vb", "vc", "vd"};
  for (int v = 0; v < 4; ++v) EmitFinalInput(text, state.finalInputs[v], variables[v]);
  // G borrows sum, which is free once the general stages are over.
  EmitFinalInput(text, state.finalInputs[6], "sum");
  // LRP gives A*B + (1-A)*C. With A = 0.25, B = 0.8 and C = 0.4 that is 0.2 + 0.3 = 0.5, and D =
  // 0.1 brings the output to 0.6.
  EMIT(text, "LRP ab, va, vb, vc;");
  EMIT(text, "ADD_SAT result.color.xyz, ab, vd;");
  EMIT(text, "MOV_SAT result.color.w, sum.w;");
  text += "END\n";
  return text;
}

}  // namespace render
