// What the console's files share.
#pragma once

namespace core {

class Console;

// The 10 commands, in their registration order (ConsoleCommands.cpp).
void RegisterConsoleCommands(Console& console);

}  // namespace core
