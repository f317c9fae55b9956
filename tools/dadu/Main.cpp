// dadu [--steps N] FILE FUNCTION: compiles a DadU script file, makes an instance of it
// and calls its exported FUNCTION without arguments, printing the int result as the last
// line.
//
// The call runs under the game's step budget for one call into a script, or N steps
// (0: no bound): a script that never ends stops with the budget's runtime error.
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
//
// The header "dadutest" declares host functions of each signature kind: a text printed
// as a line of output, ints, a bool, float and double results, a vec3_t by value and
// returned (a struct through the hidden pointer), a 4-byte struct result, the variadic
// sprintf and WriteLogParams (its lines go to stderr: the tool opens no log), and an
// engine object bound by address, `counter`, whose members count up.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "DadU/Src/Error.h"
#include "DadU/Src/Format.h"
#include "DadU/Src/Host.h"
#include "DadU/Src/Native.h"
#include "DadU/Src/ScriptSpace.h"
#include "DadU/Src/Vcpu.h"
#include "core/Cp1251.h"
#include "core/ResourceList.h"
#include "game/ScriptController.h"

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

void HostPrint(scText text) { PrintText(text.text ? text.text : "(null)"); }
int32_t HostAdd(int32_t a, int32_t b) { return a + b; }
uint32_t HostHalf(uint32_t value) { return value / 2; }
bool HostIsPositive(int32_t value) { return value > 0; }
float HostScale(float value, double factor) { return static_cast<float>(value * factor); }
double HostAverage(double a, double b) { return (a + b) / 2; }
float HostLength2(vec3_t v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
vec3_t HostCross(vec3_t a, vec3_t b) {
  return vec3_t{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
struct HostPair {
  int16_t low;
  int16_t high;
};
HostPair HostSplit(int32_t value) {
  return HostPair{static_cast<int16_t>(value & 0xFFFF), static_cast<int16_t>(value >> 16)};
}

// The object behind `counter`: reached through its handle, as scene objects are.
struct Counter {
  int32_t value;
};
constexpr uint8_t kCounterKind = 201;
Counter counter{0};
int32_t CounterNext(scObject<Counter, kCounterKind> object) { return object.object ? ++object.object->value : -1; }
int32_t CounterAdd(scObject<Counter, kCounterKind> object, int32_t step) {
  return object.object ? object.object->value += step : -1;
}

constexpr char kTestHeader[] =
    "import void print(char *text);\n"
    "import int add(int a, int b);\n"
    "import unsigned half(unsigned value);\n"
    "import bool isPositive(int value);\n"
    "import float scale(float value, double factor);\n"
    "import double average(double a, double b);\n"
    "struct vec3_t { float x, y, z; };\n"
    "import float length2(vec3_t v);\n"
    "import vec3_t cross(vec3_t a, vec3_t b);\n"
    "struct pair { short low, high; };\n"
    "import pair split(int value);\n"
    "import int sprintf(char *buffer, char *format, ...);\n"
    "import void WriteLogParams(char *format, ...);\n"
    "struct COUNTER { int unused; import int Next(); c_import int Add(int step); };\n"
    "import COUNTER counter;\n";

void RegisterTestFunctions() {
  scRegister_Function<HostPrint>("print");
  scRegister_Function<HostAdd>("add");
  scRegister_Function<HostHalf>("half");
  scRegister_Function<HostIsPositive>("isPositive");
  scRegister_Function<HostScale>("scale");
  scRegister_Function<HostAverage>("average");
  scRegister_Function<HostLength2>("length2");
  scRegister_Function<HostCross>("cross");
  scRegister_Function<HostSplit>("split");
  scRegister_Function<scScript_Sprintf>("sprintf");
  scRegister_Function<scScript_WriteLogParams>("WriteLogParams");
  scRegister_Function<CounterNext>("COUNTER.Next");
  scRegister_Function<CounterAdd>("COUNTER.Add");
  scRegister_Header("dadutest", kTestHeader);
}

bool RegisterTestHost() {
  RegisterTestFunctions();
  struct Table {
    int32_t items[4];
  };
  const bool isPlaced = PlaceHostVariable("host_int", int32_t{1234}) != 0 &&
                        PlaceHostVariable("host_double", 0.75) != 0 &&
                        PlaceHostVariable("host_table", Table{{10, 20, 30, 40}}) != 0;
  scRegister_Symbol("host_function", 1, scSymbolKind::Function);
  const uint32_t counterHandle = scGet_HandleTable().Add(&counter, kCounterKind);
  return isPlaced && scRegister_ObjectVariable("counter", counterHandle, sizeof(Counter)) != 0;
}

// "--steps N" before the file: the budget of steps, a whole number of 0 or more.
bool ReadStepsOption(int& argc, char**& argv) {
  if (argc < 2 || std::strcmp(argv[1], "--steps") != 0) return true;
  if (argc < 3) return false;
  char* end = nullptr;
  errno = 0;
  const long long steps = std::strtoll(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0' || errno != 0 || steps < 0) return false;
  scVcpu_StepBudget = steps;
  argc -= 2;
  argv += 2;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  scVcpu_StepBudget = game::kEventCallStepBudget;
  if (!ReadStepsOption(argc, argv) || argc != 3) {
    std::fprintf(stderr, "usage: dadu [--steps N] FILE FUNCTION\n");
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
