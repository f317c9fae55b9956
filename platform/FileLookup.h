// What the file system is asked by the file resolver: the names in a folder, whether a
// path is a regular file or a folder, the current folder. Matching names, refusing names
// that would leave the game folder and the order of the search list are core's
// (core/ResourcePath.h); nothing here decides which file a name means.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The names of the entries of a folder ("." and ".." left out), in no set order; empty
// when the folder cannot be read. Costs one directory scan: the resolver calls it only
// when a name is not found as written.
std::vector<std::string> ListFolder(const std::string& folder);

bool IsRegularFile(const std::string& path);
bool IsFolder(const std::string& path);

// The absolute path of the process's current folder, without a trailing slash.
std::string CurrentFolder();

}  // namespace platform
