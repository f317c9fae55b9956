/*
 * Writes a buffer to path plus ".tmp" and moves it into place only when every step reported
 * success.
 */
#include "core/FileWrite.h"

#include <unistd.h>

#include <cstdio>

#include "core/Log.h"

namespace core {

bool WriteFileReplacing(const std::string& path, const void* data, size_t size) {
  const std::string temporary = path + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    WriteLogParams("Cannot write %s", temporary.c_str());
    return false;
  }
  bool isWritten = std::fwrite(data, 1, size, file) == size;
  isWritten = std::fflush(file) == 0 && isWritten;
  isWritten = ::fsync(fileno(file)) == 0 && isWritten;
  // The call stands before && so that the file is closed even when an earlier step failed.
  isWritten = std::fclose(file) == 0 && isWritten;
  if (!isWritten || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace core
