// The "!!ATIfs1.0" compiler: reads the text statement by statement and calls
// GL_ATI_fragment_shader at once, so the shader is built while it is parsed. There is
// no tree and no second pass; the first error ends the compile and the calls made so far
// stay in the shader, which the caller ends.
//
// The block structure is in ShaderTextCompiler.h, the scanner's rules in ShaderScanner.h.
#include <cstring>

#include "core/Log.h"
#include "render/GlTable.h"
#include "render/ShaderPrograms.h"
#include "render/ShaderSetup.h"
#include "render/ShaderTextCompiler.h"

namespace render {
namespace {

// The block keywords count up from kShaderHeader and the statement keywords from
// kShaderBlockKeywordCount, so the order of the first six has to agree with the numbering in
// ShaderTextCompiler.h.
enum Keyword {
  kHeader = kShaderHeader, kStartConstants, kStartPrelimPass, kStartOutputPass, kEndConstants,
  kEndPass, kConstant = kShaderBlockKeywordCount, kSampleMap, kPassTexCoord,
  kMov, kAdd, kMul, kSub, kDot3, kDot4, kMad, kLerp, kCnd, kCnd0, kDot2Add,
};

constexpr ShaderKeyword kKeywords[] = {
    {"!!ATIfs1.0", kHeader}, {"StartConstants", kStartConstants},
    {"StartPrelimPass", kStartPrelimPass}, {"StartOutputPass", kStartOutputPass},
    {"EndConstants", kEndConstants}, {"EndPass", kEndPass}, {"CONSTANT", kConstant},
    {"SampleMap", kSampleMap}, {"PassTexCoord", kPassTexCoord}, {"MOV", kMov}, {"ADD", kAdd},
    {"MUL", kMul}, {"SUB", kSub}, {"DOT3", kDot3}, {"DOT4", kDot4}, {"MAD", kMad},
    {"LERP", kLerp}, {"CND", kCnd}, {"CND0", kCnd0}, {"DOT2ADD", kDot2Add},
};

// Ties a keyword to its GL operation. sourceCount decides both how many sources
// ArithmeticStatement reads and which of the Op1, Op2 and Op3 entry points it calls.
struct ArithmeticOp {
  int keyword;
  int sourceCount;
  GLenum op;
};

constexpr ArithmeticOp kOps[] = {
    {kMov, 1, GL_MOV_ATI},   {kAdd, 2, GL_ADD_ATI},   {kMul, 2, GL_MUL_ATI},
    {kSub, 2, GL_SUB_ATI},   {kDot3, 2, GL_DOT3_ATI}, {kDot4, 2, GL_DOT4_ATI},
    {kMad, 3, GL_MAD_ATI},   {kLerp, 3, GL_LERP_ATI}, {kCnd, 3, GL_CND_ATI},
    {kCnd0, 3, GL_CND0_ATI}, {kDot2Add, 3, GL_DOT2_ADD_ATI},
};

constexpr NamedValue kSwizzles[] = {
    {"str", GL_SWIZZLE_STR_ATI},       {"stq", GL_SWIZZLE_STQ_ATI},
    {"str_dr", GL_SWIZZLE_STR_DR_ATI}, {"stq_dq", GL_SWIZZLE_STQ_DQ_ATI},
    {"strq", GL_SWIZZLE_STRQ_ATI},     {"strq_dq", GL_SWIZZLE_STRQ_DQ_ATI},
};

// These bits share numbers with the source modifiers below but mean other things (GL_4X_BIT_ATI
// equals GL_COMP_BIT_ATI), so the two tables must stay separate.
constexpr NamedValue kDestinationScales[] = {
    {"2x", GL_2X_BIT_ATI},      {"4x", GL_4X_BIT_ATI},          {"8x", GL_8X_BIT_ATI},
    {"half", GL_HALF_BIT_ATI},  {"quarter", GL_QUARTER_BIT_ATI}, {"eighth", GL_EIGHTH_BIT_ATI},
};

constexpr NamedValue kSourceModifiers[] = {
    {"2x", GL_2X_BIT_ATI}, {"comp", GL_COMP_BIT_ATI}, {"neg", GL_NEGATE_BIT_ATI}, {"bias", GL_BIAS_BIT_ATI},
};

constexpr NamedValue kReplications[] = {
    {"r", GL_RED}, {"g", GL_GREEN}, {"b", GL_BLUE}, {"a", GL_ALPHA},
};

// One source of an arithmetic statement: argument, replication, modifiers.
struct Source {
  GLuint argument = 0;
  GLuint replication = GL_NONE;
  GLuint modifiers = 0;
};

// A write mask: one to four of r, g, b, a in that order, each once. Bits 0..3 = r g b a;
// 0 when the text is no mask.
int ParseWriteMask(std::string_view text) {
  static constexpr char kLetters[] = "rgba";
  if (text.empty() || text.size() > 4) return 0;
  // Bit numbers are positions in kLetters: "ga" gives 1 << 1 | 1 << 3 = 10. "ag" is refused
  // because g, at 1, comes after a, at 3, and "rr" because its index does not rise.
  int mask = 0, lastIndex = -1;
  for (const char c : text) {
    const char* at = std::strchr(kLetters, c);
    // strchr also matches the terminating zero of kLetters, so a zero character needs its own
    // test.
    if (!at || c == '\0') return 0;
    const int index = static_cast<int>(at - kLetters);
    if (index <= lastIndex) return 0;
    lastIndex = index;
    mask |= 1 << index;
  }
  return mask;
}

// The statement methods start with the statement's first token current and return true once its
// semicolon is read. Constant and texture statements issue their GL call before looking for the
// semicolon, so the call stands even if that is absent; an arithmetic statement issues nothing
// until its semicolon is read.
class AtiFsCompiler : public ShaderTextCompiler {
 public:
  bool Compile(const char* text) { return Run(text, kKeywords); }

