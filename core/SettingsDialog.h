// The start-up settings dialog without its toolkit: the state read from the console
// variables, the display-mode list, the contents and selections of the lists, the
// rules that tie the refresh list to the resolution, and what OK writes. The window
// (platform/SettingsWindow.h) shows this state and reports the user's actions here.
//
// Unless the command line is "/s" or s_showconfigonstartup is non-zero, the dialog
// confirms itself at once: the variables keep their values and only the display mode
// is taken. So it does when nobody can answer (unattended runs, no display).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/DisplayModes.h"
#include "platform/SettingsWindow.h"

namespace core {

using platform::SettingsCheck;
using platform::SettingsList;

// Mode `number` of the display, false past the last one.
using DisplayModeSource = std::function<bool(uint32_t number, platform::DisplayMode* mode)>;

struct SettingsItem {
  std::string text;  // UTF-8, as the list shows it
  float data;        // what the item stands for; compared exactly with the variable
};

class SettingsDialog final : public platform::SettingsPresenter {
 public:
  // Opening: reads the variables, builds the mode list from the display's modes and
  // fills every list and check box. A mode selected on the way becomes chosen's number
  // and size. Returns true when the dialog must be shown, false when it confirmed itself
  // at once.
  bool Open(bool isSettingsAsked, const DisplayModeSource& modes, ChosenDisplayMode& chosen);

  // The display modes of the fixed resolutions in 32 bits, in ascending refresh rate
  // (a rate already listed goes before its equals), and the mask of their resolutions.
  void BuildModeList(const DisplayModeSource& modes);
  const std::vector<platform::DisplayMode>& Modes() const { return modeList; }
  uint32_t ResolutionMask() const { return resolutionMask; }

  const std::vector<SettingsItem>& ItemsOf(SettingsList list) const { return lists[Index(list)].items; }
  int ChosenModeIndex() const { return chosenModeIndex; }  // into Modes(), -1 for none

  // OK: writes the variables in their order and the chosen mode. Cancel writes nothing.
  void Confirm(ChosenDisplayMode& chosen);

  // The window's questions and reports.
  std::vector<std::string> Items(SettingsList list) const override;
  int Selection(SettingsList list) const override { return lists[Index(list)].selection; }
  bool IsChecked(SettingsCheck check) const override { return checks[Index(check)]; }
  bool IsAdvancedEnabled() const override { return IsChecked(SettingsCheck::Advanced); }
  void OnSelect(SettingsList list, int index) override;
  void OnCheck(SettingsCheck check, bool isChecked) override;

 private:
  struct ChoiceList {
    std::vector<SettingsItem> items;
    int selection = -1;
  };

  template <class Enum>
  static int Index(Enum value) { return static_cast<int>(value); }

  void FillRefreshList(int resolutionIndex);
  void SelectByData(SettingsList list, float value);
  // Item data of the selection, -1 for none (the list's error value).
  float SelectedData(SettingsList list) const;
  void TakeChosenMode(ChosenDisplayMode& chosen) const;

  std::vector<platform::DisplayMode> modeList;
  uint32_t resolutionMask = 0;
  ChoiceList lists[platform::kSettingsListCount];
  bool checks[platform::kSettingsCheckCount] = {};
  float wantedRefreshRate = 0.0f;  // Hz; -1 after a change of resolution
  int chosenModeIndex = -1;
};

// The dialog as the shell runs it: 1 for OK (also when it confirmed itself at once or
// could not be shown), 2 for Cancel. The display modes come from the platform.
int RunSettingsDialog(bool isSettingsAsked, ChosenDisplayMode& chosen);

}  // namespace core
