// Reading the line descriptions of the content generators.
#include "tools/content/Description.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/CLocale.h"

namespace content {

namespace {

// Turns text lines into entries and their values into numbers. ReadDescription splits each
// unindented line with ParseEntryLine and hangs indented ones on the last entry as raw text, which
// ParseBody later puts through the same splitter. Values stay text until an accessor asks for a
// number, so a malformed one shows only then, through isBroken; the flag speaks only for the
// values read so far.
bool ParseFloat(const std::string& text, float& value) {
  bool isWhole = false;
  value = static_cast<float>(core::ParseDoubleC(text.c_str(), &isWhole));
  return !text.empty() && isWhole;
}

// Empty text gives no parts, and a comma at the end adds none: "1,2," gives two. An empty part in
// the middle is kept, so "1,,2" gives three and fails as numbers.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, ',')) parts.push_back(part);
  return parts;
}

}  // namespace

std::string Entry::Text(const std::string& key, const std::string& fallback) const {
  const auto it = values.find(key);
  return it == values.end() ? fallback : it->second;
}

// A missing key gives an empty list and leaves the entry unbroken; one bad part drops the whole
// list, so callers never get half of it.
std::vector<float> Entry::Floats(const std::string& key) const {
  std::vector<float> numbers;
  const auto it = values.find(key);
  if (it == values.end()) return numbers;
  for (const std::string& part : SplitCommas(it->second)) {
    float value = 0.0f;
    if (!ParseFloat(part, value)) {
      std::fprintf(stderr, "line %d: %s=%s is not a list of numbers\n", line, key.c_str(), it->second.c_str());
      isBroken = true;
      return {};
    }
    numbers.push_back(value);
  }
  return numbers;
}

std::vector<std::string> Entry::List(const std::string& key) const {
  const auto it = values.find(key);
  return it == values.end() ? std::vector<std::string>{} : SplitCommas(it->second);
}

float Entry::Float(const std::string& key, float fallback) const {
  if (!Has(key)) return fallback;
  const std::vector<float> numbers = Floats(key);
  if (numbers.size() == 1) return numbers[0];
  std::fprintf(stderr, "line %d: %s needs one number\n", line, key.c_str());
  isBroken = true;
  return fallback;
}

// Float does the reading and the cast drops the fraction: 2.9 gives 2, -2.9 gives -2.
int Entry::Int(const std::string& key, int fallback) const {
  return static_cast<int>(Float(key, static_cast<float>(fallback)));
}

std::array<float, 3> Entry::Vec3(const std::string& key, std::array<float, 3> fallback) const {
  if (!Has(key)) return fallback;
  const std::vector<float> numbers = Floats(key);
  if (numbers.size() == 3) return {numbers[0], numbers[1], numbers[2]};
  std::fprintf(stderr, "line %d: %s needs three numbers\n", line, key.c_str());
  isBroken = true;
  return fallback;
}

// Takes the line by value because cutting the comment off changes it. A repeated key keeps its
// last value.
bool ParseEntryLine(std::string line, int lineNumber, Entry& entry) {
  entry = Entry();
  entry.line = lineNumber;
  // A comment's "#" starts the line or follows a blank: inside a value it is the value's
  // (a spawn point's scriptname "_respawn_crate_2#x_y_z_r").
  for (size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1)) {
    if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t') {
      line.erase(at);
      break;
    }
  }
  std::istringstream words(line);
  if (!(words >> entry.kind)) return true;
  for (std::string word; words >> word;) {
    // The first "=" splits the word: "a=b=c" is key "a" with value "b=c", and "a=" gives an empty
    // value that Has still counts as there.
    const size_t equals = word.find('=');
    if (equals == std::string::npos || equals == 0) {
      std::fprintf(stderr, "line %d: \"%s\" is not key=value\n", lineNumber, word.c_str());
      return false;
    }
    entry.values[word.substr(0, equals)] = word.substr(equals + 1);
  }
  return true;
}

bool ReadDescription(const std::filesystem::path& path, std::vector<Entry>& entries) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    // CRLF line ends can leave a carriage return here, which would otherwise stay in the verbatim
    // body lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      if (entries.empty()) {
        std::fprintf(stderr, "%s:%d: an indented line with no entry above it\n", path.c_str(), lineNumber);
        return false;
      }
      entries.back().body.push_back(line);
      entries.back().bodyLines.push_back(lineNumber);
      continue;
    }
    Entry entry;
    if (!ParseEntryLine(line, lineNumber, entry)) {
      std::fprintf(stderr, "%s:%d: not an entry\n", path.c_str(), lineNumber);
      return false;
    }
    // A blank or comment line at the margin adds no entry, so indented lines after it still join
    // the entry above.
    if (entry.kind.empty()) continue;
    entry.file = path;
    entries.push_back(std::move(entry));
  }
  return true;
}

std::filesystem::path Entry::Path(const std::string& key) const {
  const std::string value = Text(key);
  if (value.empty()) return {};
  return file.has_parent_path() ? file.parent_path() / value : std::filesystem::path(value);
}

// Each body line gets its own isBroken, so a bad number there does not mark the parent entry;
// callers test the lines themselves.
bool ParseBody(const Entry& entry, std::vector<Entry>& lines) {
  lines.clear();
  for (size_t i = 0; i < entry.body.size(); ++i) {
    Entry line;
    if (!ParseEntryLine(entry.body[i], i < entry.bodyLines.size() ? entry.bodyLines[i] : entry.line, line)) return false;
    if (line.kind.empty()) continue;
    line.file = entry.file;
    lines.push_back(std::move(line));
  }
  return true;
}

}  // namespace content
