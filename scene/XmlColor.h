// The colour element of scene files: an empty element with the attributes r, g, b, a,
// named by its caller ("color", "shaft_color", "specular_color" ...). The scene's
// lighting and fog, the materials and the node kinds of objects/ read and write their
// colours through this one pair; the vector pair is in scene/Link.h.
#pragma once

#include <string>

namespace platform {
class XmlNode;
}

namespace scene {

// Four floats in the order files and the renderer use them; 0 .. 1 by convention, not
// checked (levels brighten with values above 1).
struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;
};

// The four floats of a record that keeps its colour as an array (r, g, b, a).
inline Color ColorOf(const float* rgba) { return Color{rgba[0], rgba[1], rgba[2], rgba[3]}; }
inline void StoreColor(float* rgba, const Color& color) {
  rgba[0] = color.r;
  rgba[1] = color.g;
  rgba[2] = color.b;
  rgba[3] = color.a;
}

// "<name r="1.0000" g="0.5000" b="0.0000" a="1.0000" />" and "\n\r": each value "%.4f"
// in the C locale, each attribute followed by one blank.
std::string WriteXmlColor(const char* name, const Color& color);
// r, g, b, a from the attributes of those names, in the C locale; a missing one is 1.0
// and text that does not start with a number reads 0.
Color ReadXmlColor(const platform::XmlNode& element);

}  // namespace scene
