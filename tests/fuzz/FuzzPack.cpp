// Opens arbitrary bytes as an .ezd pack archive and loads every entry it lists.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/PackArchive.h"

// Each input overwrites one temporary file named by process id, so fuzzing processes running side
// by side keep separate archives.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/korvel-fuzz-pack-" + std::to_string(getpid()) + ".ezd";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  const core::PackArchive archive(path);
  std::vector<uint8_t> entry;
  for (int i = 0; i < archive.EntryCount() && i < 64; ++i) {
    int index = -1;
    // The lookup may leave index at -1 or find another entry; only an index past the end traps.
    archive.FindPackEntry(archive.EntryDirectory(i) + archive.EntryFileName(i), index);
    if (index >= archive.EntryCount()) __builtin_trap();
    // A failed load is accepted, but a successful one must yield exactly the listed size.
    if (archive.LoadPackEntry(i, entry) && entry.size() != archive.EntrySize(i)) __builtin_trap();
  }
  return 0;
}
