// Stand-in for the error state and the compile trap until they land; removed then.
#pragma once

#include <cstdarg>

struct scLexer;

extern int scError_Number;
extern char scError_Message[1024];
extern char scError_Line[256];

struct scCompileTrap {};

void scCompileError(scLexer* lexer, const char* sourceFile, int sourceLine, int errorClass,
                    const char* format, ...);
