// Starting other programs, in place of the Windows shell's "open" verb. No shell is
// ever involved: the program gets its arguments as they are.
#pragma once

namespace platform {

// Starts program (looked up in PATH) with one argument, without waiting for it; its
// output goes where ours goes. Finished children are reaped on later calls. False when
// it could not be started.
bool SpawnDetached(const char* program, const char* argument);

}  // namespace platform
