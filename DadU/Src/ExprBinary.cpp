// Binary levels of the expression compiler: assignments, the conditional, the logical,
// bitwise, comparison, shift, additive and multiplicative operators, with their folding.
//
// Folding happens when both operands are constants: two int-like constants fold in
// 32-bit arithmetic that wraps as the machine does (INT_MIN / -1 is INT_MIN, % -1 is 0,
// shift counts are taken mod 32); anything else folds in double. An operator that has
// nothing to do for its right constant (x + 0, x * 1, x % 2147483647) emits nothing.
#include <climits>
#include <cstring>
#include <string>

#include "DadU/Src/Call.h"
#include "DadU/Src/Compiler.h"
#include "DadU/Src/Expr.h"
#include "DadU/Src/ExprLocal.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vars.h"
#include "DadU/Src/Vcpu.h"
#include "DadU/Src/Vcpucode.h"

namespace {

bool IsIntLike(int kind) { return kind == valINT || kind == valCHAR || kind == valSHORT; }

bool IsUnsigned(scValue* value) {
  scvalGetValType(value);
  return (value->type.flags & typUNSIGNED) != 0;
}

bool IsFloating(scValue* value) { return scvalIsFloating(scvalGetValType(value)); }

scValue IntConstant(int32_t number) {
  scValue value;
  scvalMakeInt(&value, number);
  return value;
}

// Reads the next lexeme and the right operand at `level`.
void ReadRight(int level, scValue* right) {
  sciNext();
  *right = scValue{};
  sciReadSubExp(level, right, 1);
}

[[noreturn]] void InvalidArgument(const char* operatorText) {
  scFail(kErrorExpression, "Invalid argument to operator %s", operatorText);
}

// A struct on the left calls its operator member with the right operand, whose
// result replaces the left value; a struct without a member of that name has no
// such operator.
void StructOperand(int level, const char* operatorText, scValue* value) {
  scValue right{};
  ReadRight(level, &right);
  const std::string name = std::string("operator") + operatorText;
  if (!scsCallOperator(name.c_str(), value, scActuals{right}, 0)) sciInvalidOperands("s", operatorText);
}

void SetIntType(scValue* value) { value->type = scTypeDesc{}; }

[[noreturn]] void DivisionByZero() { scFail(kErrorExpression, "Division by zero"); }

// + - * / of two constants, into a.
void FoldArithmetic(char op, scValue* a, scValue* b) {
  scvalUnifyConstants(a, b);
  if (IsIntLike(scvalGetValType(a)) && IsIntLike(scvalGetValType(b))) {
    const auto x = static_cast<uint32_t>(a->adr.val.i);
    const auto y = static_cast<uint32_t>(b->adr.val.i);
    uint32_t result = 0;
    switch (op) {
      case '+': result = x + y; break;
      case '-': result = x - y; break;
      case '*': result = x * y; break;
      default:
        if (y == 0) DivisionByZero();
        if (IsUnsigned(a) || IsUnsigned(b))
          result = x / y;
        else if (a->adr.val.i == INT_MIN && b->adr.val.i == -1)
          result = x;
        else
          result = static_cast<uint32_t>(a->adr.val.i / b->adr.val.i);
    }
    a->adr.val.i = static_cast<int32_t>(result);
    return;
  }
  scvalConvToDouble(a);
  scvalConvToDouble(b);
  const double y = b->adr.val.d;
  double& x = a->adr.val.d;
  switch (op) {
    case '+': x += y; break;
    case '-': x -= y; break;
    case '*': x *= y; break;
    default:
      if (y == 0) DivisionByZero();
      x /= y;
  }
}

// % | ^ & << >> of two int constants, into a.
void FoldBits(const char* op, scValue* a, scValue* b) {
  const auto x = static_cast<uint32_t>(a->adr.val.i);
  const auto y = static_cast<uint32_t>(b->adr.val.i);
  const bool isUnsigned = IsUnsigned(a) || IsUnsigned(b);
  uint32_t result = 0;
  if (std::strcmp(op, "%") == 0) {
    if (y == 0) DivisionByZero();
    if (isUnsigned)
      result = x % y;
    else if (a->adr.val.i == INT_MIN && b->adr.val.i == -1)
      result = 0;
    else
      result = static_cast<uint32_t>(a->adr.val.i % b->adr.val.i);
  } else if (std::strcmp(op, "|") == 0) {
    result = x | y;
  } else if (std::strcmp(op, "^") == 0) {
    result = x ^ y;
  } else if (std::strcmp(op, "&") == 0) {
    result = x & y;
  } else if (std::strcmp(op, "<<") == 0) {
    result = x << (y & 31);
  } else {
    result = isUnsigned ? x >> (y & 31) : static_cast<uint32_t>(a->adr.val.i >> (y & 31));
  }
  a->adr.val.i = static_cast<int32_t>(result);
}

// One operator of a binary level.
struct BinaryOperator {
  const char* text;
  scOp opcode;
  const char* floatingText;  // how a refused floating operand names the operator
};

// The operator of the table that is the current lexeme, or null.
const BinaryOperator* FindOperator(const BinaryOperator* table, int count) {
  for (int i = 0; i < count; ++i)
    if (sciIs(table[i].text)) return &table[i];
  return nullptr;
}

// Reads the right operand of a binary operator at `level`, the left one made ready: a
// constant stays one for folding, anything else goes to a register first.
// Returns false when a struct's operator member did the operation instead.
bool ReadBinaryRight(int level, const char* text, scValue* value, scValue* right) {
  if (sciIsStruct(value)) {
    StructOperand(level, text, value);
    return false;
  }
  if (!scvalIsConstant(value)) scvalPutToRegister(value, 1);
  ReadRight(level, right);
  if (sciIsStruct(right)) InvalidArgument(text);
  return true;
}

// Two constants compared: int-like ones give the int 1 or 0 (unsigned when either is),
// others are compared as doubles and give the double 1.0 or 0.0.
void FoldComparison(const char* op, scValue* a, scValue* b) {
  scvalUnifyConstants(a, b);
  int order = 0;  // -1, 0, 1
  const bool isInt = IsIntLike(scvalGetValType(a)) && IsIntLike(scvalGetValType(b));
  if (isInt && (IsUnsigned(a) || IsUnsigned(b))) {
    const auto x = static_cast<uint32_t>(a->adr.val.i);
    const auto y = static_cast<uint32_t>(b->adr.val.i);
    order = x < y ? -1 : x > y ? 1 : 0;
  } else if (isInt) {
    order = a->adr.val.i < b->adr.val.i ? -1 : a->adr.val.i > b->adr.val.i ? 1 : 0;
  } else {
    const double x = scvalImmidiateValue(a);
    const double y = scvalImmidiateValue(b);
    order = x < y ? -1 : x > y ? 1 : x == y ? 0 : 2;  // 2: unordered
  }
  bool result = false;
  if (std::strcmp(op, "==") == 0) result = order == 0;
  else if (std::strcmp(op, "!=") == 0) result = order != 0;
  else if (std::strcmp(op, "<") == 0) result = order == -1;
  else if (std::strcmp(op, "<=") == 0) result = order == -1 || order == 0;
  else if (std::strcmp(op, ">") == 0) result = order == 1;
  else result = order == 1 || order == 0;
  if (isInt)
    scvalMakeInt(a, result);
  else
    scvalMakeImmediate(a, valDOUBLE, result ? 1.0 : 0.0);
}

// Makes the left operand of an instruction a register of its own, and the right one
// something an instruction takes.
void PrepareOperands(scValue* left, scValue* right) {
  scvalPutToRegister(left, 1);
  sciUseOperand(right);
}

// ---- level 1 ----

struct Assignment {
  const char* text;
  scOp opcode;
  // The right constant that leaves the left value as it is; kind -1 for none, valINT
  // for an int constant only, anything else for any numeric constant equal to `skip`.
  int skipKind;
  double skip;
};

constexpr int kNoSkip = -1;
constexpr int kAnyNumber = 100;

const Assignment kAssignments[] = {
    {"=", scOp::MOV, kNoSkip, 0},        {"+=", scOp::ADD, kAnyNumber, 0},
    {"-=", scOp::SUB, kAnyNumber, 0},    {"*=", scOp::MUL, kAnyNumber, 1},
    {"/=", scOp::DIV, kAnyNumber, 1},    {"%=", scOp::MOD, kNoSkip, 0},
    {"&=", scOp::AND, kNoSkip, 0},       {"|=", scOp::OR, kAnyNumber, 0},
    {"^=", scOp::XOR, valINT, 0},        {"<<=", scOp::SHL, valINT, 0},
    {">>=", scOp::SHR, valINT, 0},
};

const Assignment* FindAssignment() {
  for (const Assignment& assignment : kAssignments)
    if (sciIs(assignment.text)) return &assignment;
  return nullptr;
}

bool Skips(const Assignment& assignment, scValue* right) {
  if (assignment.skipKind == kNoSkip) return false;
  if (assignment.skipKind == valINT)
    return scvalIsConstantOfKind(right, valINT) && right->adr.val.i == 0;
  return sciConstantIs(right, assignment.skip);
}

void RefuseFloatingIntoPointer(scValue* left, scValue* right) {
  if (scvalGetValType(left) == valPOINTER && IsFloating(right))
    scFail(kErrorExpression, "Illegal cast %s", "from floating to pointer");
}

// left = right. The right value is converted to the left one's kind first, as a
// parameter is: the machine's MOV copies raw bits, so a double stored into an int
// would leave its low word there. Structs of one size are copied; a struct's own
// "operator=" comes first.
void Assign(scValue* left, scValue* right) {
  ArrayToPointer(right);
  const bool isLeftStruct = sciIsStruct(left);
  const bool isRightStruct = sciIsStruct(right);
  if (isLeftStruct && scsCallOperator("operator=", left, scActuals{*right}, 0)) return;
  if (isLeftStruct && isRightStruct) {
    const int32_t size = scvalSizeOf(left);
    if (size != scvalSizeOf(right)) scFail(kErrorExpression, "Incompatible struct in copy.");
    if (size == 4) {
      scValue to = *left;
      scValue from = *right;
      SetIntType(&to);
      SetIntType(&from);
      sciExprEmit(scOp::MOV, &to, &from);
    } else {
      scValue length;
      scvalMakeRegister(&length, valINT, R_COPYLEN);
      scValue bytes = IntConstant(size);
      sciExprEmit(scOp::MOV, &length, &bytes);
      sciExprEmit(scOp::COPY, left, right);
    }
    scvalFreeValue(right);
    return;
  }
  if (isLeftStruct || isRightStruct) sciInvalidOperands("s", "=");
  sciUseOperand(right);
  RefuseFloatingIntoPointer(left, right);
  if (scvalGetValType(left) != valPOINTER)
    scvalConvToTypeOf(right, left);
  else if (IsIntLike(scvalGetValType(right)))
    scvalConvToInt(right);
  sciExprEmit(scOp::MOV, left, right);
  scvalFreeValue(right);
}

// left op= right. An int, char or short left with a floating right computes in double
// and stores the result truncated, as C does.
void CompoundAssign(const Assignment& assignment, scValue* left, scValue* right) {
  const std::string member = std::string("operator") + assignment.text;
  if (sciIsStruct(left) && scsCallOperator(member.c_str(), left, scActuals{*right}, 0)) return;
  if (sciIsStruct(left) || sciIsStruct(right)) sciInvalidOperands("s", assignment.text);
  sciUseOperand(right);
  if (Skips(assignment, right)) {
    scvalFreeValue(right);
    return;
  }
  RefuseFloatingIntoPointer(left, right);
  if (IsIntLike(scvalGetValType(left)) && IsFloating(right)) {
    scValue work = *left;
    scvalPutToRegister(&work, 0);
    SetIntType(&work);
    scvalConvToDouble(&work);
    sciExprEmit(assignment.opcode, &work, right);
    scvalConvToInt(&work);
    sciExprEmit(scOp::MOV, left, &work);
    scvalFreeValue(&work);
  } else {
    sciExprEmit(assignment.opcode, left, right);
  }
  scvalFreeValue(right);
}

// assignment = conditional ( assign-op assignment )?
[[gnu::noinline]] int ReadAssignment(scValue* value, int need) {
  if (!sciReadSubExp(2, value, need)) return 0;
  const Assignment* assignment = FindAssignment();
  if (!assignment) return 1;
  if ((value->adr.flags & adrAREA) == areaNONE) scFail(kErrorExpression, "Invalid lvalue in assignment");
  scValue right{};
  ReadRight(1, &right);
  scvalCheckConst(value);
  if (assignment->opcode == scOp::MOV)
    Assign(value, &right);
  else
    CompoundAssign(*assignment, value, &right);
  return 1;
}

// ---- level 2 ----

void EmitJump(scOp opcode, const scValue& condition, int32_t target) {
  scValue copy = condition;  // a constant condition is rewritten by the encoder
  scValue to = IntConstant(target);
  if (opcode == scOp::JMP)
    sciExprEmit(opcode, &to, nullptr);
  else
    sciExprEmit(opcode, &copy, &to);
}

void PatchJump(int32_t at, scOp opcode, const scValue& condition, int32_t target) {
  scValue copy = condition;
  scValue to = IntConstant(target);
  if (opcode == scOp::JMP)
    sciEmitAt(at, uint32_t(opcode), &to, nullptr);
  else
    sciEmitAt(at, uint32_t(opcode), &copy, &to);
}

// conditional = logical-or ( "?" logical-or ":" logical-or )?
[[gnu::noinline]] int ReadConditional(scValue* value, int need) {
  if (!sciReadSubExp(3, value, need)) return 0;
  if (!sciIs("?")) return 1;
  scvcpuAlign();
  sciConditionToInt(value);
  scvalPutToRegister(value, 1);
  const scValue condition = *value;
  const int32_t jumpFalseAt = scCode_Pos;
  EmitJump(scOp::JFALSE, condition, 0);
  scValue released = condition;
  scvalFreeValue(&released);

  sciNext();
  scValue result{};
  sciReadSubExp(3, &result, 1);
  scvalPutToRegister(&result, 1);
  scvalFreeValue(&result);
  if (!sciIs(":")) scFail(kErrorParse, "`:' expected");
  scvcpuAlign();
  const int32_t jumpEndAt = scCode_Pos;
  EmitJump(scOp::JMP, condition, 0);
  scvcpuAlign();
  PatchJump(jumpFalseAt, scOp::JFALSE, condition, scCode_Pos);

  sciNext();
  scValue second{};
  sciReadSubExp(3, &second, 1);
  sciUseOperand(&second);
  const bool isInResult = (second.adr.flags & (adrAREA | adrREGISTER)) == adrREGISTER &&
                          second.adr.address == result.adr.address;
  if (!isInResult) {
    // Converted to the first branch's kind: a MOV into an int register from a double
    // would otherwise convert the destination instead.
    scvalConvToTypeOf(&second, &result);
    sciExprEmit(scOp::MOV, &result, &second);
  }
  scvalFreeValue(&second);
  scvcpuAlign();
  PatchJump(jumpEndAt, scOp::JMP, condition, scCode_Pos);

  *value = result;
  scvalRegisters[result.adr.address] = value;
  if (scvalSizeOf(value) == 8) scvalRegisters[result.adr.address + 1] = value;
  return 1;
}

// ---- levels 3 and 4 ----

// logical-or  = logical-and ( "||" logical-or )?
// logical-and = bit-or ( "&&" logical-and )?
[[gnu::noinline]] int ReadLogical(int level, scValue* value, int need) {
  const bool isOr = level == 3;
  const char* text = isOr ? "||" : "&&";
  const scOp jump = isOr ? scOp::JTRUE : scOp::JFALSE;
  if (!sciReadSubExp(level + 1, value, need)) return 0;
  while (sciIs(text)) {
    sciConditionToInt(value);
    if (!scvalIsConstant(value)) scvalPutToRegister(value, 1);
    scvcpuAlign();
    const scValue condition = *value;
    const int32_t jumpAt = scCode_Pos;
    EmitJump(jump, condition, 0);
    // A constant left that decides the result: the jump passes the right operand.
    const bool isDecided = scvalIsConstant(value) && ((value->adr.val.i != 0) == isOr);

    scValue right{};
    ReadRight(level, &right);
    if (sciIsStruct(&right)) InvalidArgument(text);
    sciConditionToInt(&right);
    if (scvalIsConstant(value) && scvalIsConstant(&right)) {
      const bool a = value->adr.val.i != 0;
      const bool b = right.adr.val.i != 0;
      scvalMakeInt(value, isOr ? (a || b) : (a && b));
    } else if (!isDecided) {
      const bool skips = scvalIsConstantOfKind(&right, valINT) && right.adr.val.i == (isOr ? 0 : 1);
      if (!skips) {
        PrepareOperands(value, &right);
        sciExprEmit(isOr ? scOp::ORL : scOp::ANDL, value, &right);
      }
    }
    scvcpuAlign();
    PatchJump(jumpAt, jump, condition, scCode_Pos);
    scvalFreeValue(&right);
  }
  return 1;
}

// ---- levels 5, 6, 7 and 10 ----

// A bitwise or shift level: levels 5 to 7 take one operator, level 10 two.
[[gnu::noinline]] int ReadBits(int level, const BinaryOperator* operators, int count, scValue* value, int need) {
  if (!sciReadSubExp(level + 1, value, need)) return 0;
  while (const BinaryOperator* op = FindOperator(operators, count)) {
    scValue right{};
    if (!ReadBinaryRight(level, op->text, value, &right)) continue;
    if (IsFloating(value) || IsFloating(&right)) sciInvalidOperands("s", op->floatingText);
    const bool isShift = op->opcode == scOp::SHL || op->opcode == scOp::SHR;
    if (scvalIsConstant(value) && scvalIsConstant(&right)) {
      scvalUnifyConstants(value, &right);
      if (IsFloating(value)) sciInvalidOperands("s", op->floatingText);
      FoldBits(op->text, value, &right);
    } else {
      const int32_t skip = op->opcode == scOp::AND ? -1 : 0;
      const bool skips = isShift ? scvalIsConstantOfKind(&right, valINT) && right.adr.val.i == 0
                                 : scvalIsConstant(&right) && !IsFloating(&right) &&
                                       right.adr.val.i == skip;
      if (!skips) {
        PrepareOperands(value, &right);
        sciExprEmit(op->opcode, value, &right);
      }
    }
    scvalFreeValue(&right);
  }
  return 1;
}

// ---- levels 8 and 9 ----

// equality = relation ( ("==" | "!=") equality )?
// relation = shift ( ("<" | "<=" | ">" | ">=") relation )?
[[gnu::noinline]] int ReadComparison(int level, scValue* value, int need) {
  static const BinaryOperator kEquality[] = {{"==", scOp::CMPE, nullptr},
                                             {"!=", scOp::CMPE, nullptr}};
  static const BinaryOperator kRelations[] = {{"<", scOp::CMPL, nullptr},
                                              {"<=", scOp::CMPNG, nullptr},
                                              {">", scOp::CMPG, nullptr},
                                              {">=", scOp::CMPNL, nullptr}};
  const BinaryOperator* table = level == 8 ? kEquality : kRelations;
  const int count = level == 8 ? 2 : 4;
  if (!sciReadSubExp(level + 1, value, need)) return 0;
  while (const BinaryOperator* op = FindOperator(table, count)) {
    scValue right{};
    if (!ReadBinaryRight(level, op->text, value, &right)) continue;
    if (scvalIsConstant(value) && scvalIsConstant(&right)) {
      FoldComparison(op->text, value, &right);
    } else {
      PrepareOperands(value, &right);
      sciExprEmit(op->opcode, value, &right);
      if (std::strcmp(op->text, "!=") == 0) sciExprEmit(scOp::NOT, value, nullptr);
      SetIntType(value);
    }
    scvalFreeValue(&right);
  }
  return 1;
}

// ---- level 11 ----

// pointer + int: the int is scaled by the size of what the pointer points at.
void AddToPointer(scValue* value) {
  scvalGetValType(value);
  scTypeDesc element = value->type;
  scvalGoDeeper(&element);
  const int32_t size = sctypSizeOf(&element);
  scValue right{};
  ReadRight(12, &right);
  if (scvalGetValType(&right) != valINT) scFail(kErrorExpression, "Invalid 2nd argument to operator+");
  scTypeDesc pointerType = value->type;
  // A table's address is a pointer to its first element from here on.
  if (pointerType.params && pointerType.params[0] == '[') {
    const char* rest = std::strchr(pointerType.params, ']') + 1;
    pointerType.params = scMem_Strdup((std::string("*") + rest).c_str());
  }
  scSymbolEntry* symbol = value->sym;
  ArrayToPointer(value);
  scvalPutToRegister(value, 1);
  if (scvalIsConstant(&right)) {
    right.adr.val.i = static_cast<int32_t>(static_cast<uint32_t>(right.adr.val.i) *
                                           static_cast<uint32_t>(size));
  } else if (size != 0) {
    scvalPutToRegister(&right, 1);
    scValue scale = IntConstant(size);
    sciExprEmit(scOp::MUL, &right, &scale);
  }
  sciExprEmit(scOp::ADD, value, &right);
  scvalFreeValue(&right);
  value->type = pointerType;
  value->sym = symbol;
}

// additive = multiplicative ( ("+" | "-") multiplicative )*
[[gnu::noinline]] int ReadAdditive(scValue* value, int need) {
  if (!sciReadSubExp(12, value, need)) return 0;
  while (sciIs("+") || sciIs("-")) {
    const bool isAdd = sciIs("+");
    const char* text = isAdd ? "+" : "-";
    if (sciIsStruct(value)) {
      StructOperand(12, text, value);
      continue;
    }
    if (scvalGetValType(value) == valPOINTER) {
      if (!isAdd) scFail(kErrorExpression, "Invalid pointer operation");
      AddToPointer(value);
      continue;
    }
    scValue right{};
    if (!ReadBinaryRight(12, text, value, &right)) continue;
    if (scvalIsConstant(value) && scvalIsConstant(&right)) {
      FoldArithmetic(text[0], value, &right);
    } else if (!sciConstantIs(&right, 0)) {
      PrepareOperands(value, &right);
      sciExprEmit(isAdd ? scOp::ADD : scOp::SUB, value, &right);
    }
    scvalFreeValue(&right);
  }
  return 1;
}

// ---- level 12 ----

// multiplicative = unary ( ("*" | "/" | "%") multiplicative )?
[[gnu::noinline]] int ReadMultiplicative(scValue* value, int need) {
  if (!sciReadSubExp(13, value, need)) return 0;
  while (sciIs("*") || sciIs("/") || sciIs("%")) {
    const char op = sciLexeme()[0];
    const char text[2] = {op, 0};
    if (scvalGetValType(value) == valPOINTER) scFail(kErrorExpression, "Invalid pointer operation");
    scValue right{};
    if (!ReadBinaryRight(12, text, value, &right)) continue;
    if (op == '%' && (IsFloating(value) || IsFloating(&right)))
      sciInvalidOperands("s", "binary %");
    if (scvalIsConstant(value) && scvalIsConstant(&right)) {
      if (op == '%') {
        scvalUnifyConstants(value, &right);
        FoldBits("%", value, &right);
      } else {
        FoldArithmetic(op, value, &right);
      }
    } else {
      const bool skips = op == '%' ? scvalIsConstantOfKind(&right, valINT) &&
                                         right.adr.val.i == INT_MAX
                                   : sciConstantIs(&right, 1);
      if (!skips) {
        PrepareOperands(value, &right);
        sciExprEmit(op == '*' ? scOp::MUL : op == '/' ? scOp::DIV : scOp::MOD, value, &right);
      }
    }
    scvalFreeValue(&right);
  }
  return 1;
}

// Every parenthesis nests the reader 14 levels deeper; a text of thousands of "(" would
// run the host's stack out. 2000 levels are some 140 nested parentheses, far beyond any
// script, and fit the stack of a sanitizer build too. The level readers are kept out of
// line, so each level's frame holds its own locals only.
constexpr int kMaxExpressionDepth = 2000;

bool IsSeparator() {
  return sciIs(";") || sciIs(")") || sciIs(",") || sciIs("]") || sciIs(":") || sciIs("}");
}

}  // namespace

