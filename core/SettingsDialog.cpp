// The settings dialog's model. Lists are matched to their variables by exact float
// comparison, as the item data always was: a hand-edited 2.5 selects nothing, and OK
// then stores -1 (the readers clamp what they take from these variables).
#include "core/SettingsDialog.h"

#include <cmath>
#include <cstdio>

#include "core/Console.h"
#include "platform/MessageBox.h"

namespace core {
namespace {

// One row of a fixed list: the text shown and the console value it stands for. The value, not the
// row's position, is what gets matched and stored, so rows can be reordered, except in the list
// chosen by index.
struct ListText {
  const char* text;
  float data;
};

// The first row's -1 is also what SelectedData returns for an empty selection, so a list left
// unselected is stored as this row's value and shows it at the next Open.
constexpr ListText kRenderPaths[] = {
    {"Автоопределение", -1.0f},
    {"nVidia GeForce 4 Ti, GeForce 3", 0.0f},
    {"nVidia GeForce FX 5700 - 5950", 1.0f},
    {"nVidia GeForce FX 5200 - 5600", 2.0f},
    {"ATi Radeon 8500 - 9200", 3.0f},
    {"ATi Radeon 9500 и выше, GeForce FX", 4.0f},
    {"nVidia GeForce 6200 и выше", 5.0f},
};
constexpr ListText kPostProcessSizes[] = {{"низкое", 256.0f}, {"стандартное", 512.0f}, {"высокое", 1024.0f}};
// Selected by index: the item's position is r_texture_lod.
constexpr ListText kTextureQualities[] = {
    {"Сжатые, высокое качество (256 МБ)", 0.0f},
    {"Сжатые, среднее качество (128 МБ)", 1.0f},
    {"Сжатые, низкое качество (64 МБ)", 2.0f},
    {"Сжатые, минимальное качество (32 МБ)", 3.0f},
};
constexpr ListText kAntialiasing[] = {{"нет", 0.0f}, {"2x", 2.0f}, {"4x", 4.0f}, {"6x", 6.0f}, {"8x", 8.0f}};
constexpr ListText kAnisotropy[] = {{"оптимальная", -1.0f}, {"нет", 0.0f}, {"2x", 2.0f},
                                    {"4x", 4.0f},           {"8x", 8.0f},  {"16x", 16.0f}};

// The row count is deduced from the array, so a row added to a table needs no other change here.
template <size_t N>
std::vector<SettingsItem> ItemsFrom(const ListText (&texts)[N]) {
  std::vector<SettingsItem> items;
  for (const ListText& text : texts) items.push_back({text.text, text.data});
  return items;
}

// A check box is ticked by any value that is not 0 once truncated.
bool IsOn(const ConsoleEntry* entry) { return std::trunc(entry->Float()) != 0.0f; }

// Marks the variable modified even when the value is the one it already had. Check boxes arrive as
// bool and become 0 or 1.
void Store(ConsoleEntry* entry, float value) {
  entry->floatValue = value;
  entry->modified = true;
}

}  // namespace

// Fills the model from the console variables and the display's modes, and returns whether the
// window is wanted. The order matters: FillRefreshList needs wantedRefreshRate and the finished
// mode list, and the resolution rows need the mask BuildModeList sets.
bool SettingsDialog::Open(bool isSettingsAsked, const DisplayModeSource& modes, ChosenDisplayMode& chosen) {
  wantedRefreshRate = cvar::s_refreshrate->Float();
  chosenModeIndex = -1;
  checks[Index(SettingsCheck::Advanced)] = false;  // the additional group starts disabled

  BuildModeList(modes);
  ChoiceList& resolutions = lists[Index(SettingsList::Resolution)];
  resolutions = {};
  for (int index = 0; index < kFixedResolutionCount; ++index) {
    if ((resolutionMask & (1u << index)) == 0) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%dx%d", kFixedResolutions[index].width, kFixedResolutions[index].height);
    // The data is the index into kFixedResolutions, not the row. If only resolutions 2 and 5 are
    // available, rows 0 and 1 carry 2 and 5.
    resolutions.items.push_back({text, static_cast<float>(index)});
  }
  const float resolutionIndex = cvar::r_mode->Float();
  SelectByData(SettingsList::Resolution, resolutionIndex);
  // Any value but one of the eight indices fills nothing.
  FillRefreshList(resolutionIndex >= 0.0f && resolutionIndex < kFixedResolutionCount &&
                          resolutionIndex == std::trunc(resolutionIndex)
                      ? static_cast<int>(resolutionIndex)
                      : -1);

  lists[Index(SettingsList::RenderPath)] = {ItemsFrom(kRenderPaths), -1};
  SelectByData(SettingsList::RenderPath, cvar::r_renderpath->Float());
  lists[Index(SettingsList::PostProcess)] = {ItemsFrom(kPostProcessSizes), -1};
  SelectByData(SettingsList::PostProcess, cvar::r_target_size->Float());
  const int textureLod = cvar::r_texture_lod->ClampedInt(-1, 4);
  // A result of 4 is one past the last row and becomes -1, no selection.
  lists[Index(SettingsList::TextureQuality)] = {ItemsFrom(kTextureQualities), textureLod < 4 ? textureLod : -1};
  lists[Index(SettingsList::Antialiasing)] = {ItemsFrom(kAntialiasing), -1};
  SelectByData(SettingsList::Antialiasing, cvar::r_samples->Float());
  lists[Index(SettingsList::Anisotropy)] = {ItemsFrom(kAnisotropy), -1};
  SelectByData(SettingsList::Anisotropy, cvar::r_anisotropy->Float());

  checks[Index(SettingsCheck::Shadows)] = IsOn(cvar::r_shadows);
  checks[Index(SettingsCheck::Environment)] = IsOn(cvar::r_environment);
  checks[Index(SettingsCheck::ShowFps)] = IsOn(cvar::n_drawfps);
  checks[Index(SettingsCheck::Trilinear)] = IsOn(cvar::r_trilinear);
  checks[Index(SettingsCheck::ShowAtStart)] = IsOn(cvar::s_showconfigonstartup);

  // Done even when the window will not be shown, so that a run with the stored settings still gets
  // its display mode.
  TakeChosenMode(chosen);
  return isSettingsAsked || IsChecked(SettingsCheck::ShowAtStart);
}

// Asks for modes by rising number until the source returns false; an empty source leaves no modes
// and no resolutions. Only 32-bit modes of a fixed resolution are kept, sorted by rising refresh
// rate across all sizes.
void SettingsDialog::BuildModeList(const DisplayModeSource& modes) {
  modeList.clear();
  resolutionMask = 0;
  platform::DisplayMode mode;
  for (uint32_t number = 0; modes && modes(number, &mode); ++number) {
    const int resolutionIndex = FixedResolutionIndex(mode.width, mode.height);
    if (mode.bitsPerPixel != 32 || resolutionIndex < 0) continue;
    // Sorting separates a mode's place in the list from the number the source knows it by, so the
    // number is kept with it.
    mode.number = number;
    // From the end, step back over every mode whose rate is not below the new one.
    auto place = modeList.end();
    while (place != modeList.begin() && (place - 1)->refreshRate >= mode.refreshRate) --place;
    // With 60 and 75 in the list, a new 70 lands between them, and a second 75 lands before the
    // first one.
    modeList.insert(place, mode);
    resolutionMask |= 1u << resolutionIndex;
  }
}

// Rebuilds the rates for one resolution and sets chosenModeIndex along with the selection. An
// index outside the fixed resolutions leaves the list empty and no mode chosen.
void SettingsDialog::FillRefreshList(int resolutionIndex) {
  ChoiceList& rates = lists[Index(SettingsList::RefreshRate)];
  rates = {};
  chosenModeIndex = -1;
  if (resolutionIndex < 0 || resolutionIndex >= kFixedResolutionCount) return;
  const Resolution size = kFixedResolutions[resolutionIndex];
  for (size_t modeIndex = 0; modeIndex < modeList.size(); ++modeIndex) {
    const platform::DisplayMode& mode = modeList[modeIndex];
    if (mode.width != size.width || mode.height != size.height) continue;
    // The data is the position in modeList, from which the whole mode is found again later.
    rates.items.push_back({std::to_string(mode.refreshRate), static_cast<float>(modeIndex)});
    // The loop goes on after a match, so among modes of equal size and rate the last listed wins,
    // which is the one the source reported first.
    if (static_cast<float>(mode.refreshRate) == wantedRefreshRate) {
      rates.selection = static_cast<int>(rates.items.size()) - 1;
      chosenModeIndex = static_cast<int>(modeIndex);
    }
  }
  // Nothing matched: the highest rate, the last one listed.
  if (rates.selection < 0 && !rates.items.empty()) {
    rates.selection = static_cast<int>(rates.items.size()) - 1;
    chosenModeIndex = static_cast<int>(rates.items.back().data);
  }
}

// Selects the first row with exactly this value; without one, an earlier selection is cleared.
void SettingsDialog::SelectByData(SettingsList list, float value) {
  ChoiceList& choice = lists[Index(list)];
  choice.selection = -1;
  for (size_t index = 0; index < choice.items.size(); ++index) {
    if (choice.items[index].data == value) {
      choice.selection = static_cast<int>(index);
      return;
    }
  }
}

float SettingsDialog::SelectedData(SettingsList list) const {
  const ChoiceList& choice = lists[Index(list)];
  return choice.selection < 0 ? -1.0f : choice.items[choice.selection].data;
}

// With no mode chosen, the caller's value stays as it was.
void SettingsDialog::TakeChosenMode(ChosenDisplayMode& chosen) const {
  if (chosenModeIndex < 0) return;
  const platform::DisplayMode& mode = modeList[chosenModeIndex];
  chosen = {mode.number, mode.width, mode.height};
}

// Writes the controls back to their variables; the Advanced check is not stored. Open must have
// run first, since the selections index its lists.
void SettingsDialog::Confirm(ChosenDisplayMode& chosen) {
  Store(cvar::r_trilinear, IsChecked(SettingsCheck::Trilinear));
  Store(cvar::r_mode, SelectedData(SettingsList::Resolution));
  chosenModeIndex = static_cast<int>(SelectedData(SettingsList::RefreshRate));
  // The rate itself is stored, because a position in modeList holds only for this list. With no
  // rate selected the old variable stays.
  if (chosenModeIndex >= 0) Store(cvar::s_refreshrate, static_cast<float>(modeList[chosenModeIndex].refreshRate));
  Store(cvar::r_renderpath, SelectedData(SettingsList::RenderPath));
  Store(cvar::r_target_size, SelectedData(SettingsList::PostProcess));
  Store(cvar::r_shadows, IsChecked(SettingsCheck::Shadows));
  Store(cvar::n_drawfps, IsChecked(SettingsCheck::ShowFps));
  Store(cvar::r_environment, IsChecked(SettingsCheck::Environment));
  Store(cvar::r_anisotropy, SelectedData(SettingsList::Anisotropy));
  Store(cvar::r_samples, SelectedData(SettingsList::Antialiasing));
  // Stores the row position, -1 for none, matching how Open selects this list.
  Store(cvar::r_texture_lod, static_cast<float>(Selection(SettingsList::TextureQuality)));
  TakeChosenMode(chosen);
  Store(cvar::s_showconfigonstartup, IsChecked(SettingsCheck::ShowAtStart));
}

// Texts keep the row order, so a position here is the index OnSelect takes.
std::vector<std::string> SettingsDialog::Items(SettingsList list) const {
  std::vector<std::string> texts;
  for (const SettingsItem& item : ItemsOf(list)) texts.push_back(item.text);
  return texts;
}

// An index of -1 clears the selection; anything else outside the list is ignored.
void SettingsDialog::OnSelect(SettingsList list, int index) {
  ChoiceList& choice = lists[Index(list)];
  if (index < -1 || index >= static_cast<int>(choice.items.size())) return;
  choice.selection = index;
  if (list == SettingsList::Resolution) {
    // A new resolution starts at its highest rate, even where the old rate exists too.
    wantedRefreshRate = -1.0f;
    FillRefreshList(index < 0 ? -1 : static_cast<int>(choice.items[index].data));
  } else if (list == SettingsList::RefreshRate) {
    chosenModeIndex = index < 0 ? -1 : static_cast<int>(choice.items[index].data);
  }
}

// Changes only the model; the console variable follows in Confirm.
void SettingsDialog::OnCheck(SettingsCheck check, bool isChecked) { checks[Index(check)] = isChecked; }

// Returns 2 when the user cancels, else 1. Open may already have filled chosen by then; cancelling
// leaves that and the variables alone.
int RunSettingsDialog(bool isSettingsAsked, ChosenDisplayMode& chosen) {
  SettingsDialog dialog;
  bool isShown = false;
  {
    // The display is let go again before the window opens its own connection.
    const platform::DisplayModeQuery query;
    // The lambda refers to the local query, which works because Open uses the source only during
    // the call.
    isShown = dialog.Open(
        isSettingsAsked, [&](uint32_t number, platform::DisplayMode* mode) { return query.Get(number, mode); },
        chosen);
  }
  // Nobody can answer an unattended run: it goes on with the stored settings.
  if (!isShown || platform::IsUnattended()) return 1;
  switch (platform::RunSettingsWindow(dialog, "Korvel")) {
    case platform::SettingsResult::Confirmed:
      dialog.Confirm(chosen);
      return 1;
    case platform::SettingsResult::Cancelled:
      return 2;
    case platform::SettingsResult::NotShown:
      return 1;
  }
  return 1;
}

}  // namespace core
