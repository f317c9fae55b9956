// The console line parser as config.cfg and the console feed it: the input is a whole
// config file, split into lines as a loaded one is and run on a fresh console; then the
// bindings are walked as the writer of config.cfg walks them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/Console.h"
#include "core/KeyBindings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  core::ClearKeyBindings();
  core::Console console("/korvel/game");
  console.ExecuteConfigText(std::string_view(reinterpret_cast<const char*>(data), size),
                            "fuzz.cfg");
  core::ForEachKeyBinding([](const char*, const char*) {});
  return 0;
}
