// printf-style formatting of what a script hands to a variadic host function, and the
// two such functions scripts know: `sprintf` and `WriteLogParams`.
//
// The arguments come as the script pushed them (Native.h, scRest), never as a C
// va_list: each conversion takes its bytes from the block in order, a `%s` reads a
// checked script text, and a format that asks for more than was pushed is refused. `%n`
// (a write through an argument) is refused, as are conversions C does not have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "DadU/Src/Native.h"

// Longest formatted text of both functions, without the terminator: the 1024-byte
// buffer WriteLogParams always had.
constexpr size_t kMaxFormattedLength = 1023;

// Formats into out (cut at maxLength). False, with the runtime error set, when the
// format is broken, refused, or takes more arguments than there are.
[[nodiscard]] bool scFormat(const char* format, scRest arguments, size_t maxLength, std::string* out);

// int sprintf(char *buffer, char *format, ...): writes the text and its terminator at
// buffer (all of it inside the script space) and returns its length; a text longer
// than kMaxFormattedLength is cut there. A refused call writes nothing.
int32_t scScript_Sprintf(uint32_t buffer, scText format, scRest arguments);

// void WriteLogParams(char *format, ...): one line of the log.
void scScript_WriteLogParams(scText format, scRest arguments);
