// The object element of scene files: GAME_OBJECT's part of it (the attributes after
// the name, the controller's saved state and the position) and the scene's reader,
// which builds the object, its controller and child nodes, puts it into its list and
// room, posts EM_CREATE and restores the saved state.
//
// Attribute values are escaped on the way out (a name with a double quote, "&" or "<"
// once made a save that could not load) and decoded by the parser on the way in.
#include <cstring>

#include "core/Log.h"
#include "platform/Xml.h"
#include "scene/Scene.h"
#include "scene/SceneLocal.h"
#include "scene/SerialStream.h"

namespace scene {

namespace {

constexpr const char* kCursorName = "cursor";
constexpr int kNameLimit = 31;  // characters of an object name, without the terminator

void AppendAttribute(std::string& text, const char* name, const char* value) {
  text += name;
  text += "=\"";
  text += platform::EscapeXml(value);
  text += "\" ";
}

// The controller's state through a fresh stream; empty when it writes nothing.
std::string SavedState(ObjectController& controller) {
  SerialStream stream;  // writing
  controller.Serialize(&stream);
  return stream.ToHex();
}

}  // namespace

std::string GAME_OBJECT::SaveXML() const {
  std::string text;
  if (controller) AppendAttribute(text, "scriptname", controller->name);
  if (selectable) text += "selectable=\"1\" ";
  AppendFormatC(text, "UID=\"%i\" ", static_cast<int>(uid));
  if (const char* superclassName = SuperclassName(superclass)) {
    AppendAttribute(text, "superclass", superclassName);
    if (objectClass != 0) {
      const char* className = ClassName(superclass, objectClass);
      AppendAttribute(text, "class", className ? className : "");
    }
  }
  if (room != -1) AppendFormatC(text, "room=\"%i\" ", room + 1);
  text += ">\n\r";
  if (controller) {
    const std::string hex = SavedState(*controller);
    if (!hex.empty()) text += "<variables >" + hex + "</variables>";
  }
  text += POSITION_NODE::SaveXML();
  return text;
}

const char* Scene::CurrentDocument() const {
  return openDocuments.empty() ? "scene" : openDocuments.back().c_str();
}

// room = -1 | 1 .. room count; missing: the first room
void Scene::PlaceStaticObject(GAME_OBJECT& object, const platform::XmlNode& element) {
  int roomNumber = 1;
  const bool hasRoom = ReadIntAttribute(element, "room", roomNumber);
  if (hasRoom && roomNumber != -1 && (roomNumber < 1 || roomNumber > areas.RoomCount())) {
    // Rooms count from 1; a number outside them once indexed memory before or after
    // the rooms. It takes the rule of -1.
    WriteLogParams("%s: object \"%s\" names room %d of %d; placed as room -1.", CurrentDocument(),
                   object.name, roomNumber, areas.RoomCount());
    roomNumber = -1;
  }
  int roomIndex = roomNumber - 1;
  if (roomNumber == -1) roomIndex = hasOwnRooms ? -1 : 0;
  object.room = -1;
  if (!areas.IsRoomIndex(roomIndex)) return;
  if (!areas.GetRoom(roomIndex).AddEntry(&object)) {
    WriteLogParams("%s: room %d is full; object \"%s\" placed in no room.", CurrentDocument(),
                   roomIndex + 1, object.name);
    return;
  }
  object.room = roomIndex;
}

GAME_OBJECT* Scene::ReadObjectXml(const platform::XmlNode& element, int listKind) {
  SerialStream stream;  // the saved state, filled from "variables"
  if (!element.IsElement() || element.Name() != "object") return nullptr;
  const platform::XmlNode* const position = element.FirstChildElement("position");
  if (!position) return nullptr;
  const char* const fileName = CurrentDocument();

  auto* object = new GAME_OBJECT;
  const char* name = element.Attribute("name");
  if (!name) name = "";
  if (std::strlen(name) > kNameLimit) {
    WriteLogParams("%s: object name \"%s\" is longer than %d characters; cut.", fileName, name, kNameLimit);
  }
  // Named first, so what the position and its links log names the object.
  object->SetName(name);
  (void)object->LoadPosition(*position);  // a refused bone count is logged there
  int uid = 0;
  if (ReadIntAttribute(element, "UID", uid)) object->uid = static_cast<uint32_t>(uid);
  if (const char* text = element.Attribute("superclass")) object->superclass = SuperclassCode(text);
  if (const char* text = element.Attribute("class")) object->objectClass = ClassCode(text);
  const char* selectable = element.Attribute("selectable");
  if (selectable && std::strcmp(selectable, "1") == 0) object->selectable = 1;
  if (listKind == 0) PlaceStaticObject(*object, element);

  const char* scriptName = element.Attribute("scriptname");
  object->CreateController(scriptName ? scriptName : "", &element);
  ReadChildNodes(*object, element, listKind);
  for (const platform::XmlNode* variables = element.FirstChildElement("variables"); variables;
       variables = variables->NextSiblingElement("variables")) {
    for (const platform::XmlNode* child = variables->FirstChild(); child; child = child->NextSibling()) {
      if (child->Type() == platform::XmlNodeType::CData) stream.FromHex(child->Value());
    }
  }

  switch (listKind) {
    case kListDynamic: Add(object, kListDynamic); break;
    case kListPool: Add(object, kListPool); break;
    case kListInterface: Add(object, kListInterface); break;
    default: Add(object, 0); break;
  }
  if (std::strcmp(object->name, kCursorName) == 0) cursorObject = object;
  if (listKind != kListPool) {
    message create = MakeMessage(EM_CREATE, object->Handle());
    if (create.p_target != 0) (void)PostMessage(create);
  }
  if (object->GetController() && stream.Size() > 0) {
    // Set right before the call: nothing may make a stream in between.
    SetSerialDirection(SerialDirection::Reading);
    object->GetController()->Serialize(&stream);
  }
  return object;
}

}  // namespace scene
