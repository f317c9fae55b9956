// Writing the scene document, the body of every save game: the loading screen, the
// lighting, the fog, the search list, the camera, the object lists, the rooms and the
// wallmarks, in the order the reader's passes expect them. Lines end "\n\r" (line feed,
// then carriage return), as stored saves and the level editor have them.
//
// The text grows as it is written; the fixed 6,000,000-byte buffer it once went into
// could be overrun by a big level.
#include "core/ResourceList.h"
#include "core/Trig.h"
#include "platform/Xml.h"
#include "scene/Scene.h"
#include "scene/SceneLocal.h"
#include "scene/SerialStream.h"

namespace scene {

namespace {

constexpr const char* kInvalidTexture = "_invalid";

bool IsTextureNamed(const std::string& name) { return !name.empty() && name != kInvalidTexture; }

std::string WriteCameraXml(const SceneCamera& camera) {
  std::string text;
  AppendFormatC(text, "<camera fov=\"%.4f\">\n\r", camera.fovDeg);
  const float* m = camera.matrix.m;
  text += WriteXmlVector("position", core::vec3_t(m[12], m[13], m[14]));
  core::vec3_t angles;
  (void)camera.matrix.GetEulerAngles(angles);  // near the poles z folds into x: still the same turn
  angles.ScaleAssign(core::kRadToDeg);
  text += WriteXmlVector("rotation", angles);
  text += "</camera>";
  return text;
}

}  // namespace

// Dynamic and interface objects stop before the next game node of their chain (an
// object hung on them is listed and written on its own); static and pool objects write
// the whole chain.
//
// A static object in no room of a level with rooms of its own says so with room="-1":
// without the attribute the reader puts it into the first room, so every save and load
// used to move such objects there.
void Scene::AppendObjectList(std::string& text, const char* elementName, const std::vector<GAME_OBJECT*>& list,
                             int listKind) const {
  const bool isWholeChain = listKind == 0 || listKind == kListPool;
  AppendFormatC(text, "<%s>\n\r", elementName);
  for (const GAME_OBJECT* object : list) {
    if (object->bones.empty()) continue;
    text += "<object name=\"" + platform::EscapeXml(object->name) + "\" ";
    if (listKind == 0 && hasOwnRooms && object->room == -1) text += "room=\"-1\" ";
    for (const LINK* node = object; node; node = node->GetChild()) {
      if (node != object && !isWholeChain && node->GetType() == kLinkTypeGameNode) break;
      text += node->SaveXML();
    }
    text += "</object>\n\r";
  }
  AppendFormatC(text, "</%s>\n\r", elementName);
}

std::string Scene::WriteSceneXml() const {
  std::string text;
  if (IsTextureNamed(loadingScreen)) {
    text += "<scene screen=\"" + platform::EscapeXml(loadingScreen) + "\">\n\r";
  } else {
    text += "<scene>\n\r";
  }
  text += "<lighting>";
  text += WriteXmlColor("ambient_color", Color{ambientColour.x, ambientColour.y, ambientColour.z, ambientAlpha});
  text += hooks.writeLightmap ? hooks.writeLightmap() : lightmapXml;
  text += "</lighting>\n\r";

  AppendFormatC(text, "<fog start = \"%f\" end = \"%f\" ", fog.startDist, fog.endDist);
  if (IsTextureNamed(fog.skyTexture)) text += "sky = \"" + platform::EscapeXml(fog.skyTexture) + "\" ";
  if (IsTextureNamed(fog.cloudTexture)) text += "cloud = \"" + platform::EscapeXml(fog.cloudTexture) + "\" ";
  text += ">";
  text += WriteXmlColor("color", fog.colour);
  text += "</fog>\n\r";

  text += core::SaveResourceListXML();
  text += WriteCameraXml(camera);
  AppendObjectList(text, "static_objects", staticObjects, 0);
  AppendObjectList(text, "dynamic_objects", dynamicObjects, kListDynamic);
  AppendObjectList(text, "pool_objects", pool->objects, kListPool);
  text += areas.WriteXml();
  AppendObjectList(text, "interface_objects", interfaceObjects, kListInterface);

  std::string wallmarks;
  if (hooks.serializeWallmarks) {
    SerialStream stream;  // writing
    hooks.serializeWallmarks(stream);
    wallmarks = stream.ToHex();
  } else if (!wallmarkHex.empty()) {
    wallmarks = "<![CDATA[" + wallmarkHex + "]]>";
  }
  if (!wallmarks.empty()) text += "<wallmarks >" + wallmarks + "</wallmarks>";
  text += "</scene>\n\r";
  return text;
}

}  // namespace scene
