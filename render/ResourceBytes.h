// The whole of a file found through the search list, as bytes: what the mesh and
// material readers parse. Costs one read of the file; nothing is logged.
#pragma once

#include <string>

#include "core/ResourceFile.h"

namespace render {

// False when the search list has no such file; an empty file gives true and no bytes.
[[nodiscard]] inline bool ReadResourceBytes(const std::string& name, std::string& bytes) {
  bytes.clear();
  core::ResourceFile file;
  if (!file.Locate(name)) return false;
  file.Open(name);
  bytes.resize(file.GetSize());
  bytes.resize(file.Read(bytes.data(), bytes.size()));
  return true;
}

}  // namespace render
