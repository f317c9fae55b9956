// The call compiler: the actual parameters of a call, the choice among functions of
// one name, and the call itself with its parameter block, saved registers and result.
//
// ExprCall.cpp reads, pushes and calls; Overload.cpp holds the two type-matching rules,
// the fit of a parameter list and the resolution with its candidate messages. Which
// symbol a name in an expression means is the primary level's (ExprUnary.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "DadU/Src/Symbols.h"

// A call has at most this many actual parameters; the 256th is a compile error.
constexpr int kMaxActualParameters = 255;
// The parameter block's size travels in 16 bits of the host-call descriptor; a larger
// block of any call is a compile error.
constexpr int32_t kMaxParameterBlock = 65535;

// The actual parameters in source order.
using scActuals = std::vector<scValue>;

// One declared parameter of a function type: its record and default value (null when
// it has none); a null record stands for "...".
struct scFormal {
  scSymbolEntry* symbol;
  scValue* defaultValue;
};
// The declared parameters of a function type's outermost list, in order; empty for "()"
// and for a type that is no function.
std::vector<scFormal> sciFormals(const scTypeDesc* function);

// "(" is the current lexeme: reads assignment expressions separated by "," (a "," just
// before ")" is accepted) and leaves ")" current.
scActuals scvalReadParameters();

// The registers in use, pushed (frame_offset follows every push). They are restored by
// popping when the stack top is still where the pushes left it; when a temporary was
// reserved meanwhile they are read back from their slots, whose stack the statement's
// end gives back with the temporaries'.
struct scSavedRegisters {
  std::vector<int> registers;  // in push order
  std::vector<int32_t> slots;  // frame offset of each
  int32_t frameOffset;         // after the pushes
};
scSavedRegisters scvalSaveRegisters();
void scvalRestoreRegisters(const scSavedRegisters& saved);

// Reserves a struct temporary of the type on the stack (PUSH 0 for 4 bytes, else SUB
// of the size rounded to 4) and makes value its location at the new stack top. Unless
// `keep`, it is entered in the temporaries, which the statement destroys at its end.
int32_t scvalNewTemporary(scValue* value, const scTypeDesc& type, int keep);

// COPY of a struct's bytes from value to the frame offset (or the location of
// destination); value's registers are released.
void sciCopyStruct(int32_t frameOffset, scValue* value, int32_t size);
void sciCopyStructTo(scValue* destination, scValue* value, int32_t size);

// The constructor of `structure` that one argument of the actual's type fits, or null.
scSymbolEntry* scsFindConverter(scSymbolEntry* structure, const scValue& actual);
// A value converted into a new temporary of the struct through such a constructor
// (listed: entered in the temporaries); false, and the value unchanged, when none fits.
bool scsDoClassCast(scSymbolEntry* structure, scValue* value, int listed);
// The struct behind a type of value kind valSTRUCT, or null.
scSymbolEntry* scsStructOf(const scTypeDesc* type);
// Calls the operator member `name` of the struct on the left with the arguments (none
// for a unary operator, the int 1 for postfix ++ and --); false when the struct has no
// member of that name. The result replaces *left.
bool scsCallOperator(const char* name, scValue* left, const scActuals& arguments, int discard);

// The whole call of `function` with the actuals: parameters pushed last first, the
// call, the caller's pop and the result in a new register (none for void, and no move
// when `discard`). `owner`/`thisValue` are for member calls and stay null until
// structs have members.
void scvalCallFunction(scSymbolEntry* function, scValue* result, scSymbolEntry* owner,
                       scValue* thisValue, scActuals& actuals, int discard);

// The exact rule (formal takes actual unchanged) and the loose rule (pointers to void).
int sctypSameType(const scTypeDesc* formal, const scTypeDesc* actual);
int sctypConvertible(const scTypeDesc* formal, const scTypeDesc* actual);
enum class scMatchRule { Exact, Loose };
// 1 when the actuals fit the function's parameter list under the rule.
int scsFunctionOK(const scSymbolEntry* function, const scActuals& actuals, scMatchRule rule);

// The one function of `name` along the two chains that the actuals fit: the exact rule
// first, then the loose one. Several in one pass are ambiguous (a compile error with
// the candidates); none is null with a null format, else the format filled with the
// call text and the list of every function of that name.
scSymbolEntry* scsFindFunction(const char* name, scSymbolEntry* first, scSymbolEntry* second,
                               const scActuals& actuals, const char* format);

// Two parameter lists are the same when they have as many parameters, "..." at the
// same places, and each pair matches by the exact rule both ways (defaults and result
// types do not count).
int scsSameSignature(const scTypeDesc* a, const scTypeDesc* b);
// The earlier declaration of `function`'s name and parameter list along the chain, or
// null; a second one is "Too many same functions '%s'".
scSymbolEntry* scsFindSameFunction(scSymbolEntry* first, const scSymbolEntry* function);
