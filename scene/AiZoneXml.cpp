// The "ai_zone" and "ai_point" elements of a room's "ai_area": reading them into the
// zone's points, computing the link distances, and writing them back byte for byte as
// the game writes them. The room reader (scene/RoomXml.cpp) calls these.
#include <unordered_map>

#include "core/Log.h"
#include "platform/Xml.h"
#include "scene/AiArea.h"
#include "scene/SceneLocal.h"

namespace scene {

void AppendAreaVector(std::string& text, const char* name, const core::vec3_t& vector) {
  AppendFormatC(text, "<%s x=\"%f\" y=\"%f\" z=\"%f\"/>\n\r", name, vector.x, vector.y, vector.z);
}

namespace {

// link_to = "link_to" { "link" }: the links in order; past the fourth they are
// ignored, one log line for the element.
void ReadLinks(AIPoint& point, const platform::XmlNode& linkTo, int roomNumber) {
  point.linkCount = 0;
  int ignoredCount = 0;
  for (const platform::XmlNode* child = linkTo.FirstChildElement("link"); child;
       child = child->NextSiblingElement("link")) {
    if (point.linkCount == AIPoint::kMaxLinks) {
      ++ignoredCount;
      continue;
    }
    AIPointLink& link = point.links[point.linkCount++];
    link = AIPointLink();
    ReadIntAttribute(*child, "to", link.to);
    ReadIntAttribute(*child, "how", link.how);
  }
  if (ignoredCount > 0) {
    WriteLogParams("Room %d, AI point %d: %d links, at most %d; the rest are ignored", roomNumber, point.id,
                   AIPoint::kMaxLinks + ignoredCount, AIPoint::kMaxLinks);
  }
}

}  // namespace

// ai_point = "ai_point" (id, type) { "position" | "link_to" }
void AIPoint::LoadXml(const platform::XmlNode& element, int roomNumber) {
  id = -1;
  type = -1;
  ReadIntAttribute(element, "id", id);
  ReadIntAttribute(element, "type", type);
  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (child->Name() == "position") {
      position = ReadXmlVector(*child);
      // Origin minus position, so a zero component stays +0 and is written "0.000000";
      // a point at the origin has no direction and keeps the zero vector.
      core::vec3_t().Sub(direction, position);
      direction.normalize();
    } else if (child->Name() == "link_to") {
      ReadLinks(*this, *child, roomNumber);  // its "num" is not trusted: the children count
    }
  }
}

std::string AIPoint::SaveXML() const {
  std::string text;
  AppendFormatC(text, "<ai_point id=\"%d\" type=\"%d\">\n\r", id, type);
  AppendAreaVector(text, "position", position);
  AppendAreaVector(text, "rotation", direction);
  if (linkCount > 0) {
    AppendFormatC(text, "<link_to num=\"%d\">\n\r", linkCount);
    for (int i = 0; i < linkCount; ++i) AppendFormatC(text, "<link to=\"%d\" how=\"%d\"/>\n\r", links[i].to, links[i].how);
    text += "</link_to>\n\r";
  }
  text += "</ai_point>\n\r";
  return text;
}

// ai_zone = "ai_zone" (points_num, radius, type) { "position" | ai_point }
void AIZone::LoadXml(const platform::XmlNode& element, int roomNumber) {
  int declaredCount = 0;
  ReadIntAttribute(element, "points_num", declaredCount);
  ReadFloatAttribute(element, "radius", radius);
  ReadIntAttribute(element, "type", type);

  // The array is sized by the points the file holds: "points_num" made it once, and a
  // file with more points than it said wrote past the array.
  int pointCount = 0;
  for (const platform::XmlNode* child = element.FirstChildElement("ai_point"); child;
       child = child->NextSiblingElement("ai_point")) {
    ++pointCount;
  }
  if (pointCount > declaredCount) {
    WriteLogParams("Room %d, AI zone: points_num is %d but %d ai_point elements follow; all are read", roomNumber,
                   declaredCount, pointCount);
  }
  points.clear();
  points.reserve(static_cast<size_t>(pointCount));

  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (child->Name() == "position") {
      position = ReadXmlVector(*child);
    } else if (child->Name() == "ai_point") {
      points.emplace_back();
      points.back().LoadXml(*child, roomNumber);
    }
  }
  ComputeLinkDistances();
}

void AIZone::ComputeLinkDistances() {
  // The first point of each id, as a scan from the front would find it.
  std::unordered_map<int, const AIPoint*> firstOfId;
  for (const AIPoint& point : points) firstOfId.emplace(point.id, &point);
  for (AIPoint& point : points) {
    for (int i = 0; i < point.linkCount; ++i) {
      AIPointLink& link = point.links[i];
      const auto found = firstOfId.find(link.to);
      if (found == firstOfId.end()) {
        link.distance = -1.0f;
        continue;
      }
      core::vec3_t between;
      found->second->position.Sub(between, point.position);
      link.distance = between.Len();
    }
  }
}

std::string AIZone::SaveXML() const {
  std::string text;
  AppendFormatC(text, "<ai_zone points_num=\"%d\" radius=\"%f\" type=\"%d\">\n\r", static_cast<int>(points.size()),
               radius, type);
  AppendAreaVector(text, "position", position);
  for (const AIPoint& point : points) text += point.SaveXML();
  text += "</ai_zone>\n\r";
  return text;
}

}  // namespace scene
