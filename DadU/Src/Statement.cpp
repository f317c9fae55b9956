// The statement compiler: line markers, the dispatch on a statement's first lexeme,
// blocks, if, while, do, for and return, expression statements, and what follows every
// statement (the statement marker, the temporaries' destructors).
//
// There is no break in loops and no continue or goto: break belongs to switch. Jumps
// go out with placeholder targets and are rewritten in place once the target is known.
// Declarations are Definition.cpp's, the special statements Special.cpp's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DadU/Src/Call.h"
#include "DadU/Src/Compiler.h"
#include "DadU/Src/Declare.h"
#include "DadU/Src/Definition.h"
#include "DadU/Src/Dict.h"
#include "DadU/Src/Expr.h"
#include "DadU/Src/ExprLocal.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Opcodes.h"
#include "DadU/Src/Preproc.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vars.h"
#include "DadU/Src/Vcpu.h"
#include "DadU/Src/Vcpucode.h"

int32_t scStatementMarkerOption = 0;
void (*scCompileProgress)(int percent) = nullptr;

namespace {

constexpr const char* kInternalScriptTag = "\"!!_internal_Script\"";

// A statement that holds statements (a block, if, else, a loop, switch, fork, secured)
// nests the reader one call deeper, and so does every "else if" of a chain. Some ten
// thousand levels ran the 8 MiB main stack out in a plain build, a few thousand under
// AddressSanitizer; 1000 (with a declarator and an expression at their limits inside)
// take some 4.5 MiB there, and are far more than any script nests.
constexpr int kMaxStatementDepth = 1000;

void Emit(scOp opcode, scValue* a, scValue* b) { scEmit(static_cast<uint32_t>(opcode), a, b); }

[[noreturn]] void ParseErrorAt(const char* lexeme) { scFail(kErrorParse, "Parse error at %s", lexeme); }

// The statement's first lexeme cannot start a statement here: read it, so the error
// names its line, and fail.
[[noreturn]] void RefuseFirst(const std::string& first) {
  sciNext();
  ParseErrorAt(first.c_str());
}

void ReportProgress() {
  static int lastPercent = -1;  // kept from one compile to the next
  if (!scCompileProgress || !scCurrentLexer) return;
  const int64_t lineCount = int64_t{scCurrentLexer->last} + 1;
  if (lineCount <= 0) return;
  const int percent = static_cast<int>(int64_t{scCurrentLexer->line} * 100 / lineCount);
  if (percent == lastPercent) return;
  lastPercent = percent;
  scCompileProgress(percent);
}

// "#!" lines the preprocessor writes: "#! N name" renumbers the lines that follow, a
// "#!" glued to its next lexeme is a comment allowed on the first line only.
void ReadLineMarkers() {
  while (sciIs("#")) {
    sciNext();  // "#"
    sciNext();
    if (!sciIs("!")) scFail(kErrorInternal, "Internal compiler error");
    sciNext();
    const std::string lexeme = sciLexeme();
    const bool isGlued = scCurrentLexer->blanks == 0 && scCurrentLexer->lineBreaks == 0;
    const bool isPunctuation =
        lexeme.size() == 1 && sciIsPunctuation(static_cast<unsigned char>(lexeme[0]));
    if (isGlued || isPunctuation) {
      if (scCurrentLexer->line != 0) ParseErrorAt(lexeme.c_str());
      sclexRestOfLine(scCurrentLexer, 0);
    } else {
      const int32_t number = static_cast<int32_t>(std::strtol(lexeme.c_str(), nullptr, 10));
      scCurrentLexer->lineOffset = number - scCurrentLexer->line - 1;
      sciNext();
      const char* name = sciIs(kInternalScriptTag) ? scppTitle : sciLexeme();
      std::snprintf(scCurrentLexer->fileName, sizeof scCurrentLexer->fileName, "%s", name);
    }
    sciNext();
    sciBack();
  }
}

scValue IntRegister(int reg) {
  scValue value;
  scvalMakeRegister(&value, valINT, reg);
  return value;
}

// A condition read up to ")": an int that is 0 exactly when the value is, in a register.
// Its temporaries are destroyed and their stack given back right after the value is
// taken, so every path out of the condition leaves the stack as it found it.
scValue ReadCondition() {
  const int32_t stackMark = scState.frame_offset;
  scValue condition{};
  sciReadTopExpression(&condition, 1);
  if (!sciIs(")")) scFail(kErrorParse, "`)' missing");
  sciConditionToInt(&condition);
  scvalPutToRegister(&condition, 1);
  sciReleaseTemporaries(stackMark);
  return condition;
}

void ExpectOpenParenthesis(const char* keyword) {
  sciNext();
  if (!sciIs("("))
    scFail(kErrorParse, "`%s' instead of `(' required after %s", sciLexeme(), keyword);
}

// The next statement: steps over the lexeme the previous part ended on.
void ReadBody(void* inside) {
  sciNext();
  sciBack();
  sciReadStatement(inside);
}

void PeekNext() {
  sciNext();
  sciBack();
}

// block = "{" statement* "}"
void ReadCompound(void* inside) {
  sciNext();
  scSymbolEntry* const head = scSymbolDict->head;
  sciReadBlock(inside);
  sciCloseScope(head);
}

// if = "if" "(" expression ")" statement ( "else" statement )?
void ReadIf(void* inside) {
  sciNext();
  ExpectOpenParenthesis("if");
  scValue condition = ReadCondition();
  const int32_t jumpFalse = sciEmitJump(uint32_t(scOp::JFALSE), &condition);
  ReadBody(inside);
  PeekNext();
  if (sciIs("else")) {
    scValue none{};
    const int32_t jumpEnd = sciEmitJump(uint32_t(scOp::JMP), &none);
    scvcpuAlign();
    sciPatchJump(jumpFalse, uint32_t(scOp::JFALSE), &condition, scCode_Pos);
    sciNext();  // else
    ReadBody(inside);
    scvcpuAlign();
    sciPatchJump(jumpEnd, uint32_t(scOp::JMP), &none, scCode_Pos);
  } else {
    scvcpuAlign();
    sciPatchJump(jumpFalse, uint32_t(scOp::JFALSE), &condition, scCode_Pos);
  }
}

void EmitJumpTo(int32_t target) {
  scValue to;
  scvalMakeInt(&to, target);
  Emit(scOp::JMP, &to, nullptr);
}

// while = "while" "(" expression ")" statement
void ReadWhile(void* inside) {
  sciNext();
  ExpectOpenParenthesis("while");
  scvcpuAlign();
  const int32_t top = scCode_Pos;
  scValue condition = ReadCondition();
  const int32_t jumpFalse = sciEmitJump(uint32_t(scOp::JFALSE), &condition);
  ReadBody(inside);
  EmitJumpTo(top);
  PeekNext();
  scvcpuAlign();
  sciPatchJump(jumpFalse, uint32_t(scOp::JFALSE), &condition, scCode_Pos);
}

// do = "do" statement "while" "(" expression ")" ";"
void ReadDo(void* inside) {
  sciNext();
  scvcpuAlign();
  const int32_t top = scCode_Pos;
  ReadBody(inside);
  sciNext();
  if (!sciIs("while")) scFail(kErrorParse, "while expected instead of '%s'", sciLexeme());
  ExpectOpenParenthesis("while");
  scValue condition = ReadCondition();
  sciNext();
  if (!sciIs(";")) ParseErrorAt(sciLexeme());
  scValue to;
  scvalMakeInt(&to, top);
  Emit(scOp::JTRUE, &condition, &to);
}

// for = "for" "(" expression? ";" expression? ";" expression? ")" statement
// The increment is read twice: once to find the end of the header (its code dropped),
// then after the body, where its code stays.
void ReadFor(void* inside) {
  sciNext();
  ExpectOpenParenthesis("for");
  const int32_t stackMark = scState.frame_offset;
  scValue init{};
  sciReadTopExpression(&init, 0);
  if (!sciIs(";")) ParseErrorAt(sciLexeme());
  sciReleaseTemporaries(stackMark);
  scvcpuAlign();
  const int32_t top = scCode_Pos;
  scValue condition{};
  if (!sciReadTopExpression(&condition, 0)) scvalMakeInt(&condition, 1);
  if (!sciIs(";")) ParseErrorAt(sciLexeme());
  sciConditionToInt(&condition);
  if (!scvalIsConstant(&condition)) scvalPutToRegister(&condition, 1);
  sciReleaseTemporaries(stackMark);

  scLexPos increment;
  sclexSavePos(scCurrentLexer, &increment);
  const int32_t beforeIncrement = scCode_Pos;
  const scDiscardSnapshot snapshot = sciTakeSnapshot();
  ++scState.discard_depth;
  scValue step{};
  sciReadTopExpression(&step, 0);
  --scState.discard_depth;
  sciRestoreSnapshot(snapshot);
  scCode_Pos = scCode.length = beforeIncrement;
  if (!sciIs(")")) scFail(kErrorParse, "`)' missing");

  const int32_t jumpFalse = sciEmitJump(uint32_t(scOp::JFALSE), &condition);
  ReadBody(inside);
  scLexPos afterBody;
  sclexSavePos(scCurrentLexer, &afterBody);
  sclexRestorePos(&increment);
  sciReadTopExpression(&step, 0);
  sciReleaseTemporaries(stackMark);
  EmitJumpTo(top);
  scvcpuAlign();
  sciPatchJump(jumpFalse, uint32_t(scOp::JFALSE), &condition, scCode_Pos);
  sclexRestorePos(&afterBody);
  PeekNext();
}

// A struct result is built where the hidden result pointer (frame + 8) points: by
// the struct's constructor that takes the value (its copy constructor), else copied
// byte for byte. A raw copy followed by the destruction of a local would free what
// the copy still holds.
void SetStructResult(scValue* value, const scTypeDesc& resultType) {
  scSymbolEntry* const structure = sctypGetStruct(&resultType);
  SC_CHECK(structure, "sciReadStatement:return struct");
  scValue hidden{};
  hidden.adr.address = 8;
  hidden.adr.flags = adrCONSTANT | areaFRAME;
  hidden.type = resultType;
  hidden.type.params = scMem_Strdup("*");
  if (scSymbolEntry* constructor = scsFindConverter(structure, *value)) {
    scActuals one{*value};
    scValue ignored{};
    scvalCallFunction(constructor, &ignored, structure, &hidden, one, 1);
    return;
  }
  if (scvalGetValType(value) != valSTRUCT || !sctypSameType(&resultType, &value->type))
    scFail(kErrorExpression, "Illegal type conversion %s", " to the struct result");
  scValue target = hidden;
  target.type = scTypeDesc{};
  scvalPutToRegister(&target, 1);
  target.adr.flags = adrREGISTER | areaREGISTER;
  target.type = resultType;
  sciCopyStructTo(&target, value, sctypSizeOf(&resultType));
}

// The value of `return` in register 0 (and 1), as the function's result type.
void SetResult(scValue* value, const scTypeDesc& resultType) {
  scTypeDesc unfolded = resultType;
  sctypUnfold(&unfolded);
  const int kind = sctypGetValType(&unfolded);
  if (kind == valSCRIPT) scFail(kErrorExpression, "Returning a script object cannot be compiled yet");
  if (kind == valSTRUCT && !sctypIsReference(&unfolded)) {
    SetStructResult(value, resultType);
    return;
  }
  if (sctypIsReference(&unfolded)) {
    scvalGetAddress(value, 2);
  } else {
    // A string literal is its address: load it first, as an operand must be.
    sciUseOperand(value);
    // scvalCast knows no char or short targets, and no short source: an int-like
    // result takes the assignment's conversion to int.
    if (kind == valINT || kind == valCHAR || kind == valSHORT || kind == valLONG) {
      scvalConvToInt(value);
    } else if (kind == valFLOAT) {
      // Floating results travel as a double in registers 0 and 1, as host results do.
      scvalConvToDouble(value);
      unfolded.flags = typPREDEFINED;
      unfolded.main.index = valDOUBLE;
    } else {
      scSymbolEntry target{};
      target.type = unfolded;
      scvalCast(value, &target);
    }
  }
  const bool isInResult = (value->adr.flags & (adrAREA | adrREGISTER)) == adrREGISTER &&
                          value->adr.address == 0;
  if (isInResult) return;
  scValue result{};
  result.adr.flags = adrREGISTER;
  result.adr.address = 0;
  result.type = unfolded;
  if (kind == valCHAR || kind == valSHORT || sctypIsReference(&unfolded)) result.type = value->type;
  Emit(scOp::MOV, &result, value);
}

// return = "return" expression? ";"
void ReadReturn(void* inside) {
  sciNext();
  scSymbolEntry* const function = scState.current_function;
  if (!inside || !function) scFail(kErrorParse, "return in not a function");
  const scTypeDesc resultType = sciResultType(&function->type);
  scTypeDesc unfolded = resultType;
  sctypUnfold(&unfolded);
  if (sctypGetValType(&unfolded) == valVOID && !sctypIsReference(&unfolded) &&
      !(unfolded.params && unfolded.params[0])) {
    sciNext();
    if (!sciIs(";")) ParseErrorAt(sciLexeme());
  } else {
    scValue value{};
    sciReadTopExpression(&value, 1);
    if (!sciIs(";")) ParseErrorAt(sciLexeme());
    SetResult(&value, resultType);
  }
  // The destructors of the locals run after the result is set: registers 0 and 1 are
  // kept around them.
  bool hasDestructors = scState.temporaries->head != nullptr;
  for (scSymbolEntry* symbol = scSymbolDict->head; symbol && symbol != scState.function_mark;
       symbol = symbol->next)
    hasDestructors = hasDestructors || sciDestructorOf(symbol);
  scValue result0 = IntRegister(0);
  scValue result1 = IntRegister(1);
  if (hasDestructors) {
    Emit(scOp::PUSH, &result0, nullptr);
    Emit(scOp::PUSH, &result1, nullptr);
  }
  std::memset(scvalRegisters, 0, sizeof scvalRegisters);
  sciDestroyTemporaries();  // before LEAVE, which gives their stack back
  for (scSymbolEntry* symbol = scSymbolDict->head; symbol && symbol != scState.function_mark;
       symbol = symbol->next)
    scsymCountAndDestruct(symbol);
  if (hasDestructors) {
    Emit(scOp::POP, &result1, nullptr);
    Emit(scOp::POP, &result0, nullptr);
  }
  Emit(scOp::LEAVE, nullptr, nullptr);
  Emit(scOp::RET, nullptr, nullptr);
}

void ReadExpressionStatement(void* inside, const std::string& first, int need) {
  if (!inside) RefuseFirst(first);
  scValue value{};
  sciReadTopExpression(&value, need);
  if (!sciIs(";")) ParseErrorAt(sciLexeme());
}

// A declaration when a type starts here, else an expression statement.
void ReadDeclarationOrExpression(void* inside, const std::string& first, bool* isDeclaration) {
  scLexPos start;
  sclexSavePos(scCurrentLexer, &start);
  if (scSymbolEntry* symbol = scsReadDeclaration()) {
    *isDeclaration = true;
    sciReadDefinition(inside, symbol, nullptr);
    return;
  }
  sclexRestorePos(&start);
  ReadExpressionStatement(inside, first, 1);
}


}  // namespace

