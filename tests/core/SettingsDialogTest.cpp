// The settings dialog's model over a display of our own: the mode list, the first
// selections from the console variables, the refresh list's rules, what OK writes and
// when the dialog confirms itself without showing.
#include "core/SettingsDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Console.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace {

using core::SettingsCheck;
using core::SettingsList;
using platform::DisplayMode;

// The display's modes by number: 1024 x 768 at 60, 75 and 85 Hz in 32 bits, out of
// order, a 16-bit 1024 x 768, 1280 x 1024 (no fixed resolution), 800 x 600 at 60 Hz
// twice and 640 x 480 at rate 0.
const std::vector<DisplayMode> kDisplay = {
    {0, 1024, 768, 32, 75}, {1, 1024, 768, 16, 60}, {2, 640, 480, 32, 0},  {3, 1024, 768, 32, 85},
    {4, 800, 600, 32, 60},  {5, 1280, 1024, 32, 60}, {6, 1024, 768, 32, 60}, {7, 800, 600, 32, 60},
};

// Builds a display mode source over a list. The lambda holds its own copy of the modes, so the
// result stays valid when the argument is a temporary, as in FakeDisplay({}).
core::DisplayModeSource FakeDisplay(const std::vector<DisplayMode>& modes) {
  return [modes](uint32_t number, DisplayMode* mode) {
    // Returning false for the first number past the end is how whoever counts upwards learns that
    // there are no more modes.
    if (number >= modes.size()) return false;
    *mode = modes[number];
    mode->number = 12345;  // the dialog keeps the number it asked for, not this
    return true;
  };
}

// Gives each test a fresh console, dialog and chosen mode. The tests set the console variables
// first, call Open() so that the dialog reads them, and then look at its lists, its checks and the
// chosen mode.
class SettingsDialogTest : public ::testing::Test {
 protected:
  // Opens the dialog with "/s" on the fake display and the variables as they are.
  bool Open(bool isSettingsAsked = true) { return dialog.Open(isSettingsAsked, FakeDisplay(kDisplay), chosen); }

  std::vector<std::string> Texts(SettingsList list) const { return dialog.Items(list); }
  // Turns "no selection" into the text "(none)", so tables can compare plain texts and a negative
  // selection is never used as an index.
  std::string SelectedText(SettingsList list) const {
    const int selection = dialog.Selection(list);
    return selection < 0 ? "(none)" : dialog.Items(list)[selection];
  }
  // Finds the first item with the text, or -1 if there is none. Where a text occurs twice, as "60"
  // does for 800 x 600, this gives the earlier item, not the one the dialog preselects.
  int IndexOfText(SettingsList list, const std::string& text) const {
    const std::vector<std::string> texts = Texts(list);
    for (size_t index = 0; index < texts.size(); ++index) {
      if (texts[index] == text) return static_cast<int>(index);
    }
    return -1;
  }

  // Declared before the dialog, so it is built first and destroyed last.
  core::Console console{"/nowhere"};
  core::SettingsDialog dialog;
  // Filled by Open() as well as by Confirm(); a test that wants to see what one of them wrote must
  // reset it in between.
  core::ChosenDisplayMode chosen;
};

// Equal rates show the insertion order. The usable modes arrive as 0 (75), 2 (0), 3 (85), 4 (60),
// 6 (60) and 7 (60). Mode 4 goes in front of 0, then 6 in front of 4 and 7 in front of 6, which
// gives 2, 7, 6, 4, 0, 3.
TEST_F(SettingsDialogTest, ModeListKeepsFixedResolutionsIn32BitsByAscendingRate) {
  dialog.BuildModeList(FakeDisplay(kDisplay));
  // Comparing the numbers also proves that the 12345 written by the fake display was replaced by
  // the number asked for.
  std::vector<uint32_t> numbers;
  for (const DisplayMode& mode : dialog.Modes()) numbers.push_back(mode.number);
  // Rates 0, 60, 60, 60, 75, 85; a rate already listed goes before its equals, so the
  // later of equal modes comes first. The 16-bit and the 1280 x 1024 modes are left out.
  EXPECT_EQ(numbers, (std::vector<uint32_t>{2, 7, 6, 4, 0, 3}));
  // One bit per resolution index, the same index that r_mode holds: bit 0 for 640 x 480, bit 1 for
  // 800 x 600 and bit 2 for 1024 x 768, so 1 + 2 + 4 = 7.
  EXPECT_EQ(dialog.ResolutionMask(), 0x7u) << "640 x 480, 800 x 600 and 1024 x 768";

  // The same dialog is filled a second time: a rebuild has to drop the earlier modes and mask
  // bits, not add to them.
  dialog.BuildModeList(FakeDisplay({}));
  EXPECT_TRUE(dialog.Modes().empty());
  EXPECT_EQ(dialog.ResolutionMask(), 0u);
}

