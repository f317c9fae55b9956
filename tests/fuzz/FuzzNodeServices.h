// What the fuzz targets of scene files share: the input read as one XML document, and
// node services of their own for its one run, from which every node and link made takes
// its handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/HandleTable.h"
#include "platform/Xml.h"
#include "scene/NodeServices.h"

// False when the input is no XML document.
inline bool ParseFuzzInput(const uint8_t* data, size_t size, platform::XmlDocument& document) {
  return document.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
}

// Installed while it lives. With checkHandles, its end traps when a node or link did not
// give its handle back.
class FuzzNodeServices {
 public:
  explicit FuzzNodeServices(bool checkHandles = true) : isChecking(checkHandles) {
    scene::InstallNodeServices(&services);
  }
  ~FuzzNodeServices() {
    scene::InstallNodeServices(nullptr);
    if (isChecking && handles.LiveCount() != 0) __builtin_trap();
  }
  FuzzNodeServices(const FuzzNodeServices&) = delete;
  FuzzNodeServices& operator=(const FuzzNodeServices&) = delete;

  HandleTable handles;
  scene::NodeServices services{&handles};

 private:
  bool isChecking;
};
