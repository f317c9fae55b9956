// Windows-1251 <-> UTF-8 and the Windows-1251 lower-casing. The engine keeps text as
// Windows-1251 bytes (fonts draw by byte); the log, the terminal, the settings dialog and
// most XML texts speak UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace core {

// Every byte maps to one code point; the one undefined byte (0x98) becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view cp1251);

// The inverse: every complete UTF-8 sequence becomes its Windows-1251 byte, or "?" when
// the character has none (U+FFFD goes back to 0x98, so Cp1251ToUtf8 followed by this
// returns any text unchanged). Bytes that do not form a complete sequence, a sequence
// cut by the end of the text included, are copied as they are: such text is most
// likely Windows-1251 already.
std::string Utf8ToCp1251(std::string_view utf8);

// The system's lower-casing of Windows-1251: A-Z, А-Я and the other Cyrillic capitals
// of the code page. Names of files, pack entries and named resources are compared after it.
char LowerCp1251(char c);
std::string LowerCp1251(std::string_view text);

}  // namespace core