// Each row sets r_mode and s_refreshrate, opens the dialog and follows the selection down to the
// display mode. With mode 2 and rate 100, the list 60, 75, 85 has no match, so the last item, 85,
// is selected, and that is display mode 3. With mode 1 the list holds modes 7 and 4, both at 60
// Hz; the last match is mode 4.
TEST_F(SettingsDialogTest, FirstSelectionsFollowTheVariables) {
  struct Row {
    float mode;
    float refreshRate;
    const char* resolution;
    std::vector<std::string> rates;
    const char* rate;
    int chosenNumber;  // -1: no mode chosen, the chosen mode stays untouched
    const char* reason;
  };
  const Row rows[] = {
      {2, 75, "1024x768", {"60", "75", "85"}, "75", 0, "the stored rate is listed"},
      {2, 100, "1024x768", {"60", "75", "85"}, "85", 3, "a rate not listed gives the highest"},
      {1, 60, "800x600", {"60", "60"}, "60", 4, "two equal modes are listed twice; the last one matches"},
      {0, 0, "640x480", {"0"}, "0", 2, "a rate of 0 is a rate like any other"},
      {3, 60, "(none)", {}, "(none)", -1, "1152 x 864 is not on the display"},
      {2.5f, 60, "(none)", {}, "(none)", -1, "no resolution has the index 2.5"},
      {-1, 60, "(none)", {}, "(none)", -1, "the -1 of a list without selection"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    core::cvar::r_mode->floatValue = row.mode;
    core::cvar::s_refreshrate->floatValue = row.refreshRate;
    // Without this reset, a row that chooses no mode would still see the mode of the row before
    // it.
    chosen = {};
    Open();
    // The same in every row: the resolutions depend on the display and not on the variables, and
    // 1024 x 768 appears once although four of its modes exist.
    EXPECT_EQ(Texts(SettingsList::Resolution), (std::vector<std::string>{"640x480", "800x600", "1024x768"}));
    EXPECT_EQ(SelectedText(SettingsList::Resolution), row.resolution);
    EXPECT_EQ(Texts(SettingsList::RefreshRate), row.rates);
    EXPECT_EQ(SelectedText(SettingsList::RefreshRate), row.rate);
    if (row.chosenNumber < 0) {
      EXPECT_EQ(dialog.ChosenModeIndex(), -1);
      EXPECT_EQ(chosen.number, 0u) << "the switch then uses the display's mode 0";
      // The width tells an untouched result from a chosen mode 0, because 0 is also a valid mode
      // number, as the first row shows.
      EXPECT_EQ(chosen.width, 0);
    } else {
      EXPECT_EQ(chosen.number, static_cast<uint32_t>(row.chosenNumber));
      // In kDisplay every mode stands at the position of its own number, so the number serves as
      // the index here.
      EXPECT_EQ(chosen.width, kDisplay[row.chosenNumber].width);
      EXPECT_EQ(chosen.height, kDisplay[row.chosenNumber].height);
    }
  }
}

// Covers the lists whose item depends on a single variable, then the checks. Most lists look for
// an item with the variable's value, so r_anisotropy 1 selects nothing while -1 and 16 do. A
// fractional value is truncated first: r_texture_lod 1.7 selects the item for 1.
TEST_F(SettingsDialogTest, OtherListsAndChecksFollowTheVariables) {
  struct Row {
    // The address of the global pointer, not of the entry, so the entry is looked up when the row
    // is used.
    core::ConsoleEntry** variable;
    float value;
    SettingsList list;
    const char* selected;
  };
  const Row rows[] = {
      {&core::cvar::r_renderpath, -1, SettingsList::RenderPath, "Автоопределение"},
      {&core::cvar::r_renderpath, 5, SettingsList::RenderPath, "nVidia GeForce 6200 и выше"},
      {&core::cvar::r_renderpath, 6, SettingsList::RenderPath, "(none)"},
      {&core::cvar::r_target_size, 1024, SettingsList::PostProcess, "высокое"},
      {&core::cvar::r_target_size, 300, SettingsList::PostProcess, "(none)"},
      {&core::cvar::r_texture_lod, 3, SettingsList::TextureQuality, "Сжатые, минимальное качество (32 МБ)"},
      {&core::cvar::r_texture_lod, 1.7f, SettingsList::TextureQuality, "Сжатые, среднее качество (128 МБ)"},
      {&core::cvar::r_texture_lod, 4, SettingsList::TextureQuality, "(none)"},
      {&core::cvar::r_texture_lod, -1, SettingsList::TextureQuality, "(none)"},
      {&core::cvar::r_samples, 6, SettingsList::Antialiasing, "6x"},
      {&core::cvar::r_anisotropy, 1, SettingsList::Anisotropy, "(none)"},
      {&core::cvar::r_anisotropy, -1, SettingsList::Anisotropy, "оптимальная"},
      {&core::cvar::r_anisotropy, 16, SettingsList::Anisotropy, "16x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE((*row.variable)->name + " " + std::to_string(row.value));
    // Several rows change the same variable and all of them share one console, so each row puts
    // back the value it found.
    const float saved = (*row.variable)->floatValue;
    (*row.variable)->floatValue = row.value;
    Open();
    EXPECT_EQ(SelectedText(row.list), row.selected);
    (*row.variable)->floatValue = saved;
  }

  core::cvar::r_shadows->floatValue = 0;
  // A check is set by any value that does not truncate to 0, not just by 1.
  core::cvar::n_drawfps->floatValue = 2;
  core::cvar::r_trilinear->floatValue = 0.5f;  // truncated to 0
  Open();
  EXPECT_FALSE(dialog.IsChecked(SettingsCheck::Shadows));
  EXPECT_TRUE(dialog.IsChecked(SettingsCheck::ShowFps));
  EXPECT_FALSE(dialog.IsChecked(SettingsCheck::Trilinear));
  // This test sets neither variable behind these two checks, so they show the defaults.
  EXPECT_TRUE(dialog.IsChecked(SettingsCheck::Environment));
  EXPECT_TRUE(dialog.IsChecked(SettingsCheck::ShowAtStart));
  EXPECT_FALSE(dialog.IsChecked(SettingsCheck::Advanced));
  EXPECT_FALSE(dialog.IsAdvancedEnabled()) << "the additional group starts disabled";
  // The group follows its check at once, without a new Open().
  dialog.OnCheck(SettingsCheck::Advanced, true);
  EXPECT_TRUE(dialog.IsAdvancedEnabled());
}

// The stored rate counts when the dialog opens; after a change of resolution it no longer does.
// Starting from 800 x 600 at 60 Hz, the switch to 1024 x 768 selects 85 although 60 is in the
// list.
TEST_F(SettingsDialogTest, ChangeOfResolutionPreselectsTheHighestRate) {
  core::cvar::r_mode->floatValue = 1;
  core::cvar::s_refreshrate->floatValue = 60;
  Open();
  ASSERT_EQ(SelectedText(SettingsList::RefreshRate), "60");
  // 1024 x 768 has 60 Hz too, but a new resolution starts at its highest rate.
  dialog.OnSelect(SettingsList::Resolution, IndexOfText(SettingsList::Resolution, "1024x768"));
  EXPECT_EQ(Texts(SettingsList::RefreshRate), (std::vector<std::string>{"60", "75", "85"}));
  EXPECT_EQ(SelectedText(SettingsList::RefreshRate), "85");
  // And back: 800 x 600 lists its two equal modes, the last selected.
  dialog.OnSelect(SettingsList::Resolution, IndexOfText(SettingsList::Resolution, "800x600"));
  EXPECT_EQ(Texts(SettingsList::RefreshRate), (std::vector<std::string>{"60", "60"}));
  // Compared by index because both items read "60" and the text could not tell them apart.
  EXPECT_EQ(dialog.Selection(SettingsList::RefreshRate), 1);
  // An index outside the list changes nothing.
  dialog.OnSelect(SettingsList::Resolution, 3);
  // Three resolutions have the indexes 0 to 2, so 3 is the first one outside.
  EXPECT_EQ(SelectedText(SettingsList::Resolution), "800x600");
}

// Changes some controls, leaves the others at what Open() selected, and expects Confirm() to write
// all twelve variables, changed or not.
TEST_F(SettingsDialogTest, OkWritesEveryVariableAndTheChosenMode) {
  // The defaults: r_anisotropy 1 matches no item and comes back as -1.
  Open();
  // Read before OK, because its check is not touched and the value has to come back unchanged.
  const float trilinear = core::cvar::r_trilinear->Float();
  dialog.OnCheck(SettingsCheck::ShowFps, true);
  dialog.OnCheck(SettingsCheck::ShowAtStart, false);
  dialog.OnSelect(SettingsList::TextureQuality, 3);
  dialog.OnSelect(SettingsList::Antialiasing, IndexOfText(SettingsList::Antialiasing, "4x"));
  dialog.OnSelect(SettingsList::RefreshRate, IndexOfText(SettingsList::RefreshRate, "60"));
  EXPECT_EQ(core::cvar::n_drawfps->Float(), 0.0f) << "nothing is written before OK (Cancel writes nothing)";
  EXPECT_EQ(core::cvar::s_refreshrate->Float(), 100.0f);
  // Open() has already put mode 3 (85 Hz, the highest, as 100 is not listed) in here. After the
  // reset, what is found below comes from Confirm().
  chosen = {};

  dialog.Confirm(chosen);
  const struct {
    core::ConsoleEntry* variable;
    float value;
  } expected[] = {
      {core::cvar::r_trilinear, trilinear}, {core::cvar::r_mode, 2},         {core::cvar::s_refreshrate, 60},
      {core::cvar::r_renderpath, -1},       {core::cvar::r_target_size, 512}, {core::cvar::r_shadows, 1},
      {core::cvar::n_drawfps, 1},           {core::cvar::r_environment, 1},  {core::cvar::r_anisotropy, -1},
      {core::cvar::r_samples, 4},           {core::cvar::r_texture_lod, 3},  {core::cvar::s_showconfigonstartup, 0},
  };
  for (const auto& row : expected) {
    EXPECT_EQ(row.variable->Float(), row.value) << row.variable->name;
    // Expected for untouched settings too: r_trilinear keeps its value and still has to be marked
    // as modified.
    EXPECT_TRUE(row.variable->modified) << row.variable->name;
  }
  // 1024 x 768 at the 60 Hz selected above is mode 6 of the fake display.
  EXPECT_EQ(chosen.number, 6u);
  EXPECT_EQ(chosen.width, 1024);
  EXPECT_EQ(chosen.height, 768);
}

// With no resolution selected the refresh list is empty, so there is no rate to store. r_mode
// loses its 7 and becomes -1, while s_refreshrate keeps 100.
TEST_F(SettingsDialogTest, OkWithoutAResolutionStoresMinusOneAndKeepsTheRate) {
  core::cvar::r_mode->floatValue = 7;  // 2048 x 1536 is not on the display
  Open();
  dialog.Confirm(chosen);
  EXPECT_EQ(core::cvar::r_mode->Float(), -1.0f);
  EXPECT_EQ(core::cvar::s_refreshrate->Float(), 100.0f) << "no mode chosen: the rate stays";
  EXPECT_EQ(chosen.number, 0u);
}

// Open() returns whether the dialog is to be shown. The request and the variable are joined by
// "or", and 0.9 truncates to 0 and so counts as not set.
TEST_F(SettingsDialogTest, ConfirmsItselfUnlessAskedOrShownAtEveryStart) {
  struct Row {
    bool isSettingsAsked;
    float showAtStart;
    bool isShown;
    const char* reason;
  };
  const Row rows[] = {
      {false, 0, false, "neither \"/s\" nor the variable"},
      {true, 0, true, "\"/s\" shows it whatever the variable says"},
      {false, 1, true, "the variable's default shows it at the first start"},
      {false, 0.9f, false, "the variable is truncated"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    core::cvar::s_showconfigonstartup->floatValue = row.showAtStart;
    // A probe for unwanted writes: 1 matches no item of the list, so a Confirm() would turn it
    // into -1 and set the modified mark.
    core::cvar::r_anisotropy->floatValue = 1;
    core::cvar::r_anisotropy->modified = false;
    chosen = {};
    EXPECT_EQ(Open(row.isSettingsAsked), row.isShown);
    // Either way only the mode is taken; the variables keep their values.
    EXPECT_EQ(chosen.number, 3u);
    EXPECT_EQ(core::cvar::r_anisotropy->Float(), 1.0f);
    EXPECT_FALSE(core::cvar::r_anisotropy->modified);
  }
}

// Runs the real entry function, which takes no display source, so the test checks the result and
// the variables but not the chosen mode. Even with the settings asked for, it has to return 1
// without waiting for an answer.
TEST_F(SettingsDialogTest, NobodyToAnswerRunsTheGameWithTheStoredSettings) {
  platform::SetHeadless(true);
  platform::SetUnattended(true);
  core::cvar::r_anisotropy->floatValue = 1;
  EXPECT_EQ(core::RunSettingsDialog(true, chosen), 1);
  EXPECT_EQ(core::cvar::r_anisotropy->Float(), 1.0f);
  // Both switches belong to the platform and not to the fixture, so they would otherwise stay on
  // for the tests that follow.
  platform::SetUnattended(false);
  platform::SetHeadless(false);
}

}  // namespace