void sciDestroyTemporaries() {
  for (scSymbolEntry* symbol = scState.temporaries->head; symbol;) {
    scSymbolEntry* const next = symbol->next;
    scsymCountAndDestruct(symbol);
    scdicFreeSymbol(symbol);
    symbol = next;
  }
  scState.temporaries->head = nullptr;
}

void sciReleaseTemporaries(int32_t stackMark) {
  if (scState.temporaries->head) {
    // Destructors are calls: the registers in use survive them.
    const scSavedRegisters saved = scvalSaveRegisters();
    sciDestroyTemporaries();
    scvalRestoreRegisters(saved);
  }
  if (scState.frame_offset >= stackMark) return;
  scValue stack = IntRegister(R_SP);
  scValue bytes;
  scvalMakeInt(&bytes, stackMark - scState.frame_offset);
  Emit(scOp::ADD, &stack, &bytes);
  scState.frame_offset = stackMark;
}

void sciCloseScope(scSymbolEntry* head) {
  scState.scope_size = 0;
  scdicPopTo(scSymbolDict, head, scsymCountAndDestruct);
  if (scState.scope_size == 0) return;
  scValue stack = IntRegister(R_SP);
  scValue bytes;
  scvalMakeInt(&bytes, scState.scope_size);
  Emit(scOp::ADD, &stack, &bytes);
  scState.frame_offset += scState.scope_size;
}

