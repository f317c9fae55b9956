// A private X server for one test: Xvfb on a display number it picks itself, with
// Mesa's software OpenGL behind it, stopped again when the object goes.
#pragma once

#include <csignal>
#include <filesystem>
#include <string>

#include "ChildProcess.h"
#include "FileText.h"

class XvfbServer {
 public:
  // Starts the server; logFile takes its output. On failure Display() is empty and
  // Failure() says why.
  XvfbServer(const std::filesystem::path& logFile, int width, int height) : logFile(logFile) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    SpawnOptions options;
    options.outputFile = logFile.string();
    // -noreset: by default the server starts over whenever its last client goes, and
    // refuses connections meanwhile; a program that connects, lets go and connects again
    // (display modes, then the dialog, then the game window) would find no display.
    pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                 std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"},
                options);
    ::close(fds[1]);
    std::string number;
    char c;
    while (pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display = ":" + number;
  }
  ~XvfbServer() { KillChild(pid); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N", empty when the server did not start.
  const std::string& Display() const { return display; }
  std::string Failure() const { return pid > 0 ? ReadText(logFile) : "Xvfb could not be started"; }

 private:
  std::filesystem::path logFile;
  pid_t pid = -1;
  std::string display;
};
