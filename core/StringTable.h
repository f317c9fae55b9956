// The localized string table of the scene: keys and texts (Windows-1251) from the
// string_table elements of scene files; text windows look their texts up here. Entries
// keep the order they were added in and are never removed while the scene lives, so a
// key keeps the text of the level that brought it first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

struct StringTableEntry {
  std::string key;
  std::string value;
};

class StringTable {
 public:
  // Appends a copy at the end; keys need not be unique. Returns the entry's index.
  int Add(StringTableEntry entry);

  // The text of the first entry whose key equals key byte for byte; the key itself when
  // there is none. A linear scan: look texts up when a window is made, not per frame.
  std::string Lookup(std::string_view key) const;

  int Count() const { return static_cast<int>(entries.size()); }

 private:
  std::vector<StringTableEntry> entries;
};

}  // namespace core
