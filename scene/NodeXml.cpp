// Text helpers of the node writers and readers, and the kept elements of kinds that
// have not registered yet.
//
// Numbers are written and read in the C locale whatever the user's locale is; lines of
// scene files end with "\n\r" (line feed, then carriage return), as the game always
// wrote them.
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <vector>

#include "core/CLocale.h"
#include "platform/Xml.h"
#include "scene/Link.h"
#include "scene/SceneLocal.h"

namespace scene {

bool ReadIntAttribute(const platform::XmlNode& element, const char* name, int& value) {
  const char* text = element.Attribute(name);
  if (!text) return false;
  // strtol reads no locale-dependent characters; out-of-range text clamps to its end.
  const long number = std::strtol(text, nullptr, 10);
  value = number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : static_cast<int>(number);
  return true;
}

bool ReadFloatAttribute(const platform::XmlNode& element, const char* name, float& value) {
  const char* text = element.Attribute(name);
  if (!text) return false;
  value = static_cast<float>(core::ParseDoubleC(text));
  return true;
}

bool ReadObjectNames(const platform::XmlNode& element, int maxCount, std::vector<std::string>& names) {
  bool isCut = false;
  for (const platform::XmlNode* list = element.FirstChildElement("objects"); list;
       list = list->NextSiblingElement("objects")) {
    for (const platform::XmlNode* entry = list->FirstChildElement("object"); entry;
         entry = entry->NextSiblingElement("object")) {
      const char* name = entry->Attribute("name");
      if (!name) continue;
      if (int(names.size()) >= maxCount) {
        isCut = true;
        continue;
      }
      names.emplace_back(name);
    }
  }
  return isCut;
}

std::string WriteXmlVector(const char* name, const core::vec3_t& vector) {
  std::string text;
  AppendFormatC(text, "<%s x=\"%.4f\" y=\"%.4f\" z=\"%.4f\" />\n\r", name, vector.x, vector.y, vector.z);
  return text;
}

core::vec3_t ReadXmlVector(const platform::XmlNode& element) {
  core::vec3_t vector;
  ReadFloatAttribute(element, "x", vector.x);
  ReadFloatAttribute(element, "y", vector.y);
  ReadFloatAttribute(element, "z", vector.z);
  // The integer form of older editors: 1024 steps per unit.
  constexpr double kStep = 0.0009765625;
  const char* names[3] = {"ix", "iy", "iz"};
  float* fields[3] = {&vector.x, &vector.y, &vector.z};
  for (int i = 0; i < 3; ++i) {
    if (const char* text = element.Attribute(names[i])) {
      *fields[i] = static_cast<float>(core::ParseDoubleC(text) * kStep);
    }
  }
  return vector;
}

namespace {

void WriteStartTag(std::string& text, const platform::XmlNode& element, bool isEmpty) {
  text += '<';
  text += element.Name();
  for (int i = 0; i < element.AttributeCount(); ++i) {
    const platform::XmlAttribute* attribute = element.AttributeAt(i);
    text += ' ';
    text += attribute->name;
    text += "=\"";
    text += platform::EscapeXml(attribute->value);
    text += '"';
  }
  text += isEmpty ? "/>" : ">";
}

void WriteLeaf(std::string& text, const platform::XmlNode& node) {
  switch (node.Type()) {
    case platform::XmlNodeType::Text:
      text += platform::EscapeXml(node.Value());
      break;
    case platform::XmlNodeType::CData:
      text += "<![CDATA[" + node.Value() + "]]>";
      break;
    case platform::XmlNodeType::Comment:
      text += "<!--" + node.Value() + "-->";
      break;
    case platform::XmlNodeType::Element:
      break;
  }
}

}  // namespace

// Depth first without recursion: down into an element, else along, else up (closing
// each element left) and along.
std::string WriteElementText(const platform::XmlNode& element) {
  std::string text;
  const platform::XmlNode* node = &element;
  while (node) {
    if (node->IsElement()) {
      WriteStartTag(text, *node, node->FirstChild() == nullptr);
      if (node->FirstChild()) {
        node = node->FirstChild();
        continue;
      }
    } else {
      WriteLeaf(text, *node);
    }
    while (node != &element && !node->NextSibling()) {
      node = node->Parent();
      text += "</" + node->Name() + ">";
    }
    node = node == &element ? nullptr : node->NextSibling();
  }
  return text;
}

namespace {

// A node or link of a kind that has not registered: the element and its line end.
template <class Base>
class Kept final : public Base {
 public:
  explicit Kept(std::string elementText) : text(std::move(elementText)) {}
  std::string SaveXML() const override { return text; }
  Base* Clone() const override { return new Kept(text); }

 private:
  std::string text;
};

}  // namespace

LINK* MakeKeptNode(const platform::XmlNode& element) {
  return new Kept<LINK>(WriteElementText(element) + "\n\r");
}

ANILINK* MakeKeptAniLink(const platform::XmlNode& element) {
  return new Kept<ANILINK>(WriteElementText(element) + "\n\r");
}

}  // namespace scene