 private:
  bool Statement(int state) override;
  bool ConstantStatement();
  bool TextureStatement(int keyword);
  bool ArithmeticStatement();
  bool ReadSource(int index, bool isLast, Source& source);
  bool CheckGlError();
};

AtiFsCompiler compiler;  // one compile at a time, on the GL thread

// GL keeps error flags until they are read, so old ones are drained first and CheckGlError then
// sees only what the statement's own calls raised. The limit of 32 ends the loop even if GetError
// never returns GL_NO_ERROR.
void ClearGlErrors() {
  for (int i = 0; i < 32 && gl.GetError() != GL_NO_ERROR; ++i) {}
}

bool AtiFsCompiler::CheckGlError() { return gl.GetError() == GL_NO_ERROR || Fail("gl error"); }

// constant = "CONSTANT" "c"n "=" ("{" number "," number "," number "," number "}" | number)
bool AtiFsCompiler::ConstantStatement() {
  if (scanner.KeywordId() != kConstant) return Fail("'CONSTANT' keyword expected");
  int constant = 0;
  float values[4] = {};
  if (!ReadConstant(constant, values)) return false;
  // The GL_CON names are consecutive, so c2 becomes GL_CON_2_ATI. Set while a shader is being
  // defined, the constant belongs to that shader.
  gl.SetFragmentShaderConstantATI(GL_CON_0_ATI + constant, values);
  return ExpectSemicolon();
}

// texture = ("SampleMap" | "PassTexCoord") "r"n "," <one character> ("r"n | "t"n) "." swizzle
bool AtiFsCompiler::TextureStatement(int keyword) {
  scanner.ReadToken();
  const int destination = RegisterNumber(scanner.Token(), 'r');
  if (destination < 0) return Fail("Destination register name expected");
  scanner.ReadToken();
  if (!scanner.TokenIs(",")) return Fail("',' expected");
  scanner.SkipCharacter();  // normally the blank after the comma
  scanner.ReadToken();
  GLuint source = 0;
  // A negative number means the name is of another kind: r2 selects GL_REG_0_ATI + 2, t2 the
  // texture coordinates GL_TEXTURE0_ARB + 2.
  if (const int r = RegisterNumber(scanner.Token(), 'r'); r >= 0) {
    source = GL_REG_0_ATI + r;
  } else if (const int t = RegisterNumber(scanner.Token(), 't'); t >= 0) {
    source = GL_TEXTURE0_ARB + t;
  } else {
    return Fail("Source texture or register name expected");
  }
  scanner.ReadToken();
  if (!scanner.TokenIs(".")) return Fail("'.' expected");
  scanner.ReadToken();
  const NamedValue* swizzle = FindValue(kSwizzles, scanner.Token());
  if (!swizzle) return Fail("Swizzle name expected");
  ClearGlErrors();
  // Statement passes only the two texture keywords, so the other branch is PassTexCoord. SampleMap
  // samples the texture unit with the destination register's number, while PassTexCoord stores the
  // coordinates themselves.
  if (keyword == kSampleMap) {
    gl.SampleMapATI(GL_REG_0_ATI + destination, source, swizzle->value);
  } else {
    gl.PassTexCoordATI(GL_REG_0_ATI + destination, source, swizzle->value);
  }
  if (!CheckGlError()) return false;
  return ExpectSemicolon();
}

// source = operand ("." (modifier | replication))*, then "," or, after the last, ";"
bool AtiFsCompiler::ReadSource(int index, bool isLast, Source& source) {
  char message[64];
  const auto fail = [&](const char* what) {
    std::snprintf(message, sizeof message, "Source%d %s", index, what);
    return Fail(message);
  };
  scanner.ReadToken();
  const std::string_view name = scanner.Token();
  if (const int r = RegisterNumber(name, 'r'); r >= 0) {
    source.argument = GL_REG_0_ATI + r;
  } else if (const int c = RegisterNumber(name, 'c'); c >= 0) {
    source.argument = GL_CON_0_ATI + c;
  } else if (name == "color0") {
    source.argument = GL_PRIMARY_COLOR_ARB;
  } else if (name == "color1") {
    source.argument = GL_SECONDARY_INTERPOLATOR_ATI;
  } else if (name == "0") {
    source.argument = GL_ZERO;
  } else if (name == "1") {
    source.argument = GL_ONE;
  } else {
    return fail("register or constant name expected");
  }
  bool hasReplication = false;
  // Suffixes come in any order: "r1.neg.r.bias" gives GL_RED with the negate and bias bits. The
  // first token that is not a dot ends the loop and stays current for the terminator tests below.
  for (;;) {
    scanner.ReadToken();
    if (!scanner.TokenIs(".")) break;
    scanner.ReadToken();
    if (const NamedValue* replication = FindValue(kReplications, scanner.Token())) {
      if (hasReplication) return fail("replication mask already specified");
      hasReplication = true;
      source.replication = replication->value;
    } else if (const NamedValue* modifier = FindValue(kSourceModifiers, scanner.Token())) {
      if (source.modifiers & modifier->value) return fail("modificator already specified");
      source.modifiers |= modifier->value;
    } else {
      return fail("modificator or mask expected");
    }
  }
  // This enforces the number of sources: "ADD r0, r1;" stops at source 1, which wants a comma, and
  // a third source for ADD stops at source 2, which wants a semicolon.
  if (!isLast) return scanner.TokenIs(",") || Fail("',' expected");
  return scanner.TokenIs(";") || Fail("';' expected");
}

// arithmetic = op "r"n ("." (scale | "sat" | mask))* "," source ("," source)* ";"
bool AtiFsCompiler::ArithmeticStatement() {
  const ArithmeticOp* op = nullptr;
  // A keyword stands in at most one row, so running on after a match changes nothing. Block
  // keywords are in no row and end as an unknown command.
  for (const ArithmeticOp& row : kOps) {
    if (scanner.Kind() == ShaderTokenKind::Keyword && scanner.KeywordId() == row.keyword) op = &row;
  }
  if (!op) return Fail("Unknown command");
  scanner.ReadToken();
  const int destination = RegisterNumber(scanner.Token(), 'r');
  if (destination < 0) return Fail("Destination register name expected");
  GLuint modifiers = 0;
  bool hasModifier = false, hasSaturate = false;
  int mask = 0;
  for (;;) {
    scanner.ReadToken();
    if (scanner.TokenIs(",")) break;
    if (!scanner.TokenIs(".")) return Fail("',' expected");
    scanner.ReadToken();
    if (const NamedValue* scale = FindValue(kDestinationScales, scanner.Token())) {
      if (hasModifier) return Fail("Destination modificator already specified");
      hasModifier = true;
      modifiers |= scale->value;
    } else if (scanner.TokenIs("sat")) {
      if (hasSaturate) return Fail("'sat' already specified");
      // Sets the scale's flag too, so a scale has to come before sat: "r0.2x.sat" is taken,
      // "r0.sat.2x" is refused. A mask has its own check and may stand before, between or after
      // them.
      hasModifier = hasSaturate = true;
      modifiers |= GL_SATURATE_BIT_ATI;
    } else if (const int written = ParseWriteMask(scanner.Token()); written != 0) {
      if (mask != 0) return Fail("Destination mask already specified");
      mask = written;
    } else {
      return Fail("Destination modificator or mask expected");
    }
  }
  Source sources[3];
  for (int i = 0; i < op->sourceCount; ++i) {
    if (!ReadSource(i + 1, i + 1 == op->sourceCount, sources[i])) return false;
  }
  // No mask means all four components. "ra" is 1 | 8 = 9, which makes a colour call with
  // GL_RED_BIT_ATI and an alpha call.
  if (mask == 0) mask = 0xF;
  const GLuint colorMask = (mask & 1 ? GL_RED_BIT_ATI : 0) | (mask & 2 ? GL_GREEN_BIT_ATI : 0) |
                           (mask & 4 ? GL_BLUE_BIT_ATI : 0);
  const GLuint dst = GL_REG_0_ATI + destination;
  const Source& a = sources[0];
  const Source& b = sources[1];
  const Source& c = sources[2];
  ClearGlErrors();
  // GL takes a zero colour mask as no masking, so for the mask "a" the call must be left out, or
  // it would write r, g and b as well.
  if (colorMask != 0) {
    switch (op->sourceCount) {
      case 1:
        gl.ColorFragmentOp1ATI(op->op, dst, colorMask, modifiers, a.argument, a.replication, a.modifiers);
        break;
      case 2:
        gl.ColorFragmentOp2ATI(op->op, dst, colorMask, modifiers, a.argument, a.replication, a.modifiers,
                               b.argument, b.replication, b.modifiers);
        break;
      default:
        gl.ColorFragmentOp3ATI(op->op, dst, colorMask, modifiers, a.argument, a.replication, a.modifiers,
                               b.argument, b.replication, b.modifiers, c.argument, c.replication,
                               c.modifiers);
        break;
    }
  }
  // The alpha call comes second because GL pairs it with the colour operation just before it into
  // one instruction.
  if (mask & 8) {
    switch (op->sourceCount) {
      case 1:
        gl.AlphaFragmentOp1ATI(op->op, dst, modifiers, a.argument, a.replication, a.modifiers);
        break;
      case 2:
        gl.AlphaFragmentOp2ATI(op->op, dst, modifiers, a.argument, a.replication, a.modifiers, b.argument,
                               b.replication, b.modifiers);
        break;
      default:
        gl.AlphaFragmentOp3ATI(op->op, dst, modifiers, a.argument, a.replication, a.modifiers, b.argument,
                               b.replication, b.modifiers, c.argument, c.replication, c.modifiers);
        break;
    }
  }
  // One test covers both calls. The last ReadSource has already taken the semicolon.
  return CheckGlError();
}

// State 2 takes only CONSTANT. In other states whatever is not a texture keyword goes to
// ArithmeticStatement, so a CONSTANT there is reported as "Unknown command".
bool AtiFsCompiler::Statement(int state) {
  if (state == 2) return ConstantStatement();
  if (scanner.KeywordId() == kSampleMap || scanner.KeywordId() == kPassTexCoord) {
    return TextureStatement(scanner.KeywordId());
  }
  return ArithmeticStatement();
}

}  // namespace

// The calls go into the fragment shader being defined, so the caller has to begin one on the
// current context first.
bool parseAtiFs(const char* text) { return compiler.Compile(text); }

}  // namespace render
