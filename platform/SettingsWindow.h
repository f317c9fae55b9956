// The start-up settings window on GTK 3: an undecorated window, centred, with the
// banner, the drop-down lists, the check boxes and the two buttons. It shows what its
// presenter says and reports what the user does; what a choice means is the
// presenter's (core/SettingsDialog.h). Texts are UTF-8.
//
// Return is "Применить" and Escape "Отменить". Without a window manager the window
// takes the keyboard focus itself. GTK starts without D-Bus (no accessibility bridge,
// settings in memory) and leaves the C locale alone, so numbers keep their points.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class SettingsList { Resolution, RefreshRate, RenderPath, PostProcess, TextureQuality, Antialiasing, Anisotropy };
constexpr int kSettingsListCount = 7;

enum class SettingsCheck { Advanced, Trilinear, Shadows, Environment, ShowFps, ShowAtStart };
constexpr int kSettingsCheckCount = 6;

class SettingsPresenter {
 public:
  virtual ~SettingsPresenter() = default;
  virtual std::vector<std::string> Items(SettingsList list) const = 0;
  virtual int Selection(SettingsList list) const = 0;  // -1 for none
  virtual bool IsChecked(SettingsCheck check) const = 0;
  virtual bool IsAdvancedEnabled() const = 0;  // the group of additional settings

  // After each report the window shows the presenter's state again.
  virtual void OnSelect(SettingsList list, int index) = 0;
  virtual void OnCheck(SettingsCheck check, bool isChecked) = 0;
};

enum class SettingsResult { Confirmed, Cancelled, NotShown };

// Runs the window modally until a button, Return or Escape ends it. NotShown when GTK
// cannot open the display. The window is gone and GTK's pending events handled when
// this returns, so another client (SDL) can open its window next.
SettingsResult RunSettingsWindow(SettingsPresenter& presenter, const char* utf8Title);

}  // namespace platform
