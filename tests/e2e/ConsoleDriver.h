// Drives a running game the way a player does, through xdotool on the test's own X
// display: key presses (xdotool's key names: "grave", "Return", "Prior", "Up" ...),
// typed text, a console line typed and entered, and waits for log.out lines and files,
// so a test waits on what the game did rather than on time. Every end-to-end test that
// types at the console uses this one helper.
//
// The game window takes the keyboard focus itself on Xvfb (no window manager), so keys
// go to whatever has the focus: call WaitForGameWindow first.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "FileText.h"

// The dumpstate line of the object of that name, "" when there is none.
inline std::string StateLineOf(const std::string& state, const std::string& name) {
  std::istringstream in(state);
  for (std::string line; std::getline(in, line);) {
    if (line.find(" name=\"" + name + "\"") != std::string::npos) return line;
  }
  return "";
}

class ConsoleDriver {
 public:
  // display: ":N"; gameFolder holds log.out; game is the running program (its end stops
  // every wait at once); scratch is a folder for the tools' output.
  ConsoleDriver(std::string display, std::filesystem::path gameFolder, pid_t game, std::filesystem::path scratch)
      : display(std::move(display)), gameFolder(std::move(gameFolder)), game(game), scratch(std::move(scratch)) {}

  // Runs xdotool with these arguments; its output, "" when it could not run.
  std::string Xdotool(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    SpawnOptions options;
    options.environment = {"DISPLAY=" + display};
    const std::filesystem::path output = scratch / "xdotool.txt";
    std::filesystem::remove(output);
    options.outputFile = output.string();
    const pid_t tool = Spawn(command, options);
    if (tool <= 0) return "";
    if (!WaitForExit(tool, std::chrono::seconds(30))) KillChild(tool);
    return ReadText(output);
  }

  // Waits until the window with the keyboard focus is the game's full-screen window.
  bool WaitForGameWindow(const std::string& size = "1024x768") const {
    return WaitFor([&] {
      const std::string text = Xdotool({"getwindowfocus", "getwindowgeometry"});
      return text.find("Geometry: " + size) != std::string::npos;
    });
  }

  // Presses and releases each key in turn, a short pause between, so every key is seen
  // by a frame of its own.
  void PressKeys(const std::vector<std::string>& keys) const {
    std::vector<std::string> arguments = {"key", "--delay", "60"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    (void)Xdotool(arguments);
  }

  // Holds one key down for half a second: the game reads keys once a frame, so a press
  // whose down and up both fall into one slow frame (a save, a load, a loaded machine)
  // is never seen.
  void HoldKey(const std::string& key) const { (void)Xdotool({"keydown", key, "sleep", "0.5", "keyup", key}); }

  // Types the text character by character (xdotool picks the keys, Shift and all).
  void TypeText(const std::string& text) const { (void)Xdotool({"type", "--delay", "40", text}); }

  // The console key, the line and Return, then the wait for the game's log line
  // "Console input: <line>" (written when the line is entered). The console is left
  // open. False when the line never came.
  bool EnterConsoleLine(const std::string& line) {
    const size_t logged = LogText().size();
    if (!isConsoleOpen) {
      PressKeys({"grave"});
      isConsoleOpen = true;
    }
    TypeText(line);
    PressKeys({"Return"});
    return WaitForLogLine("Console input: " + line, logged);
  }

  // Types "dumpstate" and waits for the state.txt it writes (whole under another name,
  // then renamed: once there it is complete); its text, empty when none came.
  std::string DumpState() {
    const std::filesystem::path file = gameFolder / "state.txt";
    std::filesystem::remove(file);
    if (!EnterConsoleLine("dumpstate")) return "";
    if (!WaitFor([&] { return std::filesystem::exists(file); }, std::chrono::seconds(30))) return "";
    return ReadText(file);
  }

  // Closes the console again with its key.
  void CloseConsole() {
    if (isConsoleOpen) PressKeys({"grave"});
    isConsoleOpen = false;
  }

  // Waits for a line of log.out holding text, written after the first `from` bytes of
  // the log (0: anywhere). False when the game ended or time ran out first.
  bool WaitForLogLine(const std::string& text, size_t from = 0,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60)) const {
    return WaitFor([&] {
      const std::string log = LogText();
      return log.size() > from && log.find(text, from) != std::string::npos;
    }, timeout);
  }

  // Waits for a file in the game folder whose name starts with prefix and that is not in
  // `before` (a file still being written is not taken); its path, or empty.
  std::filesystem::path WaitForNewFile(const std::string& prefix, const std::vector<std::filesystem::path>& before,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(60)) const {
    std::filesystem::path found;
    (void)WaitFor([&] {
      for (const auto& entry : std::filesystem::directory_iterator(gameFolder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        // The game writes "<name>.tmp" first and renames it when whole.
        if (name.ends_with(".tmp")) continue;
        bool isOld = false;
        for (const auto& old : before) isOld = isOld || old == entry.path();
        if (!isOld) found = entry.path();
      }
      return !found.empty();
    }, timeout);
    return found;
  }

  std::vector<std::filesystem::path> FilesStartingWith(const std::string& prefix) const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(gameFolder)) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) files.push_back(entry.path());
    }
    return files;
  }

  std::string LogText() const { return ReadText(gameFolder / "log.out"); }

 private:
  bool WaitFor(const std::function<bool()>& isDone,
               std::chrono::milliseconds timeout = std::chrono::seconds(60)) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (isDone()) return true;
      if (WaitForExit(game, std::chrono::milliseconds(0))) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return isDone();
  }

  std::string display;
  std::filesystem::path gameFolder;
  pid_t game;
  std::filesystem::path scratch;
  bool isConsoleOpen = false;
};
