// The "area_objects" element of a scene file: reading the rooms with their planes,
// portals and AI data, linking the AI zones of neighbouring rooms, and writing the rooms
// back byte for byte as the game writes them (numbers "%f", lines ending in "\n\r", two
// blanks before "snd_env", no line end after "</portal>" and "</room>"; the level editor
// and stored saves were made so).
//
// Counts and numbers from the file are checked here: the room count before any room is
// made, room ids and portal counts before they pick a slot. A portal target is only
// logged: the walks never follow a target outside the rooms, and the portal is kept so
// the file is written back as it came.
#include "core/Log.h"
#include "platform/Xml.h"
#include "scene/AreaManager.h"
#include "scene/SceneLocal.h"

namespace scene {

namespace {

int CountChildren(const platform::XmlNode& element, const char* name) {
  int count = 0;
  for (const platform::XmlNode* child = element.FirstChildElement(name); child; child = child->NextSiblingElement(name))
    ++count;
  return count;
}

// The number n of a name "<prefix>n" with n in [first, last]; -1 for any other name.
int NumberedName(const std::string& name, const char* prefix, int first, int last) {
  const std::string start(prefix);
  if (name.size() != start.size() + 1 || name.compare(0, start.size(), start) != 0) return -1;
  const int number = name.back() - '0';
  return number >= first && number <= last ? number : -1;
}

// frustum = "frustum" { "plane1" .. "plane6" }
void ReadFrustum(Frustum& bounds, const platform::XmlNode& frustum) {
  for (const platform::XmlNode* child = frustum.FirstChildElement(); child; child = child->NextSiblingElement()) {
    const int number = NumberedName(child->Name(), "plane", 1, Frustum::kPlaneCount);
    if (number < 0) continue;
    Plane plane{0.0f, 0.0f, 0.0f, 0.0f};
    ReadFloatAttribute(*child, "a", plane.a);
    ReadFloatAttribute(*child, "b", plane.b);
    ReadFloatAttribute(*child, "c", plane.c);
    ReadFloatAttribute(*child, "d", plane.d);
    bounds.planes[number - 1] = plane;
  }
}

// portal = "portal" (linkto) { "point0" .. "point3" }
void ReadPortal(Portal& portal, const platform::XmlNode& element) {
  int target = 0;
  ReadIntAttribute(element, "linkto", target);
  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    const int number = NumberedName(child->Name(), "point", 0, 3);
    if (number >= 0) portal.points[number] = ReadXmlVector(*child);  // a corner not given keeps its value
  }
  portal.target = target;
}

// ai_plane = "ai_plane" (id, link_to, type) { "position" | "rotation" | "size" }
void ReadAiPlane(AIPlane& plane, const platform::XmlNode& element) {
  ReadIntAttribute(element, "id", plane.id);
  ReadIntAttribute(element, "link_to", plane.linkTo);
  ReadIntAttribute(element, "type", plane.type);
  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (child->Name() == "position") {
      plane.position = ReadXmlVector(*child);
    } else if (child->Name() == "rotation") {
      plane.rotation = ReadXmlVector(*child);
    } else if (child->Name() == "size") {
      ReadFloatAttribute(*child, "x", plane.sizeX);
      ReadFloatAttribute(*child, "y", plane.sizeY);
    }
  }
}

}  // namespace

// room = "room" (id, snd_env) { "frustum" | "portals" | "ai_area" }
void Room::ReadXml(const platform::XmlNode& roomElement, int roomNumber) {
  entryCount = 0;
  for (const platform::XmlNode* child = roomElement.FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (child->Name() == "frustum") {
      ReadFrustum(bounds, *child);
    } else if (child->Name() == "portals") {
      // portals = "portals" { portal }: a second element starts the portals again.
      portalCount = 0;
      const int givenCount = CountChildren(*child, "portal");
      for (const platform::XmlNode* portal = child->FirstChildElement("portal");
           portal && portalCount < kRoomPortalCapacity; portal = portal->NextSiblingElement("portal")) {
        ReadPortal(portals[portalCount++], *portal);
      }
      if (givenCount > kRoomPortalCapacity) {
        WriteLogParams("Room %d: %d portals, at most %d; the rest are ignored", roomNumber, givenCount,
                       kRoomPortalCapacity);
      }
    } else if (child->Name() == "ai_area") {
      // ai_area = "ai_area" { ai_plane | ai_zone }: counted first, then read in order.
      if (!aiPlanes.empty() || !aiZones.empty()) {
        WriteLogParams("Room %d: a second ai_area replaces its %d AI planes and %d AI zones", roomNumber,
                       static_cast<int>(aiPlanes.size()), static_cast<int>(aiZones.size()));
      }
      aiPlanes.clear();
      aiZones.clear();
      aiPlanes.reserve(static_cast<size_t>(CountChildren(*child, "ai_plane")));
      aiZones.reserve(static_cast<size_t>(CountChildren(*child, "ai_zone")));
      for (const platform::XmlNode* item = child->FirstChildElement(); item; item = item->NextSiblingElement()) {
        if (item->Name() == "ai_plane") {
          aiPlanes.emplace_back();
          ReadAiPlane(aiPlanes.back(), *item);
        } else if (item->Name() == "ai_zone") {
          aiZones.emplace_back();
          aiZones.back().LoadXml(*item, roomNumber);
        }
      }
    }
  }
}

