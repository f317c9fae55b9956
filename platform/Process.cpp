// posix_spawnp: the argument reaches the program as one argv entry, never through a shell.
#include "platform/Process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

extern char** environ;

namespace platform {
namespace {

std::vector<pid_t> children;  // main thread only

void ReapFinishedChildren() {
  std::erase_if(children, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace

bool SpawnDetached(const char* program, const char* argument) {
  ReapFinishedChildren();
  std::vector<char> programText(program, program + std::char_traits<char>::length(program) + 1);
  std::vector<char> argumentText(argument, argument + std::char_traits<char>::length(argument) + 1);
  char* argv[] = {programText.data(), argumentText.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  children.push_back(pid);
  return true;
}

}  // namespace platform
