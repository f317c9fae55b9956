// A recording GL for the shader loaders and compilers: the entries they call write one
// readable line each into `recorded`, and the answers they ask for (errors, program
// error positions, generated names) come from values the test sets. Used by the unit
// tests and by the fuzz targets, so neither needs a context.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "render/GlTable.h"

namespace recgl {

// Being inline, these variables are one set for the whole program, whichever source file includes
// the header. The lines stay in call order and pile up until `Install` clears them.
inline std::vector<std::string> recorded;
inline GLenum nextError = GL_NO_ERROR;  // what the next GetError answers, once
// -1 is how ARB programs report that there was no error; a test sets an offset into the program
// text to play a failed compile.
inline GLint programErrorPosition = -1;
// Handed out by `GetString` as it is, whatever the error position says, so a test sets the two
// together.
inline std::string programErrorText;
// One counter serves shaders, programs and lists alike, so a number in the record belongs to one
// object only. It starts at 1 because 0 means no object in GL.
inline GLuint nextName = 1;
inline GLenum errorOnCall = GL_NO_ERROR;  // raised by every recorded call
// `Install` leaves this as it is, so a target that switches the lines off keeps them off over
// repeated installs.
inline bool isRecording = true;  // the fuzz targets switch the lines off

// The error is raised even while the lines are switched off, so the error paths can still be
// driven then. Entries that do not come through here, such as `ActiveTexture` and the queries,
// raise nothing.
inline void Record(const std::string& line) {
  if (errorOnCall != GL_NO_ERROR) nextError = errorOnCall;
  if (isRecording) recorded.push_back(line);
}

// Names of the values the ATI calls take.
inline std::string ArgumentName(GLuint value) {
  char text[32];
  // The registers, constants and texture units are numbered without gaps, so the distance from the
  // first is the index: `GL_REG_0_ATI` + 3 reads "r3".
  if (value >= GL_REG_0_ATI && value <= GL_REG_31_ATI) {
    std::snprintf(text, sizeof text, "r%u", value - GL_REG_0_ATI);
  } else if (value >= GL_CON_0_ATI && value <= GL_CON_31_ATI) {
    std::snprintf(text, sizeof text, "c%u", value - GL_CON_0_ATI);
  } else if (value >= GL_TEXTURE0_ARB && value <= GL_TEXTURE31_ARB) {
    std::snprintf(text, sizeof text, "t%u", value - GL_TEXTURE0_ARB);
  } else if (value == GL_PRIMARY_COLOR_ARB) {
    return "color0";
  } else if (value == GL_SECONDARY_INTERPOLATOR_ATI) {
    return "color1";
  } else if (value == GL_ZERO) {
    return "0";
  } else if (value == GL_ONE) {
    return "1";
  } else {
    // An unexpected value is kept as hex, so a failing comparison shows what was passed.
    std::snprintf(text, sizeof text, "0x%X", value);
  }
  return text;
}

inline std::string OpName(GLenum op) {
  const std::pair<GLenum, const char*> names[] = {
      {GL_MOV_ATI, "MOV"},   {GL_ADD_ATI, "ADD"},   {GL_MUL_ATI, "MUL"},   {GL_SUB_ATI, "SUB"},
      {GL_DOT3_ATI, "DOT3"}, {GL_DOT4_ATI, "DOT4"}, {GL_MAD_ATI, "MAD"},   {GL_LERP_ATI, "LERP"},
      {GL_CND_ATI, "CND"},   {GL_CND0_ATI, "CND0"}, {GL_DOT2_ADD_ATI, "DOT2ADD"}};
  for (const auto& [value, name] : names) {
    if (value == op) return name;
  }
  // An unknown operation does not stop the record; the question mark makes the comparison with the
  // expected line fail instead.
  return "?";
}

// The dash stands for no replication, where the argument's components are used as they are. A
// letter means that one component is spread over the others.
inline std::string Replication(GLuint value) {
  switch (value) {
    case GL_NONE: return "-";
    case GL_RED: return "r";
    case GL_GREEN: return "g";
    case GL_BLUE: return "b";
    case GL_ALPHA: return "a";
    default: return "?";
  }
}

// Starts with a space so that sources can be appended straight to a head or to one another.
// Texture unit 0 without replication or modifier gives " t0 - 0x0".
inline std::string Source(GLuint arg, GLuint rep, GLuint mod) {
  char text[64];
  std::snprintf(text, sizeof text, " %s %s 0x%X", ArgumentName(arg).c_str(), Replication(rep).c_str(), mod);
  return text;
}

// The format has no space between the destination and the mask, because `Mask` brings its own and
// the alpha calls pass an empty text. The results read "Color MOV r0 rgb 0x0" and "Alpha MOV r0
// 0x0".
inline std::string Head(const char* kind, GLenum op, GLuint dst, const char* maskText, GLuint dstMod) {
  char text[96];
  // The strings behind `c_str` are temporaries that live until the end of this statement, which is
  // long enough for the formatting.
  std::snprintf(text, sizeof text, "%s %s %s%s 0x%X", kind, OpName(op).c_str(), ArgumentName(dst).c_str(),
                maskText, dstMod);
  return text;
}

// Red and blue together give " rb". A mask of 0 leaves only the space, so the line then has two
// spaces before the modifier, and an expected line has to have them too.
inline std::string Mask(GLuint mask) {
  std::string text = " ";
  if (mask & GL_RED_BIT_ATI) text += "r";
  if (mask & GL_GREEN_BIT_ATI) text += "g";
  if (mask & GL_BLUE_BIT_ATI) text += "b";
  return text;
}

inline std::string SwizzleName(GLenum swizzle) {
  switch (swizzle) {
    case GL_SWIZZLE_STR_ATI: return "str";
    case GL_SWIZZLE_STQ_ATI: return "stq";
    case GL_SWIZZLE_STR_DR_ATI: return "str_dr";
    case GL_SWIZZLE_STQ_DQ_ATI: return "stq_dq";
    case GL_SWIZZLE_STRQ_ATI: return "strq";
    case GL_SWIZZLE_STRQ_DQ_ATI: return "strq_dq";
    default: return "?";
  }
}

// Reading the error clears it, as in GL, so a loop that reads until there is none comes to an end.
// With `errorOnCall` set, the next recorded call raises it again.
inline GLenum GetError() {
  const GLenum error = nextError;
  nextError = GL_NO_ERROR;
  return error;
}
// Reads four floats from the pointer. `%g` drops trailing zeros, so 1, 0.5, 0, 1 for the first
// constant reads "Constant c0 1 0.5 0 1".
inline void SetConstant(GLuint dst, const GLfloat* value) {
  char text[128];
  std::snprintf(text, sizeof text, "Constant %s %g %g %g %g", ArgumentName(dst).c_str(), value[0], value[1],
                value[2], value[3]);
  Record(text);
}
// The source may be a texture unit or a register, and the prefix tells them apart: "SampleMap r0
// t0 str" against "SampleMap r0 r1 str".
inline void SampleMap(GLuint dst, GLuint interp, GLenum swizzle) {
  Record("SampleMap " + ArgumentName(dst) + " " + ArgumentName(interp) + " " + SwizzleName(swizzle));
}
inline void PassTexCoord(GLuint dst, GLuint coord, GLenum swizzle) {
  Record("PassTexCoord " + ArgumentName(dst) + " " + ArgumentName(coord) + " " + SwizzleName(swizzle));
}
// A full line is the head followed by its sources, for example "Color MOV r0 rgb 0x0 t0 - 0x0".
// The versions with two and three arguments add their sources in call order.
inline void ColorOp1(GLenum op, GLuint dst, GLuint mask, GLuint mod, GLuint a1, GLuint r1, GLuint m1) {
  Record(Head("Color", op, dst, Mask(mask).c_str(), mod) + Source(a1, r1, m1));
}
inline void ColorOp2(GLenum op, GLuint dst, GLuint mask, GLuint mod, GLuint a1, GLuint r1, GLuint m1, GLuint a2,
                     GLuint r2, GLuint m2) {
  Record(Head("Color", op, dst, Mask(mask).c_str(), mod) + Source(a1, r1, m1) + Source(a2, r2, m2));
}
inline void ColorOp3(GLenum op, GLuint dst, GLuint mask, GLuint mod, GLuint a1, GLuint r1, GLuint m1, GLuint a2,
                     GLuint r2, GLuint m2, GLuint a3, GLuint r3, GLuint m3) {
  Record(Head("Color", op, dst, Mask(mask).c_str(), mod) + Source(a1, r1, m1) + Source(a2, r2, m2) +
         Source(a3, r3, m3));
}
// The alpha calls take no mask, hence the empty text.
inline void AlphaOp1(GLenum op, GLuint dst, GLuint mod, GLuint a1, GLuint r1, GLuint m1) {
  Record(Head("Alpha", op, dst, "", mod) + Source(a1, r1, m1));
}
inline void AlphaOp2(GLenum op, GLuint dst, GLuint mod, GLuint a1, GLuint r1, GLuint m1, GLuint a2, GLuint r2,
                     GLuint m2) {
  Record(Head("Alpha", op, dst, "", mod) + Source(a1, r1, m1) + Source(a2, r2, m2));
}
inline void AlphaOp3(GLenum op, GLuint dst, GLuint mod, GLuint a1, GLuint r1, GLuint m1, GLuint a2, GLuint r2,
                     GLuint m2, GLuint a3, GLuint r3, GLuint m3) {
  Record(Head("Alpha", op, dst, "", mod) + Source(a1, r1, m1) + Source(a2, r2, m2) + Source(a3, r3, m3));
}
// The requested count is ignored and a single name is used up. The line is written before the
// counter moves on, so it shows the name the caller receives.
inline GLuint GenFragmentShaders(GLuint) {
  Record("GenFragmentShaders " + std::to_string(nextName));
  return nextName++;
}
inline void BindFragmentShader(GLuint id) { Record("BindFragmentShader " + std::to_string(id)); }
inline void DeleteFragmentShader(GLuint id) { Record("DeleteFragmentShader " + std::to_string(id)); }
inline void BeginFragmentShader() { Record("BeginFragmentShader"); }
inline void EndFragmentShader() { Record("EndFragmentShader"); }
// Fills in the first name only, whatever count is asked for. A caller that wants several programs
// has to ask for them one at a time.
inline void GenPrograms(GLsizei, GLuint* ids) {
  ids[0] = nextName++;
  Record("GenPrograms " + std::to_string(ids[0]));
}
// A target other than the vertex one is written as "fragment", without a check that it really is
// that.
inline void BindProgram(GLenum target, GLuint id) {
  Record(std::string("BindProgram ") + (target == GL_VERTEX_PROGRAM_ARB ? "vertex " : "fragment ") +
         std::to_string(id));
}
// Matches `GenPrograms`: only the first name of the list is recorded.
inline void DeletePrograms(GLsizei, const GLuint* ids) { Record("DeletePrograms " + std::to_string(ids[0])); }
// Keeps the length and not the text. Nothing is compiled here either; whether a program counts as
// broken is decided by the error and the position the test has set.
inline void ProgramString(GLenum target, GLenum, GLsizei length, const void*) {
  Record(std::string("ProgramString ") + (target == GL_VERTEX_PROGRAM_ARB ? "vertex " : "fragment ") +
         std::to_string(length));
}
inline void GetIntegerv(GLenum name, GLint* value) {
  *value = name == GL_PROGRAM_ERROR_POSITION_ARB ? programErrorPosition : 0;
}
// Other queries get an empty text and not a null pointer, so a caller can read the answer without
// a check. The pointer to the error text is good until a test changes that text.
inline const GLubyte* GetString(GLenum name) {
  return reinterpret_cast<const GLubyte*>(name == GL_PROGRAM_ERROR_STRING_ARB ? programErrorText.c_str() : "");
}

// Reserves one name whatever the range, so a caller that counts on several consecutive lists would
// run into names given out later.
inline GLuint GenLists(GLsizei) {
  Record("GenLists " + std::to_string(nextName));
  return nextName++;
}
inline void NewList(GLuint id, GLenum) { Record("NewList " + std::to_string(id)); }
inline void EndList() { Record("EndList"); }
inline void DeleteLists(GLuint id, GLsizei) { Record("DeleteLists " + std::to_string(id)); }
inline GLenum activeUnit = GL_TEXTURE0_ARB;  // what ActiveTexture selected last, unrecorded
inline void ActiveTexture(GLenum unit) { activeUnit = unit; }
// Not recorded, like the other queries, so reading state back does not add lines that a test would
// have to expect.
inline void GetTexEnviv(GLenum, GLenum, GLint* value) { *value = 0; }

// Names of the values the NV texture shader and combiner calls take; hex for the rest.
inline std::string NvName(GLenum value) {
  static const std::pair<GLenum, const char*> names[] = {
      {GL_FOG, "fog"}, {GL_PRIMARY_COLOR_NV, "color0"}, {GL_SECONDARY_COLOR_NV, "color1"},
      {GL_E_TIMES_F_NV, "ef"}, {GL_SPARE0_PLUS_SECONDARY_COLOR_NV, "s0color1"},
      {GL_DISCARD_NV, "discard"}, {GL_RGB, "rgb"}, {GL_RED, "r"}, {GL_GREEN, "g"}, {GL_BLUE, "b"},
      {GL_ALPHA, "a"}, {GL_UNSIGNED_IDENTITY_NV, "unsigned"}, {GL_UNSIGNED_INVERT_NV, "invert"},
      {GL_EXPAND_NORMAL_NV, "expand"}, {GL_EXPAND_NEGATE_NV, "expand_negate"},
      {GL_HALF_BIAS_NORMAL_NV, "bias"}, {GL_HALF_BIAS_NEGATE_NV, "bias_negate"},
      {GL_SIGNED_IDENTITY_NV, "signed"}, {GL_SIGNED_NEGATE_NV, "signed_negate"},
      {GL_SCALE_BY_TWO_NV, "2x"}, {GL_SCALE_BY_FOUR_NV, "4x"}, {GL_SCALE_BY_ONE_HALF_NV, "half"},
      {GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, "dec_half"}, {GL_TEXTURE_1D, "1D"}, {GL_TEXTURE_2D, "2D"},
      {GL_TEXTURE_3D, "3D"}, {GL_TEXTURE_CUBE_MAP_ARB, "CUBE"}, {GL_TEXTURE_RECTANGLE_NV, "RECT"},
      {GL_PASS_THROUGH_NV, "pass"}, {GL_DOT_PRODUCT_NV, "dot"},
      {GL_OFFSET_TEXTURE_2D_NV, "offset_2d"}, {GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV, "dot_affine_depth_replace"},
      {GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV, "dependent_rgb_cube"},
      {GL_SHADER_OPERATION_NV, "operation"}, {GL_PREVIOUS_TEXTURE_INPUT_NV, "previous"},
      {GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, "mapping"}};
  char text[32];
  // The numbered families are worked out from their first member and come before the search in the
  // table. The third variable, for example, lies 2 above the first and reads "C".
  if (value >= GL_VARIABLE_A_NV && value <= GL_VARIABLE_G_NV) {
    std::snprintf(text, sizeof text, "%c", static_cast<char>('A' + (value - GL_VARIABLE_A_NV)));
  } else if (value >= GL_TEXTURE0_ARB && value <= GL_TEXTURE31_ARB) {
    std::snprintf(text, sizeof text, "t%u", value - GL_TEXTURE0_ARB);
  } else if (value == GL_CONSTANT_COLOR0_NV || value == GL_CONSTANT_COLOR1_NV) {
    std::snprintf(text, sizeof text, "c%u", value - GL_CONSTANT_COLOR0_NV);
  } else if (value == GL_SPARE0_NV || value == GL_SPARE1_NV) {
    std::snprintf(text, sizeof text, "s%u", value - GL_SPARE0_NV);
  } else if (value >= GL_COMBINER0_NV && value <= GL_COMBINER7_NV) {
    std::snprintf(text, sizeof text, "stage%u", value - GL_COMBINER0_NV);
  } else {
    for (const auto& [named, name] : names) {
      if (named == value) return name;
    }
    std::snprintf(text, sizeof text, "0x%X", value);
  }
  return text;
}
// GL_ZERO and GL_NONE are both 0: a source reads "0", a scale or bias "none".
inline std::string NvSource(GLenum value) { return value == GL_ZERO ? "0" : NvName(value); }
// A scale or bias of 0 means that none is applied, which "0" would make look like a factor.
inline std::string NvScale(GLenum value) { return value == GL_NONE ? "none" : NvName(value); }

// The call itself does not carry a texture unit, so the line takes it from the last
// `ActiveTexture`, as in "TexEnv t1 operation dot". A target other than the texture shader is
// marked "?target", which makes a wrong one stand out.
inline void TexEnvi(GLenum target, GLenum name, GLint value) {
  Record("TexEnv " + NvName(activeUnit) + (target == GL_TEXTURE_SHADER_NV ? " " : " ?target ") + NvName(name) +
         " " + (value == GL_NONE ? "none" : NvName(static_cast<GLenum>(value))));
}
inline void CombinerParameterfv(GLenum name, const GLfloat* value) {
  char text[128];
  std::snprintf(text, sizeof text, "CombinerConstant %s %g %g %g %g", NvName(name).c_str(), value[0], value[1],
                value[2], value[3]);
  Record(text);
}
// The number of combiners gets a line of its own kind, such as "CombinerCount 2"; other parameters
// are written with their name and the plain decimal value.
inline void CombinerParameteri(GLenum name, GLint value) {
  Record((name == GL_NUM_GENERAL_COMBINERS_NV ? "CombinerCount " : "CombinerParameter " + NvName(name) + " ") +
         std::to_string(value));
}
// Follows the order of the call's arguments, for example "Input stage0 rgb A t0 unsigned rgb".
inline void CombinerInput(GLenum stage, GLenum portion, GLenum variable, GLenum input, GLenum mapping,
                          GLenum usage) {
  Record("Input " + NvName(stage) + " " + NvName(portion) + " " + NvName(variable) + " " + NvSource(input) + " " +
         NvName(mapping) + " " + NvName(usage));
}
// The three flags close the line as one group of digits in the order AB dot, CD dot, mux, so "100"
// means that only the AB dot product is on. `std::to_string` takes them as integers and prints
// digits, not characters.
inline void CombinerOutput(GLenum stage, GLenum portion, GLenum ab, GLenum cd, GLenum sum, GLenum scale,
                           GLenum bias, GLboolean abDot, GLboolean cdDot, GLboolean mux) {
  Record("Output " + NvName(stage) + " " + NvName(portion) + " " + NvName(ab) + " " + NvName(cd) + " " +
         NvName(sum) + " " + NvScale(scale) + " " + NvScale(bias) + " " + std::to_string(abDot) +
         std::to_string(cdDot) + std::to_string(mux));
}
// Has no stage in its line, because there is a single final combiner after the numbered ones.
inline void FinalCombinerInput(GLenum variable, GLenum input, GLenum mapping, GLenum usage) {
  Record("FinalInput " + NvName(variable) + " " + NvSource(input) + " " + NvName(mapping) + " " + NvName(usage));
}

// Puts the recording entries into render::gl (everything else stays as it was) and
// starts a fresh record.
inline void Install() {
  using render::gl;
  // The state is shared by the whole program, so without these resets a test would see the lines,
  // errors and name numbers of the one before it.
  recorded.clear();
  nextError = GL_NO_ERROR;
  errorOnCall = GL_NO_ERROR;
  programErrorPosition = -1;
  programErrorText.clear();
  nextName = 1;
  // The previous entries are overwritten and not kept. Whoever needs the real ones afterwards has
  // to save them first or load the table anew.
  gl.GetError = GetError;
  gl.GetIntegerv = GetIntegerv;
  gl.GetString = GetString;
  gl.SetFragmentShaderConstantATI = SetConstant;
  gl.SampleMapATI = SampleMap;
  gl.PassTexCoordATI = PassTexCoord;
  gl.ColorFragmentOp1ATI = ColorOp1;
  gl.ColorFragmentOp2ATI = ColorOp2;
  gl.ColorFragmentOp3ATI = ColorOp3;
  gl.AlphaFragmentOp1ATI = AlphaOp1;
  gl.AlphaFragmentOp2ATI = AlphaOp2;
  gl.AlphaFragmentOp3ATI = AlphaOp3;
  gl.GenFragmentShadersATI = GenFragmentShaders;
  gl.BindFragmentShaderATI = BindFragmentShader;
  gl.DeleteFragmentShaderATI = DeleteFragmentShader;
  gl.BeginFragmentShaderATI = BeginFragmentShader;
  gl.EndFragmentShaderATI = EndFragmentShader;
  gl.GenProgramsARB = GenPrograms;
  gl.BindProgramARB = BindProgram;
  gl.DeleteProgramsARB = DeletePrograms;
  gl.ProgramStringARB = ProgramString;
  gl.GenLists = GenLists;
  gl.NewList = NewList;
  gl.EndList = EndList;
  gl.DeleteLists = DeleteLists;
  gl.ActiveTextureARB = ActiveTexture;
  gl.GetTexEnviv = GetTexEnviv;
  // Has to go back to unit 0 as well, since `TexEnvi` writes this unit into its lines even if the
  // code under test has not selected one.
  activeUnit = GL_TEXTURE0_ARB;
  gl.TexEnvi = TexEnvi;
  gl.CombinerParameterfvNV = CombinerParameterfv;
  gl.CombinerParameteriNV = CombinerParameteri;
  gl.CombinerInputNV = CombinerInput;
  gl.CombinerOutputNV = CombinerOutput;
  gl.FinalCombinerInputNV = FinalCombinerInput;
}

}  // namespace recgl
