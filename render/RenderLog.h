// The render device's information lines ("Render: ..."): they go to the console's log
// lines, as the device has always written them, and to log.out as well, so a run with
// no one looking at the console (a headless test, a crash report) still shows them.
#pragma once

namespace render {

void PrintRenderLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace render
