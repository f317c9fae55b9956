/*
 * Appends entries to a vector and scans it from the front, so among duplicate keys the earliest
 * wins.
 */
#include "core/StringTable.h"

namespace core {

int StringTable::Add(StringTableEntry entry) {
  entries.push_back(std::move(entry));
  return Count() - 1;
}

std::string StringTable::Lookup(std::string_view key) const {
  for (const StringTableEntry& entry : entries) {
    if (entry.key == key) return entry.value;
  }
  return std::string(key);
}

}  // namespace core
