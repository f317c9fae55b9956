// The main loop every content generator shares:
//   <tool> DESCRIPTION FOLDER
// reads the description and, for each entry, asks the tool for the file's path below
// FOLDER and its bytes, and writes it when its bytes changed. An entry that fails is
// reported with its line and writes nothing; the others still go out. The exit status is
// 0 when every entry was written, else 1, so the build stops on a broken description.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "tools/content/Description.h"

namespace content {

using EntryMaker = std::function<bool(const Entry& entry, std::filesystem::path& path, std::vector<uint8_t>& bytes)>;

int RunGenerator(int argc, char** argv, const char* toolName, const EntryMaker& makeEntry);

}  // namespace content
