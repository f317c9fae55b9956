/*
 * Fills one table and checks that Add returns the entry's index, counting repeated keys too, and
 * that Lookup compares keys exactly, takes the first match and falls back to the key itself.
 */
#include "core/StringTable.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTableTest, LookupTakesTheFirstExactKeyOrGivesTheKeyBack) {
  core::StringTable table;
  // Bytes above 0x7F must come back unchanged.
  EXPECT_EQ(table.Add({"door_locked", "\xC7\xE0\xEF\xE5\xF0\xF2\xEE"}), 0);
  EXPECT_EQ(table.Add({"door_locked", "from a later level"}), 1);
  EXPECT_EQ(table.Add({"exit", "Exit"}), 2);
  struct Case {
    const char* key;
    const char* text;
    const char* reason;
  } cases[] = {
      {"door_locked", "\xC7\xE0\xEF\xE5\xF0\xF2\xEE", "two entries of one key: the first wins"},
      {"exit", "Exit", "a later key is found"},
      {"EXIT", "EXIT", "keys compare case-sensitively; a miss gives the key back"},
      {"", "", "the empty key is not in the table"},
  };
  for (const Case& c : cases) EXPECT_EQ(table.Lookup(c.key), c.text) << c.reason;
}

}  // namespace
