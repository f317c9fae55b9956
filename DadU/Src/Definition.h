// What the statement-level readers of the compiler share: definitions of variables and
// functions, function bodies and their frames, scope ends, initialisers, the import
// table and the top-level expression readers.
//
// Statement.cpp dispatches statements; Definition.cpp places declared names and reads
// what follows a declarator; Function.cpp compiles bodies and closes scopes;
// Initial.cpp reads initialisers into the data-init table or code; Special.cpp holds
// import, export, typedef, secured, fork and __vcpu; Import.cpp the import table.
#pragma once

#include <cstdint>
#include <vector>

#include "DadU/Src/Symbols.h"

// Compiles a declaration list once its type and first declarator are read: `symbol` is
// the first declared record, the lexer right behind its declarator. On return
// the list is consumed up to its ";" or the "}" ending a function body.
void sciReadDefinition(void* inside, scSymbolEntry* symbol, scSymbolEntry* structure);

// The body of a function; "{" is the current lexeme, its "}" is consumed on return.
// `chain` is the function's address before the body: -1, or minus the position of the
// last call emitted before it (the calls are patched to the body's start).
void sciReadFunctionBody(void* inside, scSymbolEntry* function, int32_t chain,
                         scSymbolEntry* structure);
// Gives `this` and the parameters their frame offsets and the function its param_size;
// with enter they are also pushed on scSymbolDict.
void sciPlaceParameters(scSymbolEntry* function, scSymbolEntry* structure, int enter);
// Counts the symbol's size into scope_size and emits the destructor call of a struct
// object (with the call compiler).
void scsymCountAndDestruct(scSymbolEntry* symbol);
// The destructor to call when the symbol goes out of scope: a struct object in the data
// area or the frame whose struct has one; null for anything else.
scSymbolEntry* sciDestructorOf(const scSymbolEntry* symbol);

// The result type of a function type: its declarator without the leading parameter list.
scTypeDesc sciResultType(const scTypeDesc* function);

// The parameter records of a function type's outermost list, in order; null stands for
// "...". Empty for "()" and for a type that is no function.
std::vector<scSymbolEntry*> sciParameters(const scTypeDesc* function);

// Reads the next lexeme ("Parse error" at the end), clears the register table and reads
// an expression. The nested form keeps the register table as it was.
int sciReadTopExpression(scValue* value, int need);
int sciReadNestedExpression(scValue* value, int need);

// "=" is the current lexeme: the initialiser of symbol. local non-zero for an automatic
// local, 0 for a global or a static local.
void sciReadInitialization(int local, scSymbolEntry* symbol);

// Import statement and the import table.
// Reads `import` and its groups; returns the dispatcher number (0 when none), the host
// name (a tracked text) or null in *name.
int scvalReadImport(char** name);
// Gives an imported symbol without a slot its import table entry (first use).
void scvalAddImport(scSymbolEntry* symbol, scSymbolEntry* structure);

// The special statements; the keyword is the next lexeme.
void sciReadImport(void* inside);
void sciReadExport();
void sciReadTypedef();
void sciReadSecured(void* inside);
void sciReadFork(void* inside);
void sciReadVcpu();

// The temporaries of the statement are destroyed and the stack below stackMark (a
// frame offset) is given back; the registers in use are kept across the destructors.
void sciReleaseTemporaries(int32_t stackMark);
// The temporaries destroyed, their stack left as it is.
void sciDestroyTemporaries();

// Ends a scope: the symbols above head leave the dictionary, struct objects among them
// are destroyed, and their stack is given back (ADD to the stack pointer).
void sciCloseScope(scSymbolEntry* head);

// What code compiled only to be thrown away may have changed: the frame offset, the temporaries, the symbols entered and the initialisation chain with
// the bytes of its open jump. Take it before such code, restore it after (the caller
// sets the code position back): the dropped code then leaves nothing behind.
struct scDiscardSnapshot {
  int32_t frameOffset;
  scSymbolEntry* temporaries;
  scSymbolEntry* symbols;
  int32_t initLink;
  int32_t initResume;
  uint8_t openJump[8];
};
scDiscardSnapshot sciTakeSnapshot();
void sciRestoreSnapshot(const scDiscardSnapshot& snapshot);

// switch = "switch" "(" expression ")" "{" ( "case" expression ":" statement* ( "break" ";" )? )*
//          ( "default" ":" statement* ( "break" ";" )? )? "}"
void sciReadSwitch(void* inside);

// Emits a jump with a placeholder target at the current position and returns that
// position, or -1 when the encoder emitted nothing (a constant condition that never
// jumps); sciPatchJump rewrites it to jump to `target` (nothing for -1).
int32_t sciEmitJump(uint32_t opcode, scValue* condition);
void sciPatchJump(int32_t at, uint32_t opcode, scValue* condition, int32_t target);
