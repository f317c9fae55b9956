// The shared main loop of the content generators (see Generator.h).
#include "tools/content/Generator.h"

#include <cstdio>

#include "tools/content/ContentFile.h"

namespace content {

// Turns each entry of a description into one file, going on after a failure so that one run can
// report several bad entries.
int RunGenerator(int argc, char** argv, const char* toolName, const EntryMaker& makeEntry) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DESCRIPTION FOLDER\n", toolName);
    return 1;
  }
  std::vector<Entry> entries;
  if (!ReadDescription(argv[1], entries)) return 1;
  int status = 0;
  for (const Entry& entry : entries) {
    std::filesystem::path path;
    std::vector<uint8_t> bytes;
    // The flag is tested after makeEntry because reading the values is what sets it; either
    // failure skips the write.
    if (!makeEntry(entry, path, bytes) || entry.isBroken || !WriteIfChanged(std::filesystem::path(argv[2]) / path, bytes)) {
      std::fprintf(stderr, "%s: %s, line %d: not written\n", toolName, argv[1], entry.line);
      status = 1;
    }
  }
  return status;
}

}  // namespace content
