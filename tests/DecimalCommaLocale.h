// A Russian desktop writes "1,5"; the toolkit of the settings dialog switches the
// process to the user's locale. Tests of number text switch LC_NUMERIC to such a
// locale. When it is not installed it is built once per user into a folder that every
// test shares (localedef takes seconds): made in the test's folder, then renamed into
// place, so tests starting together never see half a locale.
#pragma once

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "TestFolder.h"

inline bool UseDecimalCommaLocale(const TestFolder& folder) {
  if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8")) return true;
  namespace fs = std::filesystem;
  const fs::path shared = fs::temp_directory_path() / ("korvel-locales-" + std::to_string(::getuid()));
  const fs::path target = shared / "ru_RU.UTF-8";
  std::error_code error;
  if (!fs::exists(target / "LC_NUMERIC", error)) {
    const fs::path made = folder.path / "ru_RU.UTF-8";
    const std::string command = "localedef -i ru_RU -f UTF-8 '" + made.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    fs::create_directories(shared, error);
    fs::rename(made, target, error);  // refused when another test was first: its locale is whole
  }
  ::setenv("LOCPATH", shared.c_str(), 1);
  return std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr;
}
