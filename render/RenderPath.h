// The capability check and the choice of render path, made once when the render device
// starts. A render path fixes how a shader pass's fragment stage is written (NV texture
// shader with register combiners, ATI fragment shader or ARB fragment program), which
// child of each shader setup is read, how many texture units a pass may bind and how
// many bones a vertex program may skin with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "render/GlExtensions.h"

namespace render {

class RenderDevice;

constexpr int kRenderPathCount = 6;
constexpr int kMaxTextureUnits = 16;
constexpr int kMaxVertexParameters = 250;  // (250 - 16) / 3 = 78 bones at most

struct RenderPathInfo {
  const char* name;          // "NV20" ... "NV40", as the log line shows it
  const char* setupElement;  // the child of a shader setup read on this path
  GlExtension required[3];   // all of them; GlExtension::Count ends the list
  int textureUnits;          // 0: GL_MAX_TEXTURE_IMAGE_UNITS_ARB
  int parameterCap;          // caps the vertex-program parameter limit
  int defaultAnisotropy;
  bool isArbFragmentProgram;
};

// Paths 0 "NV20", 1 "NV30", 2 "NV30x", 3 "R200", 4 "ARB", 5 "NV40".
extern const RenderPathInfo kRenderPaths[kRenderPathCount];

// Decides whether the hardware can run the game and with which path; reads the loaded
// GL and WGL strings (glExtensions), loads every extension it tests, reads and may
// rewrite r_renderpath, and writes the path, texture units, hardware bones and the ARB
// fragment-program flag into the device. False after a message box saying what is
// missing. Once per start, with the context current.
[[nodiscard]] bool ChooseRenderPath(RenderDevice& device);

// The value of a text of hexadecimal digits; empty text or any other character gives 0.
uint32_t ParseHexNumber(std::string_view text);

// The environment variable that stands in for the primary display device's id text.
constexpr const char* kDisplayDeviceEnvironment = "KORVEL_DISPLAY_DEVICE_ID";

// The id text of the primary display device, "PCI\VEN_vvvv&DEV_dddd" as Windows gives
// it: from KORVEL_DISPLAY_DEVICE_ID when set, else from sysfs (the PCI device whose
// boot_vga is 1); empty when there is none.
std::string DisplayDeviceIdText();

// The PCI vendor and device ids of the primary display device, read from the id text
// at positions 8 to 11 and 17 to 20. False, leaving both as they were, when the text is
// empty or too short for them.
bool GetDisplayDeviceIds(uint32_t& vendorId, uint32_t& deviceId);

}  // namespace render
