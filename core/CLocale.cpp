// The C locale is made once and switched to per call with uselocale, which only
// touches the calling thread, so the sound watchdog's own formatting is unaffected.
#include "core/CLocale.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace core {
namespace {

locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

}  // namespace

double ParseDoubleC(const char* text, bool* isWhole) {
  if (!text) text = "";
  char* end = nullptr;
  const double value = strtod_l(text, &end, CLocale());
  if (isWhole) *isWhole = end != text && *end == '\0';
  return value;
}

int VFormatC(char* buffer, size_t size, const char* format, va_list args) {
  const locale_t previous = uselocale(CLocale());
  const int length = std::vsnprintf(buffer, size, format ? format : "", args);
  uselocale(previous);
  if (length < 0 && size > 0) buffer[0] = '\0';
  return length;
}

int FormatC(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = VFormatC(buffer, size, format, args);
  va_end(args);
  return length;
}

}  // namespace core