scDiscardSnapshot sciTakeSnapshot() {
  scDiscardSnapshot snapshot{};
  snapshot.frameOffset = scState.frame_offset;
  snapshot.temporaries = scState.temporaries->head;
  snapshot.symbols = scSymbolDict->head;
  snapshot.initLink = scState.init_link;
  snapshot.initResume = scState.init_resume;
  if (scState.init_link > 0 && scState.init_link + 8 <= scCode.length)
    std::memcpy(snapshot.openJump, scCode.data + scState.init_link, 8);
  return snapshot;
}

void sciRestoreSnapshot(const scDiscardSnapshot& snapshot) {
  scState.frame_offset = snapshot.frameOffset;
  scState.temporaries->head = snapshot.temporaries;
  scSymbolDict->head = snapshot.symbols;
  scState.init_link = snapshot.initLink;
  scState.init_resume = snapshot.initResume;
  if (snapshot.initLink > 0 && snapshot.initLink + 8 <= scCode.length)
    std::memcpy(scCode.data + snapshot.initLink, snapshot.openJump, 8);
}

int sciReadTopExpression(scValue* value, int need) {
  sciNext();
  std::memset(scvalRegisters, 0, sizeof scvalRegisters);
  return sciReadExpression(value, need);
}

int sciReadNestedExpression(scValue* value, int need) {
  scValue* saved[kRegisterCount];
  std::memcpy(saved, scvalRegisters, sizeof saved);
  sciNext();
  const int result = sciReadExpression(value, need);
  std::memcpy(scvalRegisters, saved, sizeof saved);
  return result;
}

