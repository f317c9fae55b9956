// The "!!NVts1.0" compiler: reads the text statement by statement and records the
// GL_NV_texture_shader and GL_NV_register_combiners state it describes through `gl`,
// into the display list the caller has opened. Like the ATI compiler there is no tree
// and no second pass; the first error ends the compile, and the calls made so far stay
// in the list, which the caller closes.
//
// Before reading anything the compiler records the reset of all state the language
// controls (units 0..3, the eight general combiners, the final combiner), so a list
// sets the whole fragment stage whatever the list called before it left. The count of
// general combiners is recorded last, when the text ends at a ";" or the output pass is
// over.
//
// Quirks stored files rely on: no character is skipped after a comma here (unlike the
// ATI language); "e", "f" and "g" name variables only in the final combiner; a text
// that ends right after a ";" records the combiner count and still fails with
// "Unexpected end of file". Register numbers are passed on unchecked: GL reports what it
// lacks when the list is called.
#include "core/Log.h"
#include "render/GlTable.h"
#include "render/ShaderPrograms.h"
#include "render/ShaderSetup.h"
#include "render/ShaderTextCompiler.h"

namespace render {
namespace {

enum Keyword {
  kHeader = kShaderHeader, kStartConstants, kStartPrelimPass, kStartOutputPass, kEndConstants,
  kEndPass, kConstant = kShaderBlockKeywordCount, kSampleMap, kTexOp, kPassTexCoord, kCombiner,
  kFinalCombiner, kInput, kOut, kFalse, kTrue, kDiscard,
};

constexpr ShaderKeyword kKeywords[] = {
    {"!!NVts1.0", kHeader}, {"StartConstants", kStartConstants},
    {"StartPrelimPass", kStartPrelimPass}, {"StartOutputPass", kStartOutputPass},
    {"EndConstants", kEndConstants}, {"EndPass", kEndPass}, {"CONSTANT", kConstant},
    {"SampleMap", kSampleMap}, {"TexOp", kTexOp}, {"PassTexCoord", kPassTexCoord},
    {"Combiner", kCombiner}, {"FinalCombiner", kFinalCombiner}, {"input", kInput},
    {"out", kOut}, {"false", kFalse}, {"true", kTrue}, {"discard", kDiscard},
};

constexpr int kResetUnitCount = 4;
constexpr int kGeneralCombinerCount = 8;

constexpr NamedValue kTargets[] = {
    {"1D", GL_TEXTURE_1D}, {"2D", GL_TEXTURE_2D}, {"3D", GL_TEXTURE_3D},
    {"CUBE", GL_TEXTURE_CUBE_MAP_ARB}, {"RECT", GL_TEXTURE_RECTANGLE_NV},
};

constexpr NamedValue kOperations[] = {
    {"offset_2d", GL_OFFSET_TEXTURE_2D_NV},
    {"offset_2d_scale", GL_OFFSET_TEXTURE_2D_SCALE_NV},
    {"offset_rect", GL_OFFSET_TEXTURE_RECTANGLE_NV},
    {"offset_rect_scale", GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV},
    {"dependent_ar_2d", GL_DEPENDENT_AR_TEXTURE_2D_NV},
    {"dependent_gb_2d", GL_DEPENDENT_GB_TEXTURE_2D_NV},
    {"dot", GL_DOT_PRODUCT_NV},
    {"dot_2d", GL_DOT_PRODUCT_TEXTURE_2D_NV},
    {"dot_rect", GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV},
    {"dot_cube", GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV},
    {"dot_3d", GL_DOT_PRODUCT_TEXTURE_3D_NV},
    {"dot_reflect_cube", GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV},
    {"dot_const_eye_reflect_cube", GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV},
    {"dot_diffuse_cube", GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV},
    {"dot_depth_replace", GL_DOT_PRODUCT_DEPTH_REPLACE_NV},
    {"offset_proj_2d", GL_OFFSET_PROJECTIVE_TEXTURE_2D_NV},
    {"offset_proj_2d_scale", GL_OFFSET_PROJECTIVE_TEXTURE_2D_SCALE_NV},
    {"offset_proj_rect", GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_NV},
    {"offset_proj_rect_scale", GL_OFFSET_PROJECTIVE_TEXTURE_RECTANGLE_SCALE_NV},
    {"offset_hilo_2d", GL_OFFSET_HILO_TEXTURE_2D_NV},
    {"offset_hilo_rect", GL_OFFSET_HILO_TEXTURE_RECTANGLE_NV},
    {"offset_proj_hilo_2d", GL_OFFSET_HILO_PROJECTIVE_TEXTURE_2D_NV},
    {"offset_proj_hilo_rect", GL_OFFSET_HILO_PROJECTIVE_TEXTURE_RECTANGLE_NV},
    {"dependent_hilo_2d", GL_DEPENDENT_HILO_TEXTURE_2D_NV},
    {"dependent_rgb_3d", GL_DEPENDENT_RGB_TEXTURE_3D_NV},
    {"dependent_rgb_cube", GL_DEPENDENT_RGB_TEXTURE_CUBE_MAP_NV},
    {"dot_1d", GL_DOT_PRODUCT_TEXTURE_1D_NV},
    {"dot_pass", GL_DOT_PRODUCT_PASS_THROUGH_NV},
    {"dot_affine_depth_replace", GL_DOT_PRODUCT_AFFINE_DEPTH_REPLACE_NV},
};

constexpr NamedValue kDotProductMappings[] = {
    {"unsigned", GL_UNSIGNED_IDENTITY_NV}, {"expand", GL_EXPAND_NORMAL_NV},
};

constexpr NamedValue kInputMappings[] = {
    {"unsigned", GL_UNSIGNED_IDENTITY_NV}, {"invert", GL_UNSIGNED_INVERT_NV},
    {"expand", GL_EXPAND_NORMAL_NV},       {"expand_negate", GL_EXPAND_NEGATE_NV},
    {"bias", GL_HALF_BIAS_NORMAL_NV},      {"bias_negate", GL_HALF_BIAS_NEGATE_NV},
    {"signed", GL_SIGNED_IDENTITY_NV},     {"signed_negate", GL_SIGNED_NEGATE_NV},
};

// Portions of an input or out statement, and component usages of a source.
constexpr NamedValue kComponents[] = {
    {"r", GL_RED}, {"g", GL_GREEN}, {"b", GL_BLUE}, {"a", GL_ALPHA},
};

constexpr NamedValue kScales[] = {
    {"none", GL_NONE}, {"2x", GL_SCALE_BY_TWO_NV}, {"4x", GL_SCALE_BY_FOUR_NV},
    {"half", GL_SCALE_BY_ONE_HALF_NV},
};

constexpr NamedValue kBiases[] = {{"none", GL_NONE}, {"dec_half", GL_BIAS_BY_NEGATIVE_ONE_HALF_NV}};

// The registers every combiner statement may name: "s"n, "c"n, "t"n, "fog", "color0",
// "color1"; 0 when the token is none of them.
GLenum CombinerRegister(std::string_view token) {
  if (const int n = RegisterNumber(token, 's'); n >= 0) return GL_SPARE0_NV + n;
  if (const int n = RegisterNumber(token, 'c'); n >= 0) return GL_CONSTANT_COLOR0_NV + n;
  if (const int n = RegisterNumber(token, 't'); n >= 0) return GL_TEXTURE0_ARB + n;
  if (token == "fog") return GL_FOG;
  if (token == "color0") return GL_PRIMARY_COLOR_NV;
  if (token == "color1") return GL_SECONDARY_COLOR_NV;
  return 0;
}

class NvTsCompiler : public ShaderTextCompiler {
 public:
  bool Compile(const char* text);

