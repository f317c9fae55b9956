// The colour element, written and read as the vector element is (scene/NodeXml.cpp).
#include "scene/XmlColor.h"

#include "platform/Xml.h"
#include "scene/SceneLocal.h"

namespace scene {

std::string WriteXmlColor(const char* name, const Color& color) {
  std::string text;
  AppendFormatC(text, "<%s r=\"%.4f\" g=\"%.4f\" b=\"%.4f\" a=\"%.4f\" />\n\r", name, color.r, color.g, color.b,
               color.a);
  return text;
}

Color ReadXmlColor(const platform::XmlNode& element) {
  Color color;  // a missing component stays 1
  ReadFloatAttribute(element, "r", color.r);
  ReadFloatAttribute(element, "g", color.g);
  ReadFloatAttribute(element, "b", color.b);
  ReadFloatAttribute(element, "a", color.a);
  return color;
}

}  // namespace scene
