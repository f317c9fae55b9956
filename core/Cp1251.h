// Windows-1251 <-> UTF-8. The engine keeps text as Windows-1251 bytes (fonts draw by
// byte); the log, the terminal and the settings dialog speak UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace core {

// Every byte maps to one code point; the one undefined byte (0x98) becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view cp1251);

}  // namespace core
