// DadU against Lua 5.4: the same small programs written twice (tests/bench/dadu-lua,
// NAME.scv and NAME.lua), each run through its own machine. One benchmark per program;
// every iteration calls the DadU function `run` and the Lua function `run` once each,
// in turns (DadU first in even iterations, Lua first in odd ones), timing each call apart
// in the thread's CPU time and checking both results. Compiling, loading and instance
// creation stay outside the timing.
//
// The program pins itself to one core, the quietest it may run on (or the one
// KORVEL_BENCH_CPU names), says which, and warns when other work took more than a
// twentieth of that core while a program ran: a shared core slows the two sides
// unevenly, so such figures are not to be compared.
//
// Counters: dadu_ms and lua_ms per call, dadu/lua, the ratio of the two totals, and
// core_busy, the share of the core that other work took. How to run and read it:
// tests/bench/README.md.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// Busy and total jiffies of each CPU from /proc/stat (index = CPU number).
struct CpuTimes {
  std::vector<int64_t> busy, total;
};

CpuTimes ReadCpuTimes() {
  CpuTimes times;
  std::ifstream stat("/proc/stat");
  std::string line;
  while (std::getline(stat, line)) {
    if (line.rfind("cpu", 0) != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
    std::istringstream fields(line.substr(3));
    int cpu = 0;
    int64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    fields >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
    if (cpu < 0 || cpu >= 4096) continue;
    if (times.busy.size() <= size_t(cpu)) times.busy.resize(size_t(cpu) + 1), times.total.resize(size_t(cpu) + 1);
    times.busy[size_t(cpu)] = user + nice + system + irq + softirq + steal;
    times.total[size_t(cpu)] = times.busy[size_t(cpu)] + idle + iowait;
  }
  return times;
}

// The busy share of cpu between two readings, 0 when it cannot be told.
double BusyShare(const CpuTimes& before, const CpuTimes& after, int cpu) {
  const auto index = size_t(cpu);
  if (index >= before.total.size() || index >= after.total.size()) return 0;
  const int64_t total = after.total[index] - before.total[index];
  return total > 0 ? double(after.busy[index] - before.busy[index]) / double(total) : 0;
}

// The core the benchmarks run on: KORVEL_BENCH_CPU, else the allowed core that was the
// least busy over a fifth of a second; the thread is pinned to it.
int PinnedCpu() {
  static const int cpu = [] {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
    int chosen = -1;
    if (const char* named = std::getenv("KORVEL_BENCH_CPU")) {
      chosen = std::atoi(named);
      if (chosen < 0 || chosen >= CPU_SETSIZE || !CPU_ISSET(chosen, &allowed)) {
        std::fprintf(stderr, "KORVEL_BENCH_CPU=%s is not a core this program may run on\n", named);
        std::exit(1);
      }
    } else {
      const CpuTimes before = ReadCpuTimes();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const CpuTimes after = ReadCpuTimes();
      double quietest = 2;
      for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (!CPU_ISSET(c, &allowed)) continue;
        const double busy = BusyShare(before, after, c);
        if (busy < quietest) quietest = busy, chosen = c;
      }
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(chosen, &one);
    if (chosen < 0 || sched_setaffinity(0, sizeof one, &one) != 0) {
      std::fprintf(stderr, "warning: not pinned to a core; the figures are not comparable\n");
      return -1;
    }
    std::fprintf(stderr, "pinned to CPU %d\n", chosen);
    return chosen;
  }();
  return cpu;
}

// Each program's ratio, printed together when the program ends.
std::map<std::string, std::vector<double>>& Ratios() {
  static std::map<std::string, std::vector<double>> ratios;
  return ratios;
}

void PrintRatios() {
  if (Ratios().empty()) return;
  std::fprintf(stderr, "DadU / Lua on CPU %d:", PinnedCpu());
  for (const auto& [name, ratios] : Ratios()) {
    std::fprintf(stderr, " %s", name.c_str());
    for (const double ratio : ratios) std::fprintf(stderr, " %.2f", ratio);
    std::fprintf(stderr, ";");
  }
  std::fprintf(stderr, "\n");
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
  // The table is made before the printer is registered, so it outlives the printing.
  static const bool isRatioPrinted = (Ratios(), std::atexit(PrintRatios) == 0);
  (void)isRatioPrinted;
  const int cpu = PinnedCpu();
  double daduSeconds = 0, luaSeconds = 0;
  bool isDaduFirst = true;
  const CpuTimes before = ReadCpuTimes();
  const double start = ThreadSeconds();
  for (auto _ : state) {
    if (isDaduFirst && !TimeRun(dadu, expected, &daduSeconds, state)) return;
    if (!TimeRun(lua, expected, &luaSeconds, state)) return;
    if (!isDaduFirst && !TimeRun(dadu, expected, &daduSeconds, state)) return;
    isDaduFirst = !isDaduFirst;
  }
  // Other work on the core: its busy share less what this thread took of it.
  const CpuTimes after = ReadCpuTimes();
  const double jiffies = double(sysconf(_SC_CLK_TCK));
  const int64_t total = cpu >= 0 && size_t(cpu) < after.total.size()
                            ? after.total[size_t(cpu)] - before.total[size_t(cpu)] : 0;
  const double others = total > 0 ? BusyShare(before, after, cpu) - (ThreadSeconds() - start) * jiffies / double(total) : 0;
  if (others > 0.05) {
    std::fprintf(stderr, "warning: other work took %.0f %% of CPU %d during %s; its ratio is not to be trusted\n",
                 others * 100, cpu, name);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["dadu_ms"] = daduSeconds * 1e3 / runs;
  state.counters["lua_ms"] = luaSeconds * 1e3 / runs;
  state.counters["dadu/lua"] = daduSeconds / luaSeconds;
  state.counters["core_busy"] = others > 0 ? others : 0;
  Ratios()[name].push_back(daduSeconds / luaSeconds);
}

// Each program's result, the same on both sides.
BENCHMARK_CAPTURE(DaduAgainstLua, IntLoop, "IntLoop", 379639584)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DaduAgainstLua, FloatLoop, "FloatLoop", 3999)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DaduAgainstLua, Fib, "Fib", 196418)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DaduAgainstLua, ArrayStruct, "ArrayStruct", -80200000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DaduAgainstLua, StringBuild, "StringBuild", 58000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DaduAgainstLua, CallNative, "CallNative", 46240)->Unit(benchmark::kMillisecond);

}  // namespace
