// Numbers in text the way the C locale writes them, whatever locale the process runs
// in: the settings dialog's toolkit switches LC_NUMERIC to the user's, and a German
// desktop would otherwise write "1,0000" into config.cfg and read "0.2" as 0.
#pragma once

#include <cstdarg>
#include <string>
#include <cstddef>

namespace core {

// atof in the C locale, decimals only: the leading decimal number of the text (blanks
// skipped, sign, digits with an optional point, exponent), 0 when there is none. Hex,
// "inf" and "nan", which strtod would also take, are text without a number: a
// hand-edited config.cfg must not put a NaN into a variable. Null reads as 0.
// isWhole, when given, tells whether the number took the whole text.
double ParseDoubleC(const char* text, bool* isWhole = nullptr);

// snprintf in the C locale. Returns what snprintf returns; the result is always
// terminated and cut to size.
int FormatC(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int VFormatC(char* buffer, size_t size, const char* format, va_list args);

// FormatC appended to text; one call gives at most 255 characters.
void AppendFormatC(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace core
