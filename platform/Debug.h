// The debugger output of the engine: on this platform a copy of every log line on
// stderr. Texts reaching it are UTF-8 already; the log converts them.
#pragma once

namespace platform {

// Writes the text as it is to stderr. Safe from any thread.
void DebugOutput(const char* utf8Text);

}  // namespace platform
