// Single instance through flock on a per-user, per-display lock file.
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

int lockFd = -1;

std::string LockPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && runtime[0] ? runtime : "/tmp";
  const char* display = std::getenv("DISPLAY");
  if (!display || !display[0]) display = std::getenv("WAYLAND_DISPLAY");
  std::string name = display && display[0] ? display : "none";
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return folder + "/korvel-" + std::to_string(::getuid()) + "-" + name + ".lock";
}

void AskHolderToShow(int fd) {
  char text[32] = {};
  const ssize_t size = ::pread(fd, text, sizeof text - 1, 0);
  if (size <= 0) return;  // the holder has not written its id yet; it shows itself anyway
  const long pid = std::strtol(text, nullptr, 10);
  if (pid > 1) ::kill(static_cast<pid_t>(pid), SIGUSR1);
}

}  // namespace

InstanceClaim ClaimSingleInstance() {
  const std::string path = LockPath();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    std::perror(path.c_str());
    return InstanceClaim::Unchecked;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    AskHolderToShow(fd);
    ::close(fd);
    return InstanceClaim::Second;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    std::perror(path.c_str());
  }
  lockFd = fd;
  return InstanceClaim::First;
}

void ReleaseSingleInstance() {
  if (lockFd < 0) return;
  // The file stays: removing it would let a third start lock a fresh file while a
  // second one still holds the old name open.
  ::close(lockFd);
  lockFd = -1;
}

}  // namespace platform
