// The program's log: "log.out" in the base folder, one line per message, plus a copy
// of every line on the debugger output (stderr here). Texts come in as Windows-1251
// and are stored as UTF-8. Every call opens, appends and closes the file, so nothing is
// lost on a crash; safe to call from any thread (the sound watchdog logs too).
#pragma once

#include <string>

namespace core {

constexpr int kLogPathSize = 260;     // with the terminator, as the path buffer was
constexpr int kLogParamsSize = 1024;  // formatted text of WriteLogParams, with terminator

// Starts a fresh "log.out" in baseDir with the line "Program started.". Before this
// lines reach only the debugger output. A folder that cannot be written loses lines
// silently but keeps the path set; a path longer than kLogPathSize - 1 is not used at
// all (the path stays empty).
void OpenLog(const char* baseDir);

// The full path of the log, empty before OpenLog.
std::string LogPath();

// Appends text and a line end. A null text is taken as empty.
void WriteLog(const char* text);

// printf into 1024 bytes (longer results are cut), then WriteLog.
void WriteLogParams(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace core

using core::WriteLog;
using core::WriteLogParams;
