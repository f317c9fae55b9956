/*
 * Resolves GL function names through a caller's loader into the shared table, keeping that loader
 * for extension lookups.
 */
#include "render/GlTable.h"

namespace render {

GlTable gl;
GluTable glu;

namespace {

// Viewport, for example, becomes the name "glViewport" paired with a function that casts and
// stores its address.
constexpr GlEntry kCoreEntries[] = {KORVEL_GL_ENTRY_POINTS(KORVEL_GL_ENTRY)};

GlLoader currentLoader = nullptr;

}  // namespace

bool LoadGlEntries(GlLoader loader, std::span<const GlEntry> entries, GlTable& table,
                   std::string* missing) {
  for (const GlEntry& entry : entries) {
    void* const address = loader(entry.name);
    if (!address) {
      if (missing) *missing = entry.name;
      return false;
    }
    entry.store(table, address);
  }
  return true;
}

bool LoadGlTable(GlLoader loader, std::string* missing) {
  GlTable table;
  if (!LoadGlEntries(loader, kCoreEntries, table, missing)) return false;
  // Replacing the whole table also nulls extension entries from an earlier load; those groups must
  // be fetched again.
  gl = table;
  currentLoader = loader;
  return true;
}

GlLoader CurrentGlLoader() { return currentLoader; }

void ClearGlTable() {
  gl = GlTable();
  currentLoader = nullptr;
}

}  // namespace render
