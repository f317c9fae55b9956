// Feeds arbitrary script texts through the preprocessor and then the lexer as the
// compiler reads it. A compile error is a normal outcome; a crash, a leak or a hang is
// a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DadU/Src/Error.h"
#include "DadU/Src/Lexer.h"
#include "DadU/Src/Memory.h"
#include "DadU/Src/Preproc.h"

namespace {

// Lets quoted includes reach a file, so the include paths are fuzzed too.
bool ReadFuzzFile(const char* name, std::string* bytes) {
  if (std::string(name) != "inc.h") return false;
  *bytes = "#define INC(a) a*2\nint inc;\n";
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One registered header, made outside the compile-time memory so that nothing of it
  // is left to the tracker between runs.
  static char header[] = "#ifndef HDR\n#define HDR 1\nint h;\n#endif\n";
  static char headerName[] = "Instances";
  static scSymbolEntry headerEntry{};
  static scDictionary headers{};
  if (!scHeaderDict) {
    headerEntry.name = headerName;
    headerEntry.data = header;
    headers.head = &headerEntry;
    scHeaderDict = &headers;
    scppSetFileReader(ReadFuzzFile);
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  scMem_Forget();
  scError_Clear();
  try {
    scCompilePhase = scPHASE_PREPROCESS;
    scLexer* lexer = scppRun(scppLinesFromText(text.c_str()));
    scCompilePhase = scPHASE_COMPILE;
    lexer->line = 0;
    lexer->column = 0;
    lexer->lineBreaks = -1;
    scCurrentLexer = lexer;
    while (sclexNext(lexer)) {
    }
  } catch (const scCompileTrap&) {
  }
  scInComment = 0;
  scCompilePhase = scPHASE_IDLE;
  scCurrentLexer = nullptr;
  scMem_FreeAll();
  return 0;
}
