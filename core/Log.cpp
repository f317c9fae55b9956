#include "core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "core/Cp1251.h"
#include "platform/Debug.h"

namespace core {
namespace {

std::mutex logMutex;
std::string logPath;  // guarded by logMutex

}  // namespace

void OpenLog(const char* baseDir) {
  std::lock_guard<std::mutex> lock(logMutex);
  std::string path = baseDir ? baseDir : "";
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += "log.out";
  // The path held 260 bytes with its terminator. A longer one is not cut: the cut name
  // would be another file, perhaps in another folder. Lines then reach stderr only.
  if (path.size() > kLogPathSize - 1) {
    logPath.clear();
    platform::DebugOutput("Log path too long; no log.out is written.\n");
    return;
  }
  logPath = path;
  if (FILE* file = std::fopen(logPath.c_str(), "w")) {
    std::fputs("Program started.\n", file);
    std::fclose(file);
  }
}

std::string LogPath() {
  std::lock_guard<std::mutex> lock(logMutex);
  return logPath;
}

void WriteLog(const char* text) {
  const std::string line = Cp1251ToUtf8(text ? text : "") + "\n";
  std::lock_guard<std::mutex> lock(logMutex);
  if (!logPath.empty()) {
    if (FILE* file = std::fopen(logPath.c_str(), "a")) {
      std::fputs(line.c_str(), file);
      std::fclose(file);
    }
  }
  platform::DebugOutput(line.c_str());
}

void WriteLogParams(const char* format, ...) {
  char buffer[kLogParamsSize];
  va_list args;
  va_start(args, format);
  if (format) {
    std::vsnprintf(buffer, sizeof buffer, format, args);
  } else {
    buffer[0] = '\0';
  }
  va_end(args);
  WriteLog(buffer);
}

}  // namespace core
