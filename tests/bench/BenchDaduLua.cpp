// DadU against Lua 5.4: the same small programs written twice (tests/bench/dadu-lua,
// NAME.scv and NAME.lua), each run through its own machine. One benchmark per program;
// every iteration calls the DadU function `run` and the Lua function `run` once each,
// timing each call apart in the thread's CPU time and checking both results, so other
// work on the machine counts on neither side. Compiling, loading and instance creation stay outside the timing.
//
// Counters: dadu_ms and lua_ms per call, and dadu/lua, the ratio of the two totals.
// How to run and read it: tests/bench/README.md.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <lua.hpp>

#include "DadU/Src/Error.h"
#include "DadU/Src/Host.h"
#include "DadU/Src/Native.h"
#include "DadU/Src/ScriptSpace.h"

namespace {

// The native function both sides call in CallNative: the script's binding and
// Lua's C function compute the same thing.
int32_t Mix(int32_t total, int32_t value) { return (total + value * 3) & 0xFFFFF; }

constexpr char kBenchHeader[] = "import int mix(int total, int value);\n";

int LuaMix(lua_State* lua) {
  const auto total = static_cast<int32_t>(luaL_checkinteger(lua, 1));
  const auto value = static_cast<int32_t>(luaL_checkinteger(lua, 2));
  lua_pushinteger(lua, Mix(total, value));
  return 1;
}

std::string ReadProgram(const std::string& name) {
  std::ifstream file(std::string(KORVEL_DADU_LUA_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The DadU side: the script compiled and instantiated once, `run` called per iteration.
class DaduProgram {
 public:
  explicit DaduProgram(const std::string& name) {
    if (!scSpace_Init()) {
      error = "the script space cannot be reserved";
      return;
    }
    scInit();
    scRegister_Function<Mix>("mix");
    scRegister_Header("bench", kBenchHeader);
    const std::string text = ReadProgram(name + ".scv");
    image = text.empty() ? nullptr : scCompile_Text(text.c_str());
    if (!image) {
      error = text.empty() ? name + ".scv cannot be read" : std::string(scError_Message);
      return;
    }
    instance = scCreate_Instance(image, "");
    handle = instance ? scGet_Symbol(instance, "run") : -1;
    if (handle < 0) error = name + ".scv: no instance or no `run'";
  }
  ~DaduProgram() {
    scFree_Instance(instance);
    if (image) scFree_Script(image);
  }
  // The result of run(); false with the error text after a runtime error.
  bool Run(int64_t* result) {
    scError_Clear();
    *result = scCall_Instance(instance, handle, scArgBlock());
    if (scError_Number != 0) error = scError_Message;
    return scError_Number == 0;
  }

  std::string error;

 private:
  scScript* image = nullptr;
  scInstance* instance = nullptr;
  int32_t handle = -1;
};

// The Lua side: the file run once to define `run` (and any table it builds).
class LuaProgram {
 public:
  explicit LuaProgram(const std::string& name) : lua(luaL_newstate()) {
    luaL_openlibs(lua);
    lua_register(lua, "mix", LuaMix);
    const std::string path = std::string(KORVEL_DADU_LUA_DIR) + "/" + name + ".lua";
    if (luaL_dofile(lua, path.c_str()) != LUA_OK) error = lua_tostring(lua, -1);
  }
  ~LuaProgram() { lua_close(lua); }
  bool Run(int64_t* result) {
    lua_getglobal(lua, "run");
    if (lua_pcall(lua, 0, 1, 0) != LUA_OK) {
      error = lua_tostring(lua, -1);
      lua_pop(lua, 1);
      return false;
    }
    int isInteger = 0;
    *result = lua_tointegerx(lua, -1, &isInteger);
    lua_pop(lua, 1);
    if (!isInteger) error = "run() gave no integer";
    return isInteger != 0;
  }

  std::string error;

 private:
  lua_State* lua;
};

// The thread's CPU time in seconds: other work on a shared machine does not count.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <typename Program>
bool TimeRun(Program& program, int64_t expected, double* seconds, benchmark::State& state) {
  int64_t result = 0;
  const double start = ThreadSeconds();
  const bool isRun = program.Run(&result);
  *seconds += ThreadSeconds() - start;
  if (!isRun) {
    state.SkipWithError(program.error.c_str());
    return false;
  }
  if (result != expected) {
    state.SkipWithError(("wrong result " + std::to_string(result)).c_str());
    return false;
  }
  return true;
}

void DaduAgainstLua(benchmark::State& state, const char* name, int64_t expected) {
  DaduProgram dadu(name);
  LuaProgram lua(name);
  if (!dadu.error.empty() || !lua.error.empty()) {
    state.SkipWithError((dadu.error + lua.error).c_str());
    return;
  }
  double daduSeconds = 0, luaSeconds = 0;
  for (auto _ : state) {
    if (!TimeRun(dadu, expected, &daduSeconds, state)) return;
    if (!TimeRun(lua, expected, &luaSeconds, state)) return;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["dadu_ms"] = daduSeconds * 1e3 / runs;
  state.counters["lua_ms"] = luaSeconds * 1e3 / runs;
  state.counters["dadu/lua"] = daduSeconds / luaSeconds;
}

// Each program's result, the same on both sides.
BENCHMARK_CAPTURE(DaduAgainstLua, IntLoop, "IntLoop", 379639584)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DaduAgainstLua, FloatLoop, "FloatLoop", 3999)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DaduAgainstLua, Fib, "Fib", 196418)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DaduAgainstLua, ArrayStruct, "ArrayStruct", -80200000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DaduAgainstLua, StringBuild, "StringBuild", 58000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DaduAgainstLua, CallNative, "CallNative", 46240)->Unit(benchmark::kMillisecond);

}  // namespace
