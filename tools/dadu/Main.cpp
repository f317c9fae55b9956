// dadu FILE FUNCTION: compiles a DadU script file, makes an instance of it and calls
// its exported FUNCTION without arguments, printing the int result as the last line.
//
// FILE's folder becomes the game folder, so the script and its quoted includes are
// found through the search list as the engine finds them. A compile error prints the
// error message and "> " with the offending line, as the engine logs them; a creation
// or runtime error prints its message. Exit codes: 0 done, 1 usage, 2 compile error,
// 3 creation error, 4 runtime error.
//
// A few host variables are registered for the corpus: host_int (1234), host_double
// (0.75), host_table (int[4] 10, 20, 30, 40), and the function host_function, so a
// script can see what binding an import of the wrong kind does.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "DadU/Src/Error.h"
#include "DadU/Src/Host.h"
#include "DadU/Src/ScriptSpace.h"
#include "core/Cp1251.h"
#include "core/ResourceList.h"

namespace {

void PrintText(const char* text) {
  std::string line = core::Cp1251ToUtf8(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::printf("%s\n", line.c_str());
}

template <typename T>
uint32_t PlaceHostVariable(const char* name, const T& value) {
  const uint32_t address = scSpace_Alloc(sizeof(T));
  if (address == 0) return 0;
  std::memcpy(scSpace_Host(address), &value, sizeof(T));
  scRegister_Symbol(name, address, scSymbolKind::Variable);
  return address;
}

bool RegisterTestHost() {
  struct Table {
    int32_t items[4];
  };
  const bool isPlaced = PlaceHostVariable("host_int", int32_t{1234}) != 0 &&
                        PlaceHostVariable("host_double", 0.75) != 0 &&
                        PlaceHostVariable("host_table", Table{{10, 20, 30, 40}}) != 0;
  scRegister_Symbol("host_function", 1, scSymbolKind::Function);
  return isPlaced;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dadu FILE FUNCTION\n");
    return 1;
  }
  if (!scSpace_Init()) {
    std::fprintf(stderr, "dadu: the script space cannot be reserved\n");
    return 1;
  }
  scInit();
  if (!RegisterTestHost()) {
    std::fprintf(stderr, "dadu: no room for the host variables\n");
    return 1;
  }
  const std::filesystem::path file = std::filesystem::absolute(argv[1]);
  core::GetResourceList().SetGameFolder(file.parent_path().string());
  core::AddPath(".");

  scScript* image = scCompile_File(file.filename().string().c_str());
  if (!image) {
    PrintText(scError_Message);
    if (scError_Number != kErrorRuntime) PrintText((std::string("> ") + scError_Line).c_str());
    return 2;
  }
  scInstance* instance = scCreate_Instance(image, "");
  if (!instance) {
    PrintText(scError_Message);
    scFree_Script(image);
    return 3;
  }
  scError_Clear();
  const int32_t result = scCall_Instance(instance, scGet_Symbol(instance, argv[2]), scArgBlock());
  const bool isFailed = scError_Number != 0;
  if (isFailed) PrintText(scError_Message);
  scFree_Instance(instance);
  scFree_Script(image);
  if (isFailed) return 4;
  std::printf("%d\n", result);
  return 0;
}
