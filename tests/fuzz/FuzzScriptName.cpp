// Arbitrary scriptnames through the factory's grammar: whatever the text, a choice within
// its bounds and no fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/ControllerFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string name(reinterpret_cast<const char*>(data), size);
  name = name.c_str();  // a scriptname ends at its first zero
  const game::ControllerChoice choice = game::ChooseController(name.c_str());
  if (choice.areaCount < 0 || choice.areaCount > game::kMaxActivatorAreas) __builtin_trap();
  if (choice.templateName.size() > static_cast<size_t>(game::kMaxTemplateNameLength)) __builtin_trap();
  if (choice.type == game::ControllerType::Count) __builtin_trap();
  return 0;
}