std::string Room::WriteXml() const {
  std::string text;
  AppendFormatC(text, " snd_env=\"%d\">\n\r<frustum>\n\r", soundEnvironment);
  for (int i = 0; i < Frustum::kPlaneCount; ++i) {
    const Plane& plane = bounds.planes[i];
    AppendFormatC(text, "<plane%d a=\"%f\" b=\"%f\" c=\"%f\" d=\"%f\"/>\n\r", i + 1, plane.a, plane.b, plane.c,
                 plane.d);
  }
  text += "</frustum>\n\r<portals>\n\r";
  for (int i = 0; i < portalCount; ++i) {
    const Portal& portal = portals[i];
    AppendFormatC(text, "<portal linkto=\"%d\">\n\r", portal.target);
    static constexpr const char* kCornerNames[4] = {"point0", "point1", "point2", "point3"};
    for (int corner = 0; corner < 4; ++corner) AppendAreaVector(text, kCornerNames[corner], portal.points[corner]);
    text += "</portal>";
  }
  text += "</portals>\n\r<ai_area>\n\r";
  for (const AIPlane& plane : aiPlanes) {
    AppendFormatC(text, "<ai_plane id=\"%d\" link_to=\"%d\" type=\"%d\">\n\r", plane.id, plane.linkTo, plane.type);
    AppendAreaVector(text, "position", plane.position);
    AppendAreaVector(text, "rotation", plane.rotation);
    AppendFormatC(text, "<size x=\"%f\" y=\"%f\"/>\n\r</ai_plane>\n\r", plane.sizeX, plane.sizeY);
  }
  for (const AIZone& zone : aiZones) text += zone.SaveXML();
  text += "</ai_area>\n\r";
  return text;
}

// area_objects = "area_objects" { room }
bool AreaManager::ReadXml(const platform::XmlNode& areaObjects) {
  const int count = CountChildren(areaObjects, "room");
  if (count == 0) return false;
  if (count > kMaxRoomCount) {
    WriteLogParams("area_objects: %d rooms, at most %d; no room is read", count, kMaxRoomCount);
    return false;
  }
  if (roomCount > 0) {
    WriteLogParams("area_objects: a second element replaces the %d rooms read before", roomCount);
  }
  CreateRooms(count);  // the current room stays: the frame keeps it up

  int place = 0;
  for (const platform::XmlNode* element = areaObjects.FirstChildElement("room"); element;
       element = element->NextSiblingElement("room")) {
    ++place;
    int id = place;
    if (!ReadIntAttribute(*element, "id", id)) {
      WriteLogParams("area_objects: room element %d has no id; read as room %d", place, place);
    } else if (id < 1 || id > count) {
      WriteLogParams("area_objects: room element %d has id %d, not a room of 1 .. %d; skipped", place, id, count);
      continue;
    }
    int soundEnvironment = 0;
    ReadIntAttribute(*element, "snd_env", soundEnvironment);
    Room& room = rooms[id - 1];
    room.ReadXml(*element, id);
    room.soundEnvironment = soundEnvironment;
  }

  for (int i = 0; i < count; ++i) {
    const Room& room = rooms[i];
    for (int p = 0; p < room.portalCount; ++p) {
      const int target = room.portals[p].target;
      if (target < 1 || target > count) {
        WriteLogParams("Room %d, portal %d: linkto %d is not a room of 1 .. %d; it is never followed", i + 1, p + 1,
                       target, count);
      }
    }
  }
  LinkZones(count);
  return true;
}

std::string AreaManager::WriteXml() const {
  std::string text = "<area_objects>\n\r";
  for (int i = 0; i < roomCount; ++i) {
    AppendFormatC(text, "<room id=\"%d\" ", i + 1);
    text += rooms[i].WriteXml();
    text += "</room>";
  }
  text += "</area_objects>\n\r";
  return text;
}

void AreaManager::LinkZones(int count) {
  if (count > roomCount) count = roomCount;
  for (int i = 0; i < count; ++i) {
    for (AIZone& zone : rooms[i].aiZones) {
      if (zone.type != 0 && zone.type != 1) continue;
      for (int j = 0; j < count; ++j) {
        if (j == i) continue;
        for (const AIZone& other : rooms[j].aiZones) {
          if (other.type != 0 && zone.type != 1) continue;
          core::vec3_t between;
          other.position.Sub(between, zone.position);
          if (between.Len() <= 1.0f) zone.linkedRoom = j;
        }
      }
    }
  }
}

}  // namespace scene
