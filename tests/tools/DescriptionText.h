// Descriptions for the generator tests, written as text in the test itself.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileText.h"
#include "TestFolder.h"
#include "tools/content/Description.h"

namespace test {

// The entries of a description text; an empty list (and a test failure) when the text
// cannot be read. `isReadable` false expects the reader to refuse it.
inline std::vector<content::Entry> EntriesOf(const std::string& text, bool isReadable = true) {
  TestFolder folder("korvel-description");
  WriteText(folder.path / "d.txt", text);
  std::vector<content::Entry> entries;
  EXPECT_EQ(content::ReadDescription(folder.path / "d.txt", entries), isReadable) << text;
  return entries;
}

}  // namespace test
