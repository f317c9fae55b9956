/*
 * Checks that a message box raised while the platform is marked unattended goes to the log as
 * title, colon and text, with the Windows-1251 text converted to UTF-8.
 */
#include "core/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Log.h"
#include "TestFolder.h"
#include "FileText.h"

namespace {

TEST(MessageBoxTest, UnattendedBoxGoesToTheLogAsUtf8) {
  const TestFolder folder("korvel-box");
  core::OpenLog(folder.path.c_str());
  platform::SetUnattended(true);
  // "Видео" in Windows-1251, as engine texts are.
  core::ShowMessageBox("\xC2\xE8\xE4\xE5\xEE", "Korvel", core::MessageIcon::Error);
  // The setting outlives the call, so it is put back for later tests.
  platform::SetUnattended(false);
  EXPECT_EQ(ReadText(folder.path / "log.out"), "Program started.\nKorvel: \xD0\x92\xD0\xB8\xD0\xB4\xD0\xB5\xD0\xBE\n");
}

}  // namespace
