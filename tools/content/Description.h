// The text descriptions the content generators read. One entry per line:
//   kind key=value key=value ...      # a comment runs to the end of the line
// A comment's "#" starts the line or follows a blank; a "#" inside a value belongs to it.
// Values hold no blanks; vectors are comma-separated ("size=64,64,32"). Lines that start
// with a blank belong to the entry above them as its body, kept verbatim (the level
// generator copies such lines of XML into the level). Numbers are read in the C locale.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace content {

struct Entry {
  std::string kind;
  std::map<std::string, std::string> values;
  std::vector<std::string> body;  // the indented lines after the entry, without the newline
  std::vector<int> bodyLines;     // the line number of each body line
  int line = 0;                   // where the entry starts, for messages
  std::filesystem::path file;     // the description it came from

  bool Has(const std::string& key) const { return values.count(key) != 0; }
  // The accessors return the fallback when the key is missing. A value that is there but
  // is not a number (or has the wrong count of parts) is reported once on stderr and
  // makes the entry `isBroken`, so the generator can fail instead of writing bad data.
  std::string Text(const std::string& key, const std::string& fallback = "") const;
  float Float(const std::string& key, float fallback) const;
  int Int(const std::string& key, int fallback) const;
  std::array<float, 3> Vec3(const std::string& key, std::array<float, 3> fallback) const;
  std::vector<float> Floats(const std::string& key) const;
  std::vector<std::string> List(const std::string& key) const;  // comma-separated texts
  // A file named by the value, relative to the description's folder; empty when missing.
  std::filesystem::path Path(const std::string& key) const;

  mutable bool isBroken = false;
};

// One line "kind key=value ..." into entry (a line of only a comment gives an empty
// kind); false, with a line on stderr, when a word is not key=value.
[[nodiscard]] bool ParseEntryLine(std::string line, int lineNumber, Entry& entry);
// The body lines of an entry read as entries themselves (a clip's tracks, a figure's
// bones); false when one cannot be split.
[[nodiscard]] bool ParseBody(const Entry& entry, std::vector<Entry>& lines);

// Reads a whole description; false (with a line on stderr) when the file cannot be read
// or a line cannot be split.
[[nodiscard]] bool ReadDescription(const std::filesystem::path& path, std::vector<Entry>& entries);

}  // namespace content
