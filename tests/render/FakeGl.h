// A stand-in GL for the render tests: recording functions for the entries the code
// under test calls, limits the tests choose, and a loader that hands out a harmless
// function for every other name (the code under test fetches those, never calls them)
// and remembers every name it was asked for.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "render/GlTable.h"

namespace fakegl {

inline std::vector<std::string> calls;          // one line per recorded call
inline std::vector<std::string> fetched;        // every name the loader was asked for
inline std::string missingEntry;                // the loader pretends not to know it
inline std::map<GLenum, GLint> integers;        // answers of GetIntegerv
inline std::map<std::pair<GLenum, GLenum>, GLint> programLimits;  // GetProgramivARB

inline void Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  calls.push_back("Viewport " + std::to_string(x) + " " + std::to_string(y) + " " +
                  std::to_string(width) + " " + std::to_string(height));
}
inline void ClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  char text[64];
  std::snprintf(text, sizeof text, "ClearColor %.2f %.2f %.2f %.2f", red, green, blue, alpha);
  calls.push_back(text);
}
inline void Clear(GLbitfield mask) { calls.push_back("Clear " + std::to_string(mask)); }
inline void GetIntegerv(GLenum name, GLint* value) {
  const auto found = integers.find(name);
  *value = found == integers.end() ? 0 : found->second;
}
inline void GetProgramivARB(GLenum target, GLenum name, GLint* value) {
  const auto found = programLimits.find({target, name});
  *value = found == programLimits.end() ? 0 : found->second;
}
inline void TexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                       GLsizei height, GLint border, GLenum format, GLenum type, const void*) {
  char text[128];
  std::snprintf(text, sizeof text, "TexImage2D 0x%X %d 0x%X %dx%d %d 0x%X 0x%X", target, level,
                internalFormat, width, height, border, format, type);
  calls.push_back(text);
}
inline void TexParameteri(GLenum target, GLenum name, GLint value) {
  char text[64];
  std::snprintf(text, sizeof text, "TexParameteri 0x%X 0x%X 0x%X", target, name, value);
  calls.push_back(text);
}
inline void Untouched() { calls.push_back("a fetched-only entry was called"); }

inline void* Loader(const char* name) {
  fetched.push_back(name);
  if (missingEntry == name) return nullptr;
  const std::pair<const char*, void*> entries[] = {
      {"glViewport", reinterpret_cast<void*>(Viewport)},
      {"glClearColor", reinterpret_cast<void*>(ClearColor)},
      {"glClear", reinterpret_cast<void*>(Clear)},
      {"glGetIntegerv", reinterpret_cast<void*>(GetIntegerv)},
      {"glGetProgramivARB", reinterpret_cast<void*>(GetProgramivARB)},
      {"glTexImage2D", reinterpret_cast<void*>(TexImage2D)},
      {"glTexParameteri", reinterpret_cast<void*>(TexParameteri)},
  };
  for (const auto& [entryName, address] : entries) {
    if (std::strcmp(entryName, name) == 0) return address;
  }
  return reinterpret_cast<void*>(Untouched);
}

// Back to a loader that knows everything and no recorded calls or limits.
inline void Reset() {
  calls.clear();
  fetched.clear();
  missingEntry.clear();
  integers.clear();
  programLimits.clear();
}

}  // namespace fakegl
