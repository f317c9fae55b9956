// The C locale is made once and switched to per call with uselocale, which only
// touches the calling thread, so the sound watchdog's own formatting is unaffected.
#include "core/CLocale.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace core {
namespace {

locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// number = space* ("+" | "-")? (digit+ ("." digit*)? | "." digit+)
//          (("e" | "E") ("+" | "-")? digit+)?
// The length of the number at the start of the text, 0 when there is none.
size_t DecimalNumberLength(const char* text) {
  size_t end = 0;
  while (IsSpace(text[end])) ++end;
  if (text[end] == '+' || text[end] == '-') ++end;
  int digitCount = 0;
  for (; IsDigit(text[end]); ++end) ++digitCount;
  if (text[end] == '.') {
    for (++end; IsDigit(text[end]); ++end) ++digitCount;
  }
  if (digitCount == 0) return 0;
  if (text[end] == 'e' || text[end] == 'E') {
    size_t exponent = end + 1;
    if (text[exponent] == '+' || text[exponent] == '-') ++exponent;
    if (IsDigit(text[exponent])) {
      while (IsDigit(text[exponent])) ++exponent;
      end = exponent;
    }
  }
  return end;
}

}  // namespace

double ParseDoubleC(const char* text, bool* isWhole) {
  if (!text) text = "";
  const size_t length = DecimalNumberLength(text);
  if (isWhole) *isWhole = length > 0 && text[length] == '\0';
  if (length == 0) return 0.0;
  const std::string number(text, length);
  return strtod_l(number.c_str(), nullptr, CLocale());
}

int VFormatC(char* buffer, size_t size, const char* format, va_list args) {
  const locale_t previous = uselocale(CLocale());
  const int length = std::vsnprintf(buffer, size, format ? format : "", args);
  uselocale(previous);
  if (length < 0 && size > 0) buffer[0] = '\0';
  return length;
}

void AppendFormatC(std::string& text, const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  VFormatC(buffer, sizeof buffer, format, args);
  va_end(args);
  text += buffer;
}

int FormatC(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = VFormatC(buffer, size, format, args);
  va_end(args);
  return length;
}

}  // namespace core
