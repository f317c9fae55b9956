// Unary, postfix and primary levels of the expression compiler, and the lookaheads that
// tell a type in parentheses from an expression.
//
// The operand of "!", unary "-", "++", "--", "+", "&" and "*" is read at the postfix
// level, so a second unary operator there is no primary: !!x and -x++ are refused, as
// scripts have always seen. "++" and "--" step by 1 whatever the type, so a pointer
// moves by one byte; scripts walk byte buffers that way.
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
#include "DadU/Src/Types.h"
#include "DadU/Src/Vars.h"
#include "core/CLocale.h"

namespace {

scTypeDesc IntType() { return scTypeDesc{}; }

uint32_t Area(const scValue* value) { return value->adr.flags & adrAREA; }

scValue IntConstant(int32_t number) {
  scValue value;
  scvalMakeInt(&value, number);
  return value;
}

// A register as a plain int operand.
scValue IntRegister(int reg) {
  scValue value;
  scvalMakeRegister(&value, valINT, reg);
  return value;
}

// A struct operand calls its operator member; without one the operator is refused.
void StructOperator(scValue* value, const char* operatorText, const char* plural, const scActuals& arguments) {
  const std::string name = std::string("operator") + operatorText;
  if (!scsCallOperator(name.c_str(), value, arguments, 0)) sciInvalidOperands(plural, operatorText);
}

void ReadOperand(int level, scValue* value) {
  sciNext();
  *value = scValue{};
  sciReadSubExp(level, value, 1);
}

// The declarator of a value's type, named types unfolded first.
const char* Declarator(scValue* value) {
  scvalGetValType(value);
  return value->type.params ? value->type.params : "";
}

// A pointer value becomes the register holding it, and the record the object there.
void ReachThroughPointer(scValue* value) {
  if (Area(value) != areaNONE || !(value->adr.flags & adrREGISTER)) {
    const scTypeDesc type = value->type;
    value->type = IntType();
    scvalPutToRegister(value, 1);
    value->type = type;
  }
  value->adr.flags = adrREGISTER | areaREGISTER;
}

// *value: the object a pointer or table leads to.
void Dereference(scValue* value) {
  const char* declarator = Declarator(value);
  if (declarator[0] != '*' && declarator[0] != '[') scFail(kErrorExpression, "Not a pointer or table");
  if (value->adr.flags & adrADDRESS)
    value->adr.flags &= ~adrADDRESS;  // a string literal: its location is the object
  else if (declarator[0] == '*' || Area(value) == areaNONE)
    ReachThroughPointer(value);
  scvalGoDeeper(&value->type);
}

void Increment(scValue* value, bool isIncrement, int need) {
  if (sciIsStruct(value)) return StructOperator(value, isIncrement ? "++" : "--", "", {});
  scvalCheckConst(value);
  if (Area(value) == areaNONE)
    scFail(kErrorExpression, isIncrement ? "Invalid lvalue in increment" : "Invalid lvalue in decrement");
  scValue one = IntConstant(1);
  sciExprEmit(isIncrement ? scOp::ADD : scOp::SUB, value, &one);
  if (need) scvalPutToRegister(value, 1);
}

// postfix "++" or "--": with need, the old value is loaded before the step.
void PostIncrement(scValue* value, bool isIncrement, int need) {
  // The postfix form of an operator member takes the int 1.
  if (sciIsStruct(value)) return StructOperator(value, isIncrement ? "++" : "--", "", {IntConstant(1)});
  scvalCheckConst(value);
  if (Area(value) == areaNONE)
    scFail(kErrorExpression, isIncrement ? "Invalid lvalue in increment" : "Invalid lvalue in decrement");
  scValue old = *value;
  if (need) scvalPutToRegister(&old, 0);
  scValue one = IntConstant(1);
  sciExprEmit(isIncrement ? scOp::ADD : scOp::SUB, value, &one);
  if (need) *value = old;
}

void Not(scValue* value) {
  if (sciIsStruct(value)) return StructOperator(value, "!", "", {});
  if (scvalIsConstant(value)) {
    const int kind = scvalGetValType(value);
    if (kind == valINT || kind == valCHAR || kind == valSHORT) {
      value->adr.val.i = value->adr.val.i == 0;
      return;
    }
    if (kind == valFIXED || scvalIsFloating(kind)) sciInvalidOperands("", "unary !");
    scFailInternal("sciReadSubExp:!const", __FILE__, __LINE__);
  }
  scvalPutToRegister(value, 1);
  sciExprEmit(scOp::NOT, value, nullptr);
}

void Complement(scValue* value) {
  if (sciIsStruct(value)) return StructOperator(value, "~", "", {});
  if (scvalGetValType(value) == valDOUBLE) sciInvalidOperands("", "unary ~");
  scvalPutToRegister(value, 1);
  scValue allBits = IntConstant(-1);
  sciExprEmit(scOp::XOR, value, &allBits);
}

void Negate(scValue* value) {
  if (sciIsStruct(value)) return StructOperator(value, "-", "", {});
  if (scvalIsConstant(value)) {
    auto& val = value->adr.val;
    switch (scvalGetValType(value)) {
      case valINT: case valCHAR: case valSHORT: case valFIXED:
        val.i = static_cast<int32_t>(0u - static_cast<uint32_t>(val.i));
        return;
      case valFLOAT:
        val.f = -val.f;
        return;
      case valDOUBLE:
        val.d = -val.d;
        return;
    }
    scFailInternal("sciReadSubExp:-const", __FILE__, __LINE__);
  }
  scvalPutToRegister(value, 1);
  sciExprEmit(scOp::NEG, value, nullptr);
}

// The type's declarator without a leading reference, for sizeof.
int32_t SizeWithoutReference(scTypeDesc type) {
  if (type.params && type.params[0] == '&') ++type.params;
  return sctypSizeOf(&type);
}

void ExpectCloseAfterType() {
  if (!sciIs(")")) scFail(kErrorParse, "`%s' instead of `)'", sciLexeme());
}

// "(" then a type (as `tryType` reads it) or an expression, then ")": the type goes to
// `use` while it is alive.
template <typename Use>
void ReadTypeOperand(scSymbolEntry* (*tryType)(), Use use) {
  sciNext();
  if (!sciIs("(")) scFail(kErrorParse, "Parse error at %s", sciLexeme());
  if (scSymbolEntry* type = tryType()) {
    use(type->type);
    scdicFreeSymbol(type);
    sciNext();
  } else {
    sciNext();
    scValue inner{};
    sciReadExpression(&inner, 1);
    use(inner.type);
  }
  ExpectCloseAfterType();
  sciNext();
}

// sizeof = "sizeof" "(" ( type | expression ) ")"
void ReadSizeof(scValue* value) {
  int32_t size = 0;
  ReadTypeOperand(sciTryCastType, [&](const scTypeDesc& type) { size = SizeWithoutReference(type); });
  scvalMakeInt(value, size);
}

// typeof = "typeof" "(" ( type | expression ) ")": the type as a string literal.
void ReadTypeof(scValue* value) {
  std::string text;
  ReadTypeOperand(sciTryTypeInParens,
                  [&](const scTypeDesc& type) { scvalTypeOfStr(&type, nullptr, &text); });
  if (text.empty()) scFail(kErrorParse, "typeof() requires type or variable");
  scvalStringConstant(value, scMem_Strdup(text.c_str()));
}

// unary = "!" postfix | "~" unary | "-" postfix | ("++" | "--") postfix | "+" postfix
//       | "&" postfix | "*"+ postfix | sizeof | typeof | "(" type ")" unary
//       | postfix ( "++" | "--" )?
[[gnu::noinline]] int ReadUnary(scValue* value, int need) {
  if (sciIs("!")) {
    ReadOperand(14, value);
    Not(value);
  } else if (sciIs("~")) {
    ReadOperand(13, value);
    Complement(value);
  } else if (sciIs("-")) {
    ReadOperand(14, value);
    Negate(value);
  } else if (sciIs("++") || sciIs("--")) {
    const bool isIncrement = sciIs("++");
    ReadOperand(14, value);
    Increment(value, isIncrement, need);
  } else if (sciIs("+")) {
    ReadOperand(14, value);
  } else if (sciIs("&")) {
    ReadOperand(14, value);
    scvalGetAddress(value, 0);
  } else if (sciIs("*")) {
    int starCount = 0;
    for (; sciIs("*"); sciNext()) ++starCount;
    *value = scValue{};
    sciReadSubExp(14, value, 1);
    while (starCount-- > 0) Dereference(value);
  } else if (sciIs("sizeof")) {
    ReadSizeof(value);
  } else if (sciIs("typeof")) {
    ReadTypeof(value);
  } else if (scSymbolEntry* type = sciIs("(") ? sciTryCastType() : nullptr) {
    sciNext();
    ExpectCloseAfterType();
    ReadOperand(13, value);
    scvalCast(value, type);
  } else {
    if (!sciReadSubExp(14, value, need)) return 0;
    if (sciIs("++") || sciIs("--")) {
      PostIncrement(value, sciIs("++"), need);
      sciNext();
    }
  }
  return 1;
}

// The member at its offset inside the object the value locates.
// Moves a location by a byte offset: into its fixed offset, or with ADD to the register
// that holds its address.
void AddOffset(scValue* value, int32_t offset) {
  if (value->adr.flags & adrREGISTER) {
    if (offset != 0) {
      scValue reg = IntRegister(value->adr.address);
      scValue by = IntConstant(offset);
      sciExprEmit(scOp::ADD, &reg, &by);
    }
  } else {
    value->adr.address += offset;
  }
}

// The record now stands for the member: its symbol and type, const when the object is.
void BecomeMember(scValue* value, scSymbolEntry* member) {
  const bool isConstObject = value->sym && (value->sym->type.flags & typCONST);
  value->sym = member;
  value->type = member->type;
  if (isConstObject) value->type.flags |= typCONST;
  scvalDereference(value);
}

void LocateMember(scValue* value, scSymbolEntry* member) {
  AddOffset(value, member->adr.address);
  BecomeMember(value, member);
}

// A variable of another instance seen through a script object. The object's first word
// is the base of that instance's variables; the member's slot in the object holds the
// variable's place from that base (both are filled when the object is bound). The
// member is reached through a register holding base plus place.
void LocateScriptMember(scValue* value, scSymbolEntry* member) {
  SC_CHECK(member->adr.flags & adrSCRIPT, "ReadMember:adrSCRIPT");
  scValue object = *value;
  object.type = IntType();
  scValue base = object;
  scvalPutToRegister(&base, 0);
  scValue slot = object;
  AddOffset(&slot, member->adr.address);
  sciExprEmit(scOp::ADD, &base, &slot);
  scvalFreeValue(&slot);
  value->adr = base.adr;
  value->adr.flags = adrREGISTER | areaREGISTER;
  BecomeMember(value, member);
}

// The call of a member function of `structure` on the object (a struct value or a
// pointer to one); "(" is current. The registers in use are saved around it.
void CallMember(const char* name, scSymbolEntry* members, scValue* object, scValue* value, int need,
                const char* format) {
  // An object already in a register (an imported variable's address, an element of an
  // array) is used up by the call, which pushes it. Saved with the others, its restore
  // would overwrite the result whenever the result is placed in the same register.
  const int objectRegister = (object->adr.flags & adrREGISTER) && object->adr.address >= 0 &&
                                     object->adr.address <= kLastFreeRegister
                                 ? object->adr.address
                                 : -1;
  scValue* const objectOwner = objectRegister >= 0 ? scvalRegisters[objectRegister] : nullptr;
  if (objectRegister >= 0) scvalRegisters[objectRegister] = nullptr;
  const scSavedRegisters saved = scvalSaveRegisters();
  if (objectRegister >= 0) scvalRegisters[objectRegister] = objectOwner;
  scActuals actuals = scvalReadParameters();
  scSymbolEntry* function = scsFindFunction(name, members, nullptr, actuals, format);
  scSymbolEntry* structure = function->owner;
  SC_CHECK(structure, "scvalCallFunction:owner");
  sciNext();
  const scValue self = *object;
  scValue copy = self;
  scvalCallFunction(function, value, structure, &copy, actuals, need ? 0 : 1);
  scvalRestoreRegisters(saved);
}

// member = ("." | "->") ( "~" name | "operator" operator | name ) call?
void ReadMember(scValue* value, bool isArrow, int need) {
  if (isArrow) {
    if (Declarator(value)[0] != '*') scFail(kErrorExpression, "Not a pointer in `->'");
    ReachThroughPointer(value);
    scvalGoDeeper(&value->type);
  }
  const scTypeDesc named = value->type;  // before the kind query unfolds it
  const int kind = scvalGetValType(value);
  if (kind != valSTRUCT && kind != valSCRIPT)
    scFail(kErrorExpression, isArrow ? "not a struct or script in binary `->'"
                                     : "not a struct or script in binary `.'");
  sciNext();
  std::string name = sciLexeme();
  if (sciIs("~")) {
    sciNext();
    name += sciLexeme();
  } else if (sciIs("operator")) {
    name = scsReadOperatorName();
  }
  sciNext();
  const std::string objectName = value->sym && value->sym->name ? value->sym->name : "";
  scSymbolEntry* const structure = kind == valSTRUCT ? sctypGetStruct(&named) : nullptr;
  // The unfolded type's main is the first member.
  scSymbolEntry* const members = structure ? structure->type.main.symbol : value->type.main.symbol;
  if (sciIs("(")) {
    // The object's name goes into the format first; the call text and list follow.
    const std::string format = "%s is not a function member of `" + objectName + "'.%s";
    CallMember(name.c_str(), members, value, value, need, format.c_str());
    return;
  }
  scSymbolEntry* member = scdicFind(members, name.c_str());
  if (!member || sctypIsFunction(&member->type) || (member->adr.flags & adrTYPE))
    scFail(kErrorExpression, "`%s' is not a member of `%s'", name.c_str(), objectName.c_str());
  if (kind == valSCRIPT) return LocateScriptMember(value, member);
  LocateMember(value, member);
}

// Inside a member function a name that no local or parameter takes may be a member of
// its struct, reached through `this`. Returns false when it is none.
bool ReadMemberOfThis(const std::string& name, scValue* value, int need) {
  scSymbolEntry* const structure = scThisSymbol.data ? scThisSymbol.type.main.symbol : nullptr;
  if (!structure || !scState.current_function) return false;
  for (const scSymbolEntry* local = scSymbolDict->head; local && local != scState.function_mark;
       local = local->next)
    if (local->name && name == local->name) return false;
  scSymbolEntry* member = scdicFind(structure->type.main.symbol, name.c_str());
  if (!member || (member->adr.flags & adrTYPE)) return false;
  scValue self{};
  scvalFromSymbol(&self, &scThisSymbol);
  sciNext();
  if (sctypIsFunction(&member->type)) {
    if (!sciIs("("))
      scFail(kErrorExpression, "At the moment getting the address of a function is not implemented!");
    CallMember(name.c_str(), structure->type.main.symbol, &self, value, need, "`%s' could not be found.%s");
    return true;
  }
  ReachThroughPointer(&self);
  scvalGoDeeper(&self.type);
  self.sym = nullptr;
  *value = self;
  LocateMember(value, member);
  return true;
}

// The index times the element size: folded for a constant, else MUL in a register.
void ScaleIndex(scValue* index, int32_t size) {
  scvalConvToInt(index);
  if (scvalIsConstant(index)) {
    index->adr.val.i = static_cast<int32_t>(static_cast<uint32_t>(index->adr.val.i) *
                                            static_cast<uint32_t>(size));
    return;
  }
  scvalPutToRegister(index, 1);
  if (size != 0 && size != 1) {
    scValue scale = IntConstant(size);
    sciExprEmit(scOp::MUL, index, &scale);
  }
}

// The element at a scaled index: a pointer in a register is advanced in place; a table
// at a fixed offset takes a constant index into the offset; anything else gets the
// index in a register with the table's offset or the pointer's value added.
void LocateElement(scValue* value, scValue* index, bool isTable) {
  const uint32_t area = Area(value);
  const bool isFixed = area != areaNONE && area != areaREGISTER && !(value->adr.flags & adrREGISTER);
  if (area == areaNONE) {
    if (!(value->adr.flags & adrREGISTER)) scFail(kErrorExpression, "Indexing not table nor pointer");
    scValue reg = IntRegister(value->adr.address);
    sciExprEmit(scOp::ADD, &reg, index);
    value->adr.flags = adrREGISTER | areaREGISTER;
    return;
  }
  if (isTable && isFixed && scvalIsConstant(index)) {
    value->adr.address += index->adr.val.i;
    return;
  }
  scvalPutToRegister(index, 1);
  if (isTable && isFixed) {
    scValue offset = IntConstant(value->adr.address);
    if (value->adr.address != 0) sciExprEmit(scOp::ADD, index, &offset);
    value->adr.flags = area | adrREGISTER;
  } else if (isTable) {
    scValue reg = IntRegister(value->adr.address);
    sciExprEmit(scOp::ADD, index, &reg);
    scvalFreeValue(&reg);
    value->adr.flags = area | adrREGISTER;
  } else {
    scValue pointer = *value;
    pointer.type = IntType();
    sciExprEmit(scOp::ADD, index, &pointer);
    scvalFreeValue(value);
    value->adr.flags = adrREGISTER | areaREGISTER;
  }
  value->adr.address = index->adr.address;
}

// index = "[" expression "]"
void ReadIndex(scValue* value) {
  sciNext();
  scValue index{};
  sciReadExpression(&index, 1);
  if (!sciIs("]")) scFail(kErrorParse, "`]' expected");
  sciNext();
  if (sciIsStruct(value)) return StructOperator(value, "[]", "s", {index});
  if (scvalGetValType(value) != valPOINTER) scFail(kErrorExpression, "Indexing not table or pointer");
  scTypeDesc element = value->type;
  scvalGoDeeper(&element);
  bool isTable = Declarator(value)[0] == '[';
  if (value->adr.flags & adrADDRESS) {
    value->adr.flags &= ~adrADDRESS;  // a string literal: the array is at its location
    isTable = true;
  }
  ScaleIndex(&index, sctypSizeOf(&element));
  LocateElement(value, &index, isTable);
  value->type = element;
}

// postfix = ( "(" expression ")" | primary ) ( member | index )*
[[gnu::noinline]] int ReadPostfix(scValue* value, int need) {
  if (sciIs("(")) {
    sciNext();
    sciReadExpression(value, 1);
    if (!sciIs(")")) scFail(kErrorParse, "`)' expected");
    sciNext();
  } else if (!sciReadSubExp(15, value, need)) {
    return 0;
  }
  for (;;) {
    if (sciIs("["))
      ReadIndex(value);
    else if (sciIs(".") || sciIs("->"))
      ReadMember(value, sciIs("->"), need);
    else
      return 1;
  }
}

// The character of a literal, as a signed 8-bit code: the lexer has decoded \n, \r, \t
// and the quotes; a backslash left is an octal number or the character after it, so
// '\a' is 97.
int32_t CharacterCode(const char* literal) {
  int code = 0;
  if (literal[1] == '\\') {
    if (literal[2] >= '0' && literal[2] <= '9') {
      for (const char* at = literal + 2; *at >= '0' && *at <= '7'; ++at) code = (code * 8 + (*at - '0')) & 0xFFFF;
    } else {
      code = static_cast<unsigned char>(literal[2]);
    }
  } else {
    if (literal[1] == 0 || literal[2] != '\'') scFail(kErrorParse, "too long character constant");
    code = static_cast<unsigned char>(literal[1]);
  }
  return static_cast<int8_t>(static_cast<uint8_t>(code));
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// A number literal: an int with "0x" for hex and a leading 0 for octal, keeping 32
// bits (0xFFFFFFFF is -1), or a double when it holds a point.
void ReadNumber(const char* text, scValue* value) {
  if (std::strchr(text, '.')) {
    bool isWhole = false;
    const double number = core::ParseDoubleC(text, &isWhole);
    if (!isWhole) scFail(kErrorParse, "nondigits in number and not hexadecimal");
    scvalMakeImmediate(value, valDOUBLE, number);
  } else {
    int base = 10;
    const char* at = text;
    if (at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) {
      base = 16;
      at += 2;
      if (!*at) scFail(kErrorParse, "nondigits in number and not hexadecimal");
    } else if (at[0] == '0') {
      base = 8;
    }
    uint32_t number = 0;
    for (; *at && DigitValue(*at) < base; ++at) number = number * static_cast<uint32_t>(base) + DigitValue(*at);
    if (*at) scFail(kErrorParse, "nondigits in number and not hexadecimal");
    scvalMakeInt(value, static_cast<int32_t>(number));
  }
  value->type.flags |= typCONST;
}

// call = name "(" ( assignment ( "," assignment )* ","? )? ")"
// The registers in use are saved around the parameters and the call.
void CallByName(const char* name, scValue* value, int need) {
  const scSavedRegisters saved = scvalSaveRegisters();
  scActuals actuals = scvalReadParameters();
  scSymbolEntry* function =
      scsFindFunction(name, scSymbolDict->head, nullptr, actuals, "`%s' could not be found.%s");
  sciNext();
  scvalCallFunction(function, value, nullptr, nullptr, actuals, need ? 0 : 1);
  scvalRestoreRegisters(saved);
}

// constructor = struct-name "(" arguments ")": a temporary of the struct, built by
// the constructor the arguments fit.
void ReadConstructorExpression(const char* name, scSymbolEntry* type, scValue* value) {
  sciNext();
  if (sctypGetValType(&type->type) != valSTRUCT || !sciIs("("))
    scFail(kErrorExpression, "Constructor expression `%s' cannot be compiled yet", name);
  scSymbolEntry* const structure = sctypGetStruct(&type->type);
  SC_CHECK(structure, "sciReadSubExp:constructor");
  scValue object{};
  scvalNewTemporary(&object, type->type, 0);
  const scSavedRegisters saved = scvalSaveRegisters();
  scActuals actuals = scvalReadParameters();
  scSymbolEntry* constructor = scsFindFunction(structure->name, structure->type.main.symbol, nullptr, actuals,
                                               "Constructor `%s' couldn't be found.%s");
  sciNext();
  scValue self = object;
  scValue ignored{};
  scvalCallFunction(constructor, &ignored, structure, &self, actuals, 1);
  scvalRestoreRegisters(saved);
  *value = object;
}

// primary = string | character | number | name
[[gnu::noinline]] int ReadPrimary(scValue* value, int need) {
  *value = scValue{};
  value->adr.address = -1;
  const std::string lexeme = sciLexeme();
  if (lexeme[0] == '"') {
    scvalStringConstant(value, scMem_Strdup(lexeme.substr(1, lexeme.size() - 2).c_str()));
    sciNext();
    return 1;
  }
  if (lexeme[0] == '\'') {
    scvalMakeInt(value, CharacterCode(lexeme.c_str()));
    value->type.flags |= typCONST;
    sciNext();
    return 1;
  }
  if (lexeme[0] >= '0' && lexeme[0] <= '9') {
    ReadNumber(lexeme.c_str(), value);
    sciNext();
    return 1;
  }
  if (ReadMemberOfThis(lexeme, value, need)) return 1;
  scSymbolEntry* symbol = scdicFind(scSymbolDict->head, lexeme.c_str());
  if (!symbol) {
    if (scSymbolEntry* type = sciTryConstructorType()) {
      ReadConstructorExpression(lexeme.c_str(), type, value);
      return 1;
    }
    if (!need) return 0;
    if (sciIsPunctuation(static_cast<unsigned char>(lexeme[0])))
      scFail(kErrorParse, "Invalid expression separator `%s'", lexeme.c_str());
    if (sclexIsIdentifier(lexeme.c_str())) scFail(kErrorExpression, "`%s' undeclared", lexeme.c_str());
    scFail(kErrorParse, "Parse error at %s", lexeme.c_str());
  }
  if ((symbol->adr.flags & adrIMPORT) && !sctypIsFunction(&symbol->type))
    scvalAddImport(symbol, nullptr);
  scvalFromSymbol(value, symbol);
  scvalDereference(value);
  sciNext();
  const bool isFunction = sctypIsFunction(&symbol->type);
  if (sciIs("(")) {
    if (!isFunction && sctypGetValType(&symbol->type) != valSTRUCT)
      scFail(kErrorExpression, "`%s' is not a function", lexeme.c_str());
    if (!isFunction) {
      // A struct variable called: its operator().
      const scSavedRegisters saved = scvalSaveRegisters();
      scActuals actuals = scvalReadParameters();
      sciNext();
      scSymbolEntry* const structure = scsStructOf(&value->type);
      SC_CHECK(structure, "sciReadSubExp:operator()");
      scSymbolEntry* function = scsFindFunction("operator()", structure->type.main.symbol, nullptr, actuals,
                                                "Proper `%s' could not be found.%s");
      scValue self = *value;
      scvalCallFunction(function, value, structure, &self, actuals, need ? 0 : 1);
      scvalRestoreRegisters(saved);
      return 1;
    }
    CallByName(lexeme.c_str(), value, need);
    return 1;
  }
  if (isFunction)
    scFail(kErrorExpression, "At the moment getting the address of a function is not implemented!");
  if (symbol->adr.flags & adrIMPORT) {
    const scTypeDesc type = value->type;
    value->type = IntType();
    scvalPutToRegister(value, 1);
    value->type = type;
  }
  return 1;
}

// Runs `read` from the lexeme before the current one; on null, back to where it was.
template <typename Read>
scSymbolEntry* TryType(bool rereadFirst, Read read) {
  sciBack();
  scLexPos start;
  sclexSavePos(scCurrentLexer, &start);
  if (rereadFirst) sciNext();
  scSymbolEntry* type = read();
  if (type) return type;
  sclexRestorePos(&start);
  sciNext();
  return nullptr;
}

}  // namespace

int sciReadUnaryLevel(int level, scValue* value, int need) {
  switch (level) {
    case 13: return ReadUnary(value, need);
    case 14: return ReadPostfix(value, need);
    default: return ReadPrimary(value, need);
  }
}

scSymbolEntry* sciTryCastType() { return TryType(true, scsReadDeclaration); }

scSymbolEntry* sciTryConstructorType() { return TryType(false, scsGetTypeDeli); }

scSymbolEntry* sciTryTypeInParens() {
  return TryType(true, [] {
    scSymbolEntry* type = scsReadDeclaration();
    if (!type) return type;
    sciNext();
    const bool isClosed = sciIs(")");
    sciBack();
    if (isClosed) return type;
    scdicFreeSymbol(type);
    return static_cast<scSymbolEntry*>(nullptr);
  });
}
