// Reading the fields of a dumpstate line (" key=value", values without spaces), as the
// end-to-end tests of the hero and of what hurts him check them.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// The value after " key=" in a dumpstate line, "" when there is none.
inline std::string Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() + 2;
  return line.substr(from, line.find(' ', from) - from);
}

struct Point {
  double x = 0, y = 0, z = 0;
};

// A field written "x,y,z"; zeros when it is missing.
inline Point PointField(const std::string& line, const std::string& key) {
  Point point;
  (void)std::sscanf(Field(line, key).c_str(), "%lf,%lf,%lf", &point.x, &point.y, &point.z);
  return point;
}

inline double Number(const std::string& line, const std::string& key) {
  return std::atof(Field(line, key).c_str());
}