void sciExprEmit(scOp opcode, scValue* a, scValue* b) { scEmit(static_cast<uint32_t>(opcode), a, b); }

bool sciIsStruct(scValue* value) { return scvalGetValType(value) == valSTRUCT; }

bool sciConstantIs(scValue* value, double number) {
  if (!scvalIsConstant(value)) return false;
  const int kind = scvalGetValType(value);
  if (!IsIntLike(kind) && kind != valFIXED && !scvalIsFloating(kind)) return false;
  return scvalImmidiateValue(value) == number;
}

void sciUseOperand(scValue* value) {
  if (value->adr.flags & adrADDRESS) scvalPutToRegister(value, 1);
}

void sciInvalidOperands(const char* plural, const char* operatorText) {
  scFail(kErrorExpression, "Invalid operand%s to %s", plural, operatorText);
}

void sciConditionToInt(scValue* value) {
  const int kind = scvalGetValType(value);
  if (kind != valFIXED && !scvalIsFloating(kind)) {
    scvalConvToInt(value);
    return;
  }
  if (scvalIsConstant(value)) {
    scvalMakeInt(value, scvalImmidiateValue(value) != 0);
    return;
  }
  if (kind == valFIXED) {
    // The raw 16.16 word is 0 exactly when the value is: no shift, which would drop a
    // fraction such as 0.5.
    SetIntType(value);
    return;
  }
  scvalPutToRegister(value, 1);
  const int pair = value->adr.address;
  scValue zero;
  scvalMakeImmediate(&zero, valDOUBLE, 0.0);
  sciExprEmit(scOp::CMPE, value, &zero);  // DCMPE: the int (value == 0.0) in the first register
  scvalRegisters[pair + 1] = nullptr;
  sciExprEmit(scOp::NOT, value, nullptr);
}

