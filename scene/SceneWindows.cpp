// The script functions that make interface windows: text windows, interface planes and
// video planes. The scene makes the object, its one bone and its controller; the child
// that shows something belongs to the kind registered for its tag.
#include <string>

#include "core/Log.h"
#include "scene/Scene.h"

namespace scene {

namespace {

// The z of every text window's corner; the plane and video windows take theirs from the caller's
// position.
constexpr float kTextWindowDepth = -30.0f;
constexpr const char* kTextWindowFont = "microtech";

// The object's name: the script name with every ".scv" taken out.
std::string WithoutScv(const char* scriptName) {
  // A null script name counts as empty, since a std::string must not be built from null.
  std::string name = scriptName ? scriptName : "";
  // After an erase the search resumes at the same index, because the text behind the match has
  // moved there: "a.scvb.scv" becomes "ab.scv", then "ab". The match is case-sensitive.
  for (size_t at = name.find(".scv"); at != std::string::npos; at = name.find(".scv", at)) name.erase(at, 4);
  return name;
}

}  // namespace

// Shared by the three creators below, which fill the setup first and afterwards set selectable
// and, for the planes, post EM_CREATE; neither happens here.
GAME_OBJECT* Scene::MakeWindow(GAME_OBJECT* parent, const char* tag, const WindowSetup& setup,
                               const core::vec3_t& corner, const char* objectName, const char* scriptName) {
  auto* object = new GAME_OBJECT;
  object->SetName(objectName);
  if (const WindowKind kind = services->FindWindowKind(tag)) {
    // A kind may return null; the window then goes on without a child and without a log line.
    if (LINK* const child = kind(*object, setup)) object->Attach(child);
  } else {
    WriteLogParams("Window \"%s\": no %s kind yet; the window comes without it.", objectName, tag);
  }
  // One bone whose box is the window's rectangle, its corner at the bone's origin.
  (void)object->MakeBones(1);
  (void)object->SetBonePosition(0, corner);
  // The bone sits at the corner, so the box centre lies half the size away from it. A 200 by 50
  // window gets centre and half extents (100, 25, 0) and radius 103.08, the half diagonal.
  const core::vec3_t halfSize(setup.width / 2, setup.height / 2, 0.0f);
  (void)object->SetBoneCenter(0, halfSize);
  (void)object->SetBoneBBox(0, halfSize.Len(), halfSize);
  // A window with a parent hangs on that parent and is not added to the interface list here.
  if (parent) {
    parent->Attach(object);
  } else {
    Add(object, kListInterface);
  }
  // Made last, when the object already has its bone, any child, and its place under the parent or
  // in the list.
  object->CreateController(scriptName ? scriptName : "", nullptr);
  return object;
}

GAME_OBJECT* Scene::CreateTextWindow(GAME_OBJECT* parent, const char* text, int x, int y, int dx, int dy,
                                     int charSize, int align, const char* scriptName) {
  WindowSetup setup;
  setup.width = static_cast<float>(dx);
  setup.height = static_cast<float>(dy);
  setup.charSize = static_cast<float>(charSize);
  setup.align = align;
  setup.text = text ? text : "";
  setup.fontName = kTextWindowFont;
  const core::vec3_t corner(static_cast<float>(x), static_cast<float>(y), kTextWindowDepth);
  // The temporary name string lives until this whole statement ends, so its c_str() stays valid
  // throughout the call.
  GAME_OBJECT* const object =
      MakeWindow(parent, "text_window", setup, corner, WithoutScv(scriptName).c_str(), scriptName);
  // Only a text window with a non-empty script name can be selected; the two plane creators set
  // this unconditionally.
  object->selectable = scriptName && scriptName[0] ? 1 : 0;
  return object;  // no EM_CREATE: scripts set their windows up themselves
}

GAME_OBJECT* Scene::CreateTextWindowi(int, int, int, int, int, int, int, const char*) { return nullptr; }

// The z of position is kept for the bone, while the z of size, uvPosition and uvSize is ignored.
GAME_OBJECT* Scene::CreateIFWindow(GAME_OBJECT* parent, const core::vec3_t& position, const core::vec3_t& size,
                                   const core::vec3_t& uvPosition, const core::vec3_t& uvSize, const char* texture,
                                   const char* scriptName) {
  WindowSetup setup;
  setup.width = size.x;
  setup.height = size.y;
  setup.textureName = texture ? texture : "";
  setup.uvX = uvPosition.x;
  setup.uvY = uvPosition.y;
  setup.uvWidth = uvSize.x;
  setup.uvHeight = uvSize.y;
  GAME_OBJECT* const object =
      MakeWindow(parent, "interface_plane", setup, position, WithoutScv(scriptName).c_str(), scriptName);
  object->selectable = 1;
  // Built after selectable is set; a message whose target is 0 is not posted, yet the window is
  // still returned.
  message create = MakeMessage(EM_CREATE, object->Handle());
  if (create.p_target != 0) (void)PostMessage(create);
  return object;
}

GAME_OBJECT* Scene::CreateAviWindow(const core::vec3_t& position, const core::vec3_t& size,
                                    const core::vec3_t& uvPosition, const core::vec3_t& uvSize, bool isKeyed,
                                    const char* aviName, const char* scriptName) {
  WindowSetup setup;
  setup.width = size.x;
  setup.height = size.y;
  setup.aviName = aviName ? aviName : "";
  setup.isKeyed = isKeyed;
  setup.uvX = uvPosition.x;
  setup.uvY = uvPosition.y;
  setup.uvWidth = uvSize.x;
  setup.uvHeight = uvSize.y;
  // With no parent the window goes into the interface list; its object name is empty, though the
  // script name still reaches the controller.
  GAME_OBJECT* const object = MakeWindow(nullptr, "avi_plane", setup, position, "", scriptName);
  object->selectable = 1;
  message create = MakeMessage(EM_CREATE, object->Handle());
  if (create.p_target != 0) (void)PostMessage(create);
  return object;
}

}  // namespace scene
