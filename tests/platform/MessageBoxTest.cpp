/*
 * Checks when the program counts as unattended and that a message box is then not shown. The
 * answer depends on environment variables, which belong to the whole process, so the fixture saves
 * them before each test and puts them back afterwards.
 */
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Restores the environment variables a test changes.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Save("DISPLAY", &display);
    Save("WAYLAND_DISPLAY", &wayland);
    Save("KORVEL_UNATTENDED", &unattended);
  }
  void TearDown() override {
    Restore("DISPLAY", display);
    Restore("WAYLAND_DISPLAY", wayland);
    Restore("KORVEL_UNATTENDED", unattended);
    // The flag is no environment variable the fixture saved, so it is reset by hand for the tests
    // that follow.
    platform::SetUnattended(false);
  }
  static void Save(const char* name, std::string* value) {
    const char* text = std::getenv(name);
    *value = text ? text : "\x01";
  }
  // A variable that was not set is remembered as the one-character text \x01, because an empty
  // string is a valid value of its own and must come back as empty.
  static void Restore(const char* name, const std::string& value) {
    if (value == "\x01") {
      ::unsetenv(name);
    } else {
      ::setenv(name, value.c_str(), 1);
    }
  }
  std::string display, wayland, unattended;
};

TEST_F(MessageBoxTest, NobodyCanAnswerWithoutDisplayOrWhenToldSo) {
  struct Row {
    const char* display;
    const char* unattended;
    bool isUnattended;
    const char* reason;
  } const rows[] = {
      {nullptr, nullptr, true, "no display at all"},
      {"", nullptr, true, "an empty display name"},
      {":0", nullptr, false, "a display and nobody said otherwise"},
      {":0", "1", true, "the unattended setting"},
      {":0", "0", false, "the setting switched off"},
      {":0", "", false, "the setting empty"},
  };
  ::unsetenv("WAYLAND_DISPLAY");
  for (const Row& row : rows) {
    // A null pointer in a row means unset. The final 1 overwrites what the row before left behind.
    row.display ? ::setenv("DISPLAY", row.display, 1) : ::unsetenv("DISPLAY");
    row.unattended ? ::setenv("KORVEL_UNATTENDED", row.unattended, 1) : ::unsetenv("KORVEL_UNATTENDED");
    EXPECT_EQ(platform::IsUnattended(), row.isUnattended) << row.reason;
  }
}

TEST_F(MessageBoxTest, UnattendedBoxIsNotShownAndDoesNotBlock) {
  platform::SetUnattended(true);
  EXPECT_FALSE(platform::ShowNativeMessageBox("text", "caption", platform::MessageIcon::Error));
}

}  // namespace
