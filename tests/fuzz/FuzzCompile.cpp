// Compiles arbitrary texts through the host entry, as the engine compiles level scripts:
// either an image comes back or a compile error. An image is instantiated (imports bound,
// the data-init table applied, init code run) and freed (exit code run); its functions
// are not called, since a script may loop for ever. A crash, a leak, undefined behaviour
// or a hang is a finding. Seeded with the DadU corpus.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DadU/Src/Error.h"
#include "DadU/Src/Host.h"
#include "DadU/Src/ScriptSpace.h"

namespace {

// The host variables of the dadu tool, so inputs seeded from the corpus bind.
void RegisterHostVariables() {
  static bool isDone = false;
  if (isDone) return;
  isDone = true;
  const uint32_t block = scSpace_Alloc(32);
  scRegister_Symbol("host_int", block, scSymbolKind::Variable);
  scRegister_Symbol("host_double", block + 8, scSymbolKind::Variable);
  scRegister_Symbol("host_table", block + 16, scSymbolKind::Variable);
  scRegister_Symbol("host_function", 1, scSymbolKind::Function);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  scInit();
  RegisterHostVariables();
  const std::string text(reinterpret_cast<const char*>(data), size);
  scScript* image = scCompile_Text(text.c_str());
  if (!image) return 0;
  scFree_Instance(scCreate_Instance(image, ""));
  scFree_Script(image);
  return 0;
}
