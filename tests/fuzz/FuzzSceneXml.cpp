// A scene document as a level and as the body of a save game: the input is loaded
// freshly into a scene with empty hooks (no render device, physics or game logic), the
// scene is written back (what the writer makes must parse), cleared, and the input is
// loaded again from a save file made of a header and the input.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/HandleTable.h"
#include "core/ResourceList.h"
#include "platform/Xml.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace {

constexpr size_t kHeaderBytes = 131096;

void WriteFile(const std::string& path, const std::string& text) {
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
}

// One game folder for the whole run: saves/ gets the quick save of each input. Inputs
// that include its documents reach the include limits: "self.xml" includes itself under
// another spelling, "fan0.xml" .. "fan5.xml" each include the next eight times (far
// past the budget of documents one read may open), "empty.xml" has no bytes.
const std::string& GameFolder() {
  static const std::string folder = [] {
    char name[] = "/tmp/korvel-fuzz-scene-XXXXXX";
    const char* made = mkdtemp(name);
    const std::string folder = made ? made : "/tmp";
    ::mkdir((folder + "/saves").c_str(), 0755);
    WriteFile(folder + "/self.xml", "<scene><includes><include name=\".//SELF.XML\"/></includes></scene>");
    WriteFile(folder + "/empty.xml", "");
    for (int i = 0; i < 6; ++i) {
      std::string text = "<scene><includes>";
      for (int k = 0; i < 5 && k < 8; ++k) text += "<include name=\"fan" + std::to_string(i + 1) + ".xml\"/>";
      WriteFile(folder + "/fan" + std::to_string(i) + ".xml", text + "</includes></scene>");
    }
    return folder;
  }();
  return folder;
}

void WriteBack(const scene::Scene& scene) {
  platform::XmlDocument again;
  if (!again.Parse(scene.WriteSceneXml())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  core::GetResourceList().SetGameFolder(GameFolder());
  core::ResetResourceList(0);
  (void)core::AddPath(".");  // the game folder's documents, for includes
  HandleTable handles;
  scene::NodeServices services(&handles);
  scene::InstallNodeServices(&services);
  {
    scene::Scene scene;
    scene.LoadLevelFromText(text);
    WriteBack(scene);
    scene.FreeScene(scene::kDeleteAll);
    scene.isLevelPresent = false;

    std::string save(kHeaderBytes, '\0');
    save.replace(0, 4, std::string("SAV\0", 4));
    save.append(text);
    WriteFile(GameFolder() + "/saves/quicksave.sav", save);
    scene.LoadGame(-1);
    WriteBack(scene);
  }
  scene::InstallNodeServices(nullptr);
  core::ResetResourceList(0);
  if (handles.LiveCount() != 0) __builtin_trap();  // every node and link gave its handle back
  return 0;
}
