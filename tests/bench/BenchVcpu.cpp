// Instructions per second of the virtual CPU: a tight register loop, a loop over
// global data, and a loop of calls with a frame. Each run executes a fixed count of
// instructions; the counters report them per second.
#include <benchmark/benchmark.h>

#include "tests/DadU/Src/VcpuHarness.h"

namespace {

constexpr int kIterations = 1000000;

void RunProgram(benchmark::State& state, const char* source, int instructionsPerIteration) {
  vcpuasm::ImageParts parts = vcpuasm::Machine::Parts(source);
  vcpuasm::Machine machine(parts);
  for (auto _ : state) {
    machine.reg[0] = 0;
    machine.reg[1] = kIterations;
    if (machine.Run() != kVcpuReturned) {
      state.SkipWithError("the program failed");
      return;
    }
    benchmark::DoNotOptimize(machine.reg[0]);
  }
  state.counters["instructions/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kIterations * instructionsPerIteration,
      benchmark::Counter::kIsRate);
}

// ADD, SUB, JTRUE on registers and immediates.
void TightLoop(benchmark::State& state) {
  RunProgram(state, "loop: ADD r0, r1; SUB r1, 1; JTRUE r1, loop; RET", 3);
}
BENCHMARK(TightLoop)->Unit(benchmark::kMillisecond);

// The same loop with a global as the accumulator: every add is a checked load and store.
void DataLoop(benchmark::State& state) {
  RunProgram(state,
             "MOV [data+0], 0; loop: ADD [data+0], r1; SUB r1, 1; JTRUE r1, loop;"
             "MOV r0, [data+0]; RET",
             3);
}
BENCHMARK(DataLoop)->Unit(benchmark::kMillisecond);

// A call per iteration: PUSH, CALL, ENTER, MOV, LEAVE, RET, ADD, SUB, JTRUE.
void CallLoop(benchmark::State& state) {
  RunProgram(state,
             "loop: PUSH r1; CALL f; ADD r245, 4; SUB r1, 1; JTRUE r1, loop; RET;"
             "f: ENTER; MOV r0, [frame+8]; LEAVE; RET",
             9);
}
BENCHMARK(CallLoop)->Unit(benchmark::kMillisecond);

}  // namespace
