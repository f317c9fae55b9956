// The main of every benchmark program: Google Benchmark's own, except that a benchmark
// that stopped with an error (its fixture did not start, its result was wrong) makes
// the program say which and exit with 1, so a broken benchmark fails its test.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The console reporter that also keeps the name and message of every failed run.
class FailureKeeper : public benchmark::ConsoleReporter {
 public:
  FailureKeeper() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      if (run.error_occurred) failures.push_back(run.benchmark_name() + ": " + run.error_message);
    }
    ConsoleReporter::ReportRuns(reports);
  }

  std::vector<std::string> failures;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FailureKeeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const std::string& failure : reporter.failures) std::fprintf(stderr, "benchmark failed: %s\n", failure.c_str());
  return reporter.failures.empty() ? 0 : 1;
}