int32_t sciEmitJump(uint32_t opcode, scValue* condition) {
  scvcpuAlign();
  const int32_t at = scCode_Pos;
  scValue copy = *condition;  // the encoder may rewrite a constant condition
  scValue target;
  scvalMakeInt(&target, 0);
  if (opcode == uint32_t(scOp::JMP))
    scEmit(opcode, &target, nullptr);
  else
    scEmit(opcode, &copy, &target);
  return scCode_Pos == at ? -1 : at;
}

void sciPatchJump(int32_t at, uint32_t opcode, scValue* condition, int32_t target) {
  if (at < 0) return;
  scValue copy = *condition;
  scValue to;
  scvalMakeInt(&to, target);
  if (opcode == uint32_t(scOp::JMP))
    sciEmitAt(at, opcode, &to, nullptr);
  else
    sciEmitAt(at, opcode, &copy, &to);
}

void sciReadStatement(void* inside) {
  const scNestingGuard<struct StatementTag> guard(kMaxStatementDepth, kErrorParse,
                                                  "Statements nested deeper than %d levels");
  ReportProgress();
  const int32_t codeAt = scCode_Pos;
  const int32_t stackMark = scState.frame_offset;
  bool isDeclaration = false;
  sciNext();
  sciBack();
  ReadLineMarkers();
  sciNext();
  const std::string first = sciLexeme();
  sciBack();

  if (first == ";") {
    sciNext();
  } else if (first == "}") {
    sciNext();
    if (!inside) scFail(kErrorParse, "parse:`}' without `{'");
  } else if (first == "{") {
    if (!inside) RefuseFirst(first);
    ReadCompound(inside);
  } else if (first == "__vcpu") {
    sciReadVcpu();
  } else if (first == "secured") {
    sciReadSecured(inside);
  } else if (first == "fork") {
    sciReadFork(inside);
  } else if (first == "import") {
    sciReadImport(inside);
  } else if (first == "export") {
    sciReadExport();
  } else if (first == "typedef") {
    sciReadTypedef();
  } else if (first == "return") {
    ReadReturn(inside);
  } else if (first == "if" || first == "for" || first == "while" || first == "do") {
    if (!inside) RefuseFirst(first);
    if (first == "if") ReadIf(inside);
    else if (first == "for") ReadFor(inside);
    else if (first == "while") ReadWhile(inside);
    else ReadDo(inside);
  } else if (first == "switch") {
    if (!inside) RefuseFirst(first);
    sciReadSwitch(inside);
  } else if (!sciIsPunctuation(static_cast<unsigned char>(first[0]))) {
    ReadDeclarationOrExpression(inside, first, &isDeclaration);
  } else {
    ReadExpressionStatement(inside, first, 0);
  }

  if (scCode_Pos != codeAt) {
    if (scStatementMarkerOption) scvcpuEmitWord(kStatementBoundary);
    // A declaration has given the stack of its temporaries back declarator by
    // declarator; what another statement made goes back here.
    std::memset(scvalRegisters, 0, sizeof scvalRegisters);
    sciReleaseTemporaries(isDeclaration && inside ? scState.frame_offset : stackMark);
  }
}
