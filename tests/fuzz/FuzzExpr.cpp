// Feeds arbitrary texts to the declaration reader and the expression compiler as
// statements would: each statement is a declaration list (placed as globals) or an
// expression ended by ";". The image is written and its init code run on the virtual
// CPU. A compile error or a runtime error is a normal outcome; a crash, a leak, undefined
// behaviour or a hang is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "DadU/Src/Compiler.h"
#include "DadU/Src/Error.h"
#include "DadU/Src/Expr.h"
#include "DadU/Src/Instance.h"
#include "DadU/Src/Lexer.h"
#include "DadU/Src/Memory.h"
#include "DadU/Src/Preproc.h"
#include "DadU/Src/ScriptSpace.h"
#include "DadU/Src/Vars.h"
#include "tests/DadU/Src/ScriptGlobals.h"

namespace {

// A few globals every input may use, so short inputs reach the operators.
constexpr const char* kGlobals = "int x, y, t[4]; double d; float f; fixed q; char *cp; int *p;\n";

scScript* Compile(const std::string& text) {
  sciBeginCompile(scppLinesFromText(text.c_str()));
  while (sciTryNext()) {
    sciBack();
    if (scriptglobals::ReadDeclaration()) continue;
    sciNext();
    std::memset(scvalRegisters, 0, sizeof scvalRegisters);
    scValue value{};
    if (!sciReadExpression(&value, 0)) sciNext();  // nothing known starts here: skip it
  }
  return sciFinishCompile();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = kGlobals + std::string(reinterpret_cast<const char*>(data), size);
  scMem_Forget();
  scError_Clear();
  scScript* image = nullptr;
  try {
    image = Compile(text);
  } catch (const scCompileTrap&) {
    scMem_FreeAll();
  }
  scInComment = 0;
  scCompilePhase = scPHASE_IDLE;
  scCurrentLexer = nullptr;
  if (!image) return 0;
  if (scInstance* instance = scInstance_Alloc(image)) {
    scRun_At(instance, image->initEntry, 0, nullptr);
    scInstance_Release(instance);
  }
  scSpace_Free(scSpace_AddressOf(image));
  return 0;
}
