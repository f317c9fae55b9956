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

// The registers in use, pushed (frame_offset follows every push); restored by popping.
struct scSavedRegisters {
  std::vector<int> registers;  // in push order
};
scSavedRegisters scvalSaveRegisters();
void scvalRestoreRegisters(const scSavedRegisters& saved);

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
