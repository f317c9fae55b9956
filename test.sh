#!/usr/bin/env bash
# Builds and runs every test: the unit tests, the end-to-end tests of the real program
# under Xvfb, the sanitizer builds and a short run of every fuzz target.
# The main build makes everything; each other build makes only the programs its tests
# run (targets unit_tests, tsan_tests, fuzz_targets). KORVEL_QUICK=1 runs only the main
# build's tests.
set -euo pipefail
cd "$(dirname "$0")"
./tools/deps.sh
jobs=$(nproc)

configure() {  # configure DIR [cmake args...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

echo "== main build"
configure build
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs" -LE 'fuzz')

if [ "${KORVEL_QUICK:-0}" = 1 ]; then exit 0; fi

echo "== address and undefined-behaviour sanitizers (script machine in its switch form)"
configure build-asan -DKORVEL_SANITIZE=address,undefined -DKORVEL_VM_SWITCH=ON
cmake --build build-asan --target unit_tests -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" -L unit)

echo "== thread sanitizer"
configure build-tsan -DKORVEL_SANITIZE=thread
cmake --build build-tsan --target tsan_tests -j"$jobs"
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j"$jobs" -L tsan --no-tests=ignore)

echo "== fuzz targets"
configure build-fuzz -DKORVEL_FUZZ=ON -DBUILD_TESTING=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz --target fuzz_targets -j"$jobs"
(cd build-fuzz && ctest --output-on-failure -j"$jobs" -L fuzz --no-tests=ignore)
