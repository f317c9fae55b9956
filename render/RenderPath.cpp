// ChooseRenderPath in the order the checks have always run: the required extensions
// one by one (the first missing one is the one the player is told about), the optional
// ones, then the path. The message texts are the game's own, in Windows-1251.
#include "render/RenderPath.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/Console.h"
#include "core/MessageBox.h"
#include "render/NvOverlay.h"
#include "render/RenderDevice.h"
#include "render/RenderLog.h"

namespace render {

using E = GlExtension;
constexpr E kNone = E::Count;

const RenderPathInfo kRenderPaths[kRenderPathCount] = {
    {"NV20", "nv20", {E::NvRegisterCombiners, E::NvRegisterCombiners2, E::NvTextureShader}, 4, 96, 4, false},
    {"NV30", "nv30", {E::NvFragmentProgramOption, E::NvTextureExpandNormal, kNone}, 0, 250, 8, true},
    {"NV30x", "nv30x", {E::NvFragmentProgramOption, E::NvTextureExpandNormal, kNone}, 4, 250, 4, false},
    {"R200", "r200", {E::AtiFragmentShader, kNone, kNone}, 6, 192, 8, false},
    {"ARB", "arb", {E::ArbFragmentProgram, kNone, kNone}, 0, 250, 8, true},
    {"NV40", "nv40", {E::NvFragmentProgramOption, E::NvTextureExpandNormal, E::NvFragmentProgram2}, 0, 250, 8, true},
};

namespace {

// "Отсутствует поддержка ", the start of every text below.
#define KORVEL_NO_SUPPORT \
  "\xce\xf2\xf1\xf3\xf2\xf1\xf2\xe2\xf3\xe5\xf2 \xef\xee\xe4\xe4\xe5\xf0\xe6\xea\xe0 "

// "Видеосистема не поддерживается"
constexpr const char* kUnsupportedCaption =
    "\xc2\xe8\xe4\xe5\xee\xf1\xe8\xf1\xf2\xe5\xec\xe0 \xed\xe5 "
    "\xef\xee\xe4\xe4\xe5\xf0\xe6\xe8\xe2\xe0\xe5\xf2\xf1\xff";
// "Отсутствует поддержка пиксельных шейдеров"
constexpr const char* kNoPixelShaders =
    KORVEL_NO_SUPPORT "\xef\xe8\xea\xf1\xe5\xeb\xfc\xed\xfb\xf5 \xf8\xe5\xe9\xe4\xe5\xf0\xee\xe2";

// A required check: both extensions (the second may be kNone) must be there. A row
// without a text only loads its extension, at its place in the order.
struct RequiredCheck {
  E first;
  E second;
  const char* text;
};

const RequiredCheck kRequired[] = {
    // "Отсутствует поддержка массивов вертексов"
    {E::ExtDrawRangeElements, kNone,
     KORVEL_NO_SUPPORT "\xec\xe0\xf1\xf1\xe8\xe2\xee\xe2 \xe2\xe5\xf0\xf2\xe5\xea\xf1\xee\xe2"},
    // "Отсутствует поддержка мультитекстурирования"
    {E::ArbMultitexture, kNone,
     KORVEL_NO_SUPPORT "\xec\xf3\xeb\xfc\xf2\xe8\xf2\xe5\xea\xf1\xf2\xf3\xf0\xe8\xf0\xee\xe2\xe0\xed\xe8\xff"},
    // "Отсутствует поддержка вертексных буферов"
    {E::ArbVertexBufferObject, kNone,
     KORVEL_NO_SUPPORT "\xe2\xe5\xf0\xf2\xe5\xea\xf1\xed\xfb\xf5 \xe1\xf3\xf4\xe5\xf0\xee\xe2"},
    // "Отсутствует поддержка внеэкранных буферов"
    {E::WglArbPbuffer, kNone,
     KORVEL_NO_SUPPORT "\xe2\xed\xe5\xfd\xea\xf0\xe0\xed\xed\xfb\xf5 \xe1\xf3\xf4\xe5\xf0\xee\xe2"},
    {E::SgisGenerateMipmap, kNone, nullptr},
    // "Отсутствует поддержка отрисовки в текстуру"
    {E::WglArbRenderTexture, kNone,
     KORVEL_NO_SUPPORT "\xee\xf2\xf0\xe8\xf1\xee\xe2\xea\xe8 \xe2 \xf2\xe5\xea\xf1\xf2\xf3\xf0\xf3"},
    // "Отсутствует поддержка сжатых текстур"
    {E::ArbTextureCompression, kNone,
     KORVEL_NO_SUPPORT "\xf1\xe6\xe0\xf2\xfb\xf5 \xf2\xe5\xea\xf1\xf2\xf3\xf0"},
    // "Отсутствует поддержка кубических карт"
    {E::TextureCubeMap, kNone,
     KORVEL_NO_SUPPORT "\xea\xf3\xe1\xe8\xf7\xe5\xf1\xea\xe8\xf5 \xea\xe0\xf0\xf2"},
    // "Отсутствует поддержка необходимой адресации текстур"
    {E::ArbTextureBorderClamp, E::TextureMirroredRepeat,
     KORVEL_NO_SUPPORT "\xed\xe5\xee\xe1\xf5\xee\xe4\xe8\xec\xee\xe9 \xe0\xe4\xf0\xe5\xf1\xe0\xf6\xe8\xe8 "
     "\xf2\xe5\xea\xf1\xf2\xf3\xf0"},
    // "Отсутствует поддержка прямоугольных текстур"
    {E::TextureRectangle, kNone,
     KORVEL_NO_SUPPORT "\xef\xf0\xff\xec\xee\xf3\xe3\xee\xeb\xfc\xed\xfb\xf5 \xf2\xe5\xea\xf1\xf2\xf3\xf0"},
    // "Отсутствует поддержка вертексных шейдеров"
    {E::ArbVertexProgram, kNone,
     KORVEL_NO_SUPPORT "\xe2\xe5\xf0\xf2\xe5\xea\xf1\xed\xfb\xf5 \xf8\xe5\xe9\xe4\xe5\xf0\xee\xe2"},
};

#undef KORVEL_NO_SUPPORT

const E kOptional[] = {
    E::ExtTexture3D,           E::NvRegisterCombiners,     E::NvRegisterCombiners2,
    E::NvTextureShader,        E::AtiFragmentShader,       E::ArbFragmentProgram,
    E::NvVertexProgram2Option, E::NvFragmentProgramOption, E::NvVertexProgram3,
    E::NvFragmentProgram2,     E::ArbMultisample,          E::NvTextureExpandNormal,
    E::WglNvRenderTextureRectangle, E::WglAtiRenderTextureRectangle,
};

// Both loaded, whatever the first gave, as the checks always loaded them.
bool LoadRequired(const RequiredCheck& check) {
  const bool hasFirst = LoadExtension(check.first);
  const bool hasSecond = check.second == kNone || LoadExtension(check.second);
  return hasFirst && hasSecond;
}

bool IsAvailable(int path) {
  for (const E extension : kRenderPaths[path].required) {
    if (extension != kNone && !glExtensions.Has(extension)) return false;
  }
  return true;
}

// r_renderpath as the choice reads it: -1 for automatic (any negative value), the path
// its integer part names, or kRenderPathCount for anything at 6 or above and for a
// value that is no number at all (a hand-edited config.cfg), which is never available.
int RequestedPath(const core::ConsoleEntry* entry) {
  if (!entry) return -1;
  const float value = entry->Float();
  if (std::isnan(value) || value >= kRenderPathCount) return kRenderPathCount;
  return value < 0.0f ? -1 : static_cast<int>(value);
}

// The NVIDIA cards whose fragment programs run too slowly: path 2 instead of path 1.
bool IsSlowNvidiaCard(uint32_t vendorId, uint32_t deviceId) {
  return vendorId == 0x10DE && ((deviceId >= 0x310 && deviceId <= 0x32F) ||
                                (deviceId >= 0x340 && deviceId <= 0x34F));
}

int ChooseAutomatically(uint32_t vendorId, uint32_t deviceId) {
  if (IsAvailable(5)) return 5;
  if (IsAvailable(1)) {
    if (!IsSlowNvidiaCard(vendorId, deviceId)) return 1;
    PrintRenderLine("Slow nVidia card detected, switching to ts1.3");
    return 2;
  }
  if (IsAvailable(4)) return 4;
  if (IsAvailable(0)) return 0;
  return 3;
}

std::string ReadFirstLine(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

bool ChooseRenderPath(RenderDevice& device) {
  for (const RequiredCheck& check : kRequired) {
    if (!LoadRequired(check) && check.text) {
      core::ShowMessageBox(check.text, kUnsupportedCaption, core::MessageIcon::Error);
      return false;
    }
  }
  core::ConsoleEntry* const renderPathVariable = core::cvar::r_renderpath;
  int requested = RequestedPath(renderPathVariable);
  RemoveNvOverlay();
  ApplyNvOverlay(requested);
  for (const E extension : kOptional) (void)LoadExtension(extension);

  const GlLimits& limits = glExtensions.limits;
  device.textureUnits = limits.textureUnits;
  bool isAnyAvailable = false;
  for (int path = 0; path < kRenderPathCount; ++path) isAnyAvailable |= IsAvailable(path);
  if (!isAnyAvailable) {
    core::ShowMessageBox(kNoPixelShaders, kUnsupportedCaption, core::MessageIcon::Error);
    return false;
  }
  if (requested >= kRenderPathCount || (requested >= 0 && !IsAvailable(requested))) {
    requested = -1;  // only a variable that exists can ask for a path
    renderPathVariable->floatValue = -1.0f;
    renderPathVariable->modified = true;
  }
  uint32_t vendorId = 0, deviceId = 0;
  (void)GetDisplayDeviceIds(vendorId, deviceId);
  const int path = requested >= 0 ? requested : ChooseAutomatically(vendorId, deviceId);

  const RenderPathInfo& info = kRenderPaths[path];
  device.renderPath = path;
  device.textureUnits = info.textureUnits > 0 ? info.textureUnits : limits.textureImageUnits;
  device.isArbFragmentProgramPath = info.isArbFragmentProgram;
  if (device.textureUnits > kMaxTextureUnits) device.textureUnits = kMaxTextureUnits;
  int parameters = limits.vertexParameters;
  if (parameters > info.parameterCap) parameters = info.parameterCap;
  if (parameters > kMaxVertexParameters) parameters = kMaxVertexParameters;
  // Sixteen parameters are the transforms; each bone takes three. A driver with fewer
  // than sixteen gets no bones rather than a negative count.
  device.maxHardwareBones = parameters > 16 ? (parameters - 16) / 3 : 0;
  PrintRenderLine("Render: set path %d (%s), max HW bones %d", path, info.name,
                  device.maxHardwareBones);
  return true;
}

uint32_t ParseHexNumber(std::string_view text) {
  uint32_t value = 0;
  for (const char c : text) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return 0;
    }
    value = value * 16 + digit;
  }
  return value;
}

std::string DisplayDeviceIdText() {
  if (const char* text = std::getenv(kDisplayDeviceEnvironment)) return text;
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::directory_iterator entry("/sys/bus/pci/devices", error), end; !error && entry != end;
       entry.increment(error)) {
    if (ReadFirstLine(entry->path() / "boot_vga") != "1") continue;
    const unsigned long vendorId = std::strtoul(ReadFirstLine(entry->path() / "vendor").c_str(), nullptr, 16);
    const unsigned long deviceId = std::strtoul(ReadFirstLine(entry->path() / "device").c_str(), nullptr, 16);
    char text[64];
    std::snprintf(text, sizeof text, "PCI\\VEN_%04lX&DEV_%04lX", vendorId & 0xFFFF, deviceId & 0xFFFF);
    return text;
  }
  return "";
}

bool GetDisplayDeviceIds(uint32_t& vendorId, uint32_t& deviceId) {
  const std::string text = DisplayDeviceIdText();
  constexpr size_t kVendorAt = 8, kDeviceAt = 17, kDigits = 4;
  if (text.size() < kDeviceAt + kDigits) return false;
  vendorId = ParseHexNumber(std::string_view(text).substr(kVendorAt, kDigits));
  deviceId = ParseHexNumber(std::string_view(text).substr(kDeviceAt, kDigits));
  return true;
}

}  // namespace render
