// Writing a whole file the way every file the game writes is written: into a temporary
// file beside it, flushed to the disk, then renamed over the old one, so a crash leaves
// either the old file or the new one, never half of one.
#pragma once

#include <cstddef>
#include <string>

namespace core {

// False (the old file kept, the temporary removed) when any step fails; a temporary
// that cannot be made is logged, the rest the caller reports.
[[nodiscard]] bool WriteFileReplacing(const std::string& path, const void* data, size_t size);

}  // namespace core
