// A Russian desktop writes "1,5"; the toolkit of the settings dialog switches the
// process to the user's locale. Tests of number text switch LC_NUMERIC to such a
// locale, built for the test in folder when it is not installed.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

#include "TestFolder.h"

inline bool UseDecimalCommaLocale(const TestFolder& folder) {
  if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8")) return true;
  const std::string target = (folder.path / "ru_RU.UTF-8").string();
  const std::string command = "localedef -i ru_RU -f UTF-8 '" + target + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  ::setenv("LOCPATH", folder.path.c_str(), 1);
  return std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr;
}