 private:
  bool Statement(int state) override;
  void OnTextEnd() override;
  void EmitReset();
  bool ConstantStatement();
  bool TextureStatement();
  void SetShaderValue(int unit, GLenum name, GLint value);
  bool ReadUnit(int& unit, const char* error);
  bool ReadComma();
  bool CombinerStatement();
  bool InputStatement();
  bool OutStatement();
  bool ReadSource(GLenum& source);
  bool ReadOutput(GLenum& output, const char* error);
  bool ReadField(const NamedValue* table, size_t count, GLenum& value, const char* error);

  int stage = -1;  // the current general combiner; -1 before the first
  bool isInFinalCombiner = false;
};

NvTsCompiler compiler;  // one compile at a time, on the GL thread

void NvTsCompiler::EmitReset() {
  for (int unit = 0; unit < kResetUnitCount; ++unit) {
    gl.ActiveTextureARB(GL_TEXTURE0_ARB + unit);
    gl.TexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_NONE);
  }
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  for (int i = 0; i < kGeneralCombinerCount; ++i) {
    const GLenum combiner = GL_COMBINER0_NV + i;
    for (GLenum variable = GL_VARIABLE_A_NV; variable <= GL_VARIABLE_D_NV; ++variable) {
      gl.CombinerInputNV(combiner, GL_RGB, variable, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    }
    for (const GLenum portion : {GL_RGB, GL_ALPHA}) {
      gl.CombinerOutputNV(combiner, portion, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                          GL_FALSE, GL_FALSE, GL_FALSE);
    }
  }
  for (GLenum variable = GL_VARIABLE_A_NV; variable <= GL_VARIABLE_D_NV; ++variable) {
    gl.FinalCombinerInputNV(variable, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  }
  gl.FinalCombinerInputNV(GL_VARIABLE_G_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
}

void NvTsCompiler::OnTextEnd() { gl.CombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, stage + 1); }

// constant = "CONSTANT" "c"n "=" ("{" number "," number "," number "," number "}" | number) ";"
bool NvTsCompiler::ConstantStatement() {
  if (scanner.KeywordId() != kConstant) return Fail("'CONSTANT' keyword expected");
  int constant = 0;
  float values[4] = {};
  if (!ReadConstant(constant, values)) return false;
  gl.CombinerParameterfvNV(GL_CONSTANT_COLOR0_NV + constant, values);
  return ExpectSemicolon();
}

bool NvTsCompiler::ReadUnit(int& unit, const char* error) {
  scanner.ReadToken();
  unit = RegisterNumber(scanner.Token(), 't');
  return unit >= 0 || Fail(error);
}

bool NvTsCompiler::ReadComma() {
  scanner.ReadToken();
  return scanner.TokenIs(",") || Fail("',' expected");
}

void NvTsCompiler::SetShaderValue(int unit, GLenum name, GLint value) {
  gl.ActiveTextureARB(GL_TEXTURE0_ARB + unit);
  gl.TexEnvi(GL_TEXTURE_SHADER_NV, name, value);
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
}

// texture = "SampleMap" "t"n "," target ";"
//         | "TexOp" "t"n "," operation "," "t"m ["," mapping] ";"
//         | "PassTexCoord" "t"n ";"
bool NvTsCompiler::TextureStatement() {
  const int keyword = scanner.Kind() == ShaderTokenKind::Keyword ? scanner.KeywordId() : -1;
  if (keyword != kSampleMap && keyword != kTexOp && keyword != kPassTexCoord) {
    return Fail("Unknown texture operation");
  }
  int unit = 0;
  if (!ReadUnit(unit, "Destination texture name expected")) return false;
  if (keyword == kPassTexCoord) {
    SetShaderValue(unit, GL_SHADER_OPERATION_NV, GL_PASS_THROUGH_NV);
    return ExpectSemicolon();
  }
  if (!ReadComma()) return false;
  scanner.ReadToken();
  if (keyword == kSampleMap) {
    const NamedValue* target = FindValue(kTargets, scanner.Token());
    if (!target) return Fail("Sample map type expected");
    SetShaderValue(unit, GL_SHADER_OPERATION_NV, target->value);
    return ExpectSemicolon();
  }
  const NamedValue* operation = FindValue(kOperations, scanner.Token());
  if (!operation) return Fail("Texture operation name expected");
  if (!ReadComma()) return false;
  int previous = 0;
  if (!ReadUnit(previous, "Previous texture name expected")) return false;
  GLenum mapping = GL_UNSIGNED_IDENTITY_NV;
  if (scanner.PeekAfterBlanks() == ',') {
    scanner.ReadToken();  // the comma
    scanner.ReadToken();
    const NamedValue* named = FindValue(kDotProductMappings, scanner.Token());
    if (!named) return Fail("Unsigned RGBA expand mode expected");
    mapping = named->value;
  }
  SetShaderValue(unit, GL_SHADER_OPERATION_NV, operation->value);
  SetShaderValue(unit, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0_ARB + previous);
  SetShaderValue(unit, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, mapping);
  return ExpectSemicolon();
}

// combiner = "Combiner" ";" | "FinalCombiner" ";" | input | out
bool NvTsCompiler::CombinerStatement() {
  const int keyword = scanner.Kind() == ShaderTokenKind::Keyword ? scanner.KeywordId() : -1;
  if (keyword == kCombiner) {
    if (isInFinalCombiner) return Fail("Combiner unexpected");
    ++stage;
    return ExpectSemicolon();
  }
  if (keyword == kFinalCombiner) {
    if (isInFinalCombiner) return Fail("Final combiner unexpected");
    isInFinalCombiner = true;
    return ExpectSemicolon();
  }
  if (stage < 0 && !isInFinalCombiner) return Fail("Combiner expected");
  if (keyword == kInput) return InputStatement();
  if (keyword == kOut) return OutStatement();
  return Fail("'input' or 'out' expected");
}

// input = "input" ("." letter)+ "=" source ("." (mapping | component))* ";"
// The first letter that can name a variable does ("a".."d", in the final combiner
// "a".."g"); every other letter is the portion.
bool NvTsCompiler::InputStatement() {
  GLenum variable = 0;
  GLenum portion = GL_RGB;
  bool hasPortion = false;
  const char lastVariable = isInFinalCombiner ? 'g' : 'd';
  for (;;) {
    scanner.ReadToken();
    if (scanner.TokenIs("=")) {
      if (variable == 0) return Fail("Destination register not specified");
      break;
    }
    if (!scanner.TokenIs(".")) return Fail("'.' or '=' expected");
    scanner.ReadToken();
    const std::string_view letter = scanner.Token();
    const NamedValue* component = FindValue(kComponents, letter);
    if (variable == 0 && letter.size() == 1 && letter[0] >= 'a' && letter[0] <= lastVariable) {
      variable = GL_VARIABLE_A_NV + (letter[0] - 'a');
    } else if (component) {
      if (isInFinalCombiner) return Fail("Can't use destination mask in final combiner");
      if (hasPortion) return Fail("Destination mask already specified");
      hasPortion = true;
      portion = component->value;
    } else {
      return Fail("Destination register or mask expected");
    }
  }
  GLenum source = 0;
  if (!ReadSource(source)) return false;
  GLenum mapping = GL_UNSIGNED_IDENTITY_NV;
  GLenum usage = GL_RGB;
  bool hasMapping = false, hasUsage = false;
  for (;;) {
    scanner.ReadToken();
    if (scanner.TokenIs(";")) break;
    if (!scanner.TokenIs(".")) return Fail("';' expected");
    scanner.ReadToken();
    if (const NamedValue* named = FindValue(kInputMappings, scanner.Token())) {
      if (hasMapping) return Fail("Source modificator already specified");
      hasMapping = true;
      mapping = named->value;
    } else if (const NamedValue* component = FindValue(kComponents, scanner.Token())) {
      if (hasUsage) return Fail("Source color mask already specified");
      hasUsage = true;
      usage = component->value;
    } else {
      return Fail("Source modificator or color mask expected");
    }
  }
  if (isInFinalCombiner) {
    gl.FinalCombinerInputNV(variable, source, mapping, usage);
  } else {
    gl.CombinerInputNV(GL_COMBINER0_NV + stage, portion, variable, source, mapping, usage);
  }
  return true;
}

// source = register | "0" | (final combiner only) "ef" | "s0color1"
bool NvTsCompiler::ReadSource(GLenum& source) {
  scanner.ReadToken();
  source = CombinerRegister(scanner.Token());  // GL_ZERO is 0: "0" needs no entry here
  const bool isFinalOnly = scanner.TokenIs("ef") || scanner.TokenIs("s0color1");
  if (isInFinalCombiner && isFinalOnly) {
    source = scanner.TokenIs("ef") ? GL_E_TIMES_F_NV : GL_SPARE0_PLUS_SECONDARY_COLOR_NV;
  }
  if (source != 0 || scanner.TokenIs("0")) return true;
  return Fail("Source register or constant name expected");
}

// An output field: "discard" or a register other than "0".
bool NvTsCompiler::ReadOutput(GLenum& output, const char* error) {
  scanner.ReadToken();
  output = scanner.TokenIs("discard") ? GL_DISCARD_NV : CombinerRegister(scanner.Token());
  return output != 0 || Fail(error);
}

bool NvTsCompiler::ReadField(const NamedValue* table, size_t count, GLenum& value, const char* error) {
  scanner.ReadToken();
  for (size_t i = 0; i < count; ++i) {
    if (scanner.TokenIs(table[i].name)) {
      value = table[i].value;
      return true;
    }
  }
  return Fail(error);
}

// out = "out" ["." portion] "=" output "," output "," output "," scale "," bias ","
//       boolean "," boolean "," boolean ";"
bool NvTsCompiler::OutStatement() {
  if (isInFinalCombiner) return Fail("Can't use output in final combiner");
  GLenum portion = GL_RGB;
  bool hasPortion = false;
  for (;;) {
    scanner.ReadToken();
    if (scanner.TokenIs("=")) break;
    if (!scanner.TokenIs(".")) return Fail("'.' or '=' expected");
    scanner.ReadToken();
    const NamedValue* component = FindValue(kComponents, scanner.Token());
    if (!component) return Fail("Destination mask expected");
    if (hasPortion) return Fail("Destination mask already specified");
    hasPortion = true;
    portion = component->value;
  }
  static constexpr NamedValue kBooleans[] = {{"false", GL_FALSE}, {"true", GL_TRUE}};
  GLenum ab = 0, cd = 0, sum = 0, scale = 0, bias = 0, flags[3] = {};
  if (!ReadOutput(ab, "AB destination register or constant name expected") || !ReadComma() ||
      !ReadOutput(cd, "CD destination register or constant name expected") || !ReadComma() ||
      !ReadOutput(sum, "ABCD destination register or constant name expected") || !ReadComma() ||
      !ReadField(kScales, std::size(kScales), scale, "Destination scale expected") || !ReadComma() ||
      !ReadField(kBiases, std::size(kBiases), bias, "Destination bias expected")) {
    return false;
  }
  for (GLenum& flag : flags) {
    if (!ReadComma() || !ReadField(kBooleans, std::size(kBooleans), flag, "Boolean expected")) return false;
  }
  gl.CombinerOutputNV(GL_COMBINER0_NV + stage, portion, ab, cd, sum, scale, bias,
                      static_cast<GLboolean>(flags[0]), static_cast<GLboolean>(flags[1]),
                      static_cast<GLboolean>(flags[2]));
  return ExpectSemicolon();
}

bool NvTsCompiler::Statement(int state) {
  if (state == 2) return ConstantStatement();
  if (state == 4) return TextureStatement();
  return CombinerStatement();
}

bool NvTsCompiler::Compile(const char* text) {
  if (!gl.ActiveTextureARB || !gl.TexEnvi || !gl.CombinerInputNV || !gl.CombinerOutputNV ||
      !gl.FinalCombinerInputNV || !gl.CombinerParameteriNV || !gl.CombinerParameterfvNV) {
    SetShaderErrorText("the driver has no texture shaders and register combiners");
    return false;
  }
  stage = -1;
  isInFinalCombiner = false;
  EmitReset();
  return Run(text, kKeywords);
}

}  // namespace

bool CompileNvTextureShader(const char* text) { return compiler.Compile(text); }

}  // namespace render
