/*
 * Formats a message once, cut to a fixed buffer, for console and log alike.
 */
#include "render/RenderLog.h"

#include <cstdarg>
#include <cstdio>

#include "core/Console.h"
#include "core/Log.h"

namespace render {

void PrintRenderLine(const char* format, ...) {
  char text[core::kConsolePrintfSize];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // Passed through "%s", a percent sign in text stays literal.
  if (core::Console* console = core::Console::Current()) console->Printf("%s", text);
  WriteLog(text);
}

}  // namespace render
