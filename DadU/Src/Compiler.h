// The compile driver of DadU: the state of the one compile in progress, the reading of
// statements until the text or a block ends, the initialisation chain that joins global
// initialisers across function bodies, and the writer of the compiled image.
//
// Preprocessing is Preproc.h's, statements are Statement.cpp's, declarations Declare.h's
// and expressions Expr.h's. The host entry that arms the compile trap calls
// scCompile_Lines and frees the compile's memory after an error; on success the driver
// frees it itself and hands back an image in the script space.
#pragma once

#include <cstdint>

#include "DadU/Src/Image.h"
#include "DadU/Src/Lexer.h"
#include "DadU/Src/Memory.h"
#include "DadU/Src/Symbols.h"

// What the compiler keeps while it compiles one text. The code buffer and its position
// are the encoder's (scCode, scCode_Pos), the constant area the value layer's
// (scConstArea), the phase the lexer's (scCompilePhase) and the dictionaries the type
// layer's (scTypeDict, scSymbolDict): they are not repeated here.
struct scCompileState {
  scBuffer initTable;               // the data-init table, without its {0, 0} end
  scBuffer imports;                 // the import table, without its end byte
  int32_t data_top;                 // next free offset of the global data; 0..3 never used
  int32_t frame_offset;             // frame offset of the current function's last local
  int32_t stack_size;               // bytes of stack; large locals raise it
  int32_t init_link;                // code position of the open jump ending the init code
  int32_t init_resume;              // where the init code last resumed
  int32_t discard_depth;            // > 0 while code is compiled only to be thrown away
  scSymbolEntry* current_function;  // the function whose body is compiled, or null
  scSymbolEntry* function_mark;     // head of scSymbolDict before its parameters
  int32_t scope_size;               // bytes counted while a scope is closed
  scDictionary* export_list;        // names given to `export`
  scDictionary* temporaries;        // struct temporaries of the current statement
};
extern scCompileState scState;

// Bytes of stack an instance gets unless a large local asks for more. Kept across
// compiles; a compile that raised its own stack size does not change it.
extern int32_t scStackSizeOption;
constexpr int32_t kDefaultStackSize = 4000;

// Compiles the lines of one text into an image: never null, a failure leaves through
// the compile trap. The image is one block of the script space (scSpace_Free releases
// it). Every compile-time allocation is freed on return.
scScript* scCompile_Lines(scLexer* lines);

// The two halves of scCompile_Lines around its statements, for the compile entry and
// for tests that feed the compiler by hand: sciBeginCompile preprocesses the lines and
// sets the state up (code position 4, after the ENTER of the init code);
// sciFinishCompile closes the init code and writes the image.
scLexer* sciBeginCompile(scLexer* lines);
scScript* sciFinishCompile();

// Statements until the "}" closing the block (inside non-null: consumed) or until the
// end of the text (inside null). `inside` is the in-function flag of every statement.
void sciReadBlock(void* inside);
// One statement or top-level construct (the statement compiler).
void sciReadStatement(void* inside);
// Fails on the first function along `first` that was declared and never defined.
void sciCheckDefined(const char* structName, scSymbolEntry* first);
// Emits at an earlier code position (to patch a jump of the same size) and returns to
// the end; the code behind the patch stays.
void sciEmitAt(int32_t at, uint32_t opcode, scValue* a, scValue* b);
// 0 closes a run of init code with an open jump, 1 resumes it at the code position.
void sciInitChain(int mode);

// The lexer of the compile, seen from the compiler: the current lexeme, reading the
// next one ("Parse error" at the end of the text), stepping back over it.
const char* sciLexeme();
bool sciIs(const char* text);
void sciNext();
bool sciTryNext();  // false at the end of the text
void sciBack();
// Codes 33..47, 58..64, 91..94, 96 and 123..126: a lexeme starting so is no name.
bool sciIsPunctuation(int c);