int sciReadSubExp(int level, scValue* value, int need) {
  const scNestingGuard<struct ExpressionTag> guard(kMaxExpressionDepth, kErrorParse,
                                                   "Expression nested deeper than %d levels");
  sciBack();
  sciNext();
  static const BinaryOperator kOr[] = {{"|", scOp::OR, "binary |"}};
  static const BinaryOperator kXor[] = {{"^", scOp::XOR, "binary ^"}};
  static const BinaryOperator kAnd[] = {{"&", scOp::AND, "binary &"}};
  static const BinaryOperator kShifts[] = {{"<<", scOp::SHL, "binary <<"},
                                        {">>", scOp::SHR, "binary >>"}};
  switch (level) {
    case 1: return ReadAssignment(value, need);
    case 2: return ReadConditional(value, need);
    case 3:
    case 4: return ReadLogical(level, value, need);
    case 5: return ReadBits(5, kOr, 1, value, need);
    case 6: return ReadBits(6, kXor, 1, value, need);
    case 7: return ReadBits(7, kAnd, 1, value, need);
    case 8:
    case 9: return ReadComparison(level, value, need);
    case 10: return ReadBits(10, kShifts, 2, value, need);
    case 11: return ReadAdditive(value, need);
    case 12: return ReadMultiplicative(value, need);
    default: return sciReadUnaryLevel(level, value, need);
  }
}

int sciReadExpression(scValue* value, int need) {
  if (!sciReadSubExp(1, value, need)) return 0;
  for (;;) {
    if (sciIs(",")) {
      sciNext();
      scvalFreeValue(value);
      *value = scValue{};
      sciReadSubExp(1, value, 1);
      continue;
    }
    if (IsSeparator()) return 1;
    if (sciIsPunctuation(static_cast<unsigned char>(sciLexeme()[0])))
      scFail(kErrorParse, "Invalid expression separator :`%s'", sciLexeme());
    scFail(kErrorParse, "Parse error at %s", sciLexeme());
  }
}
