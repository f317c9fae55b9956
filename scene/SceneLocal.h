// What the files of scene/ share and nobody else sees: the text helpers of the node
// writers and readers, and the kept elements of kinds no folder has registered yet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scene/Link.h"

namespace platform {
class XmlNode;
}

namespace scene {

// printf in the C locale, appended to text.
void AppendFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// "<name x="%f" y="%f" z="%f"/>" and "\n\r": the vector line of the room and AI zone
// elements, six decimals and no blank before "/>" as those elements were always written
// (the node elements use WriteXmlVector's "%.4f" form).
void AppendAreaVector(std::string& text, const char* name, const core::vec3_t& vector);

// The element again as XML text: its tag, attributes and everything inside it, with
// text escaped so it reads back the same. Deep elements are written without recursion.
std::string WriteElementText(const platform::XmlNode& element);

// A node or link of a known tag whose kind has not registered: the element is kept as
// text and written back as it came, so a load and a save lose nothing.
LINK* MakeKeptNode(const platform::XmlNode& element);
ANILINK* MakeKeptAniLink(const platform::XmlNode& element);

// The object class table of scene files. Reading, a superclass or class name gives its
// code (0 for a name not in the table; a class name maps to one code whatever the
// superclass, and a few names are only read: "police2", "exit_area", the old monsters).
// Writing, the name comes from the superclass's column (weapons and items share one);
// null when the code has none there.
int SuperclassCode(std::string_view name);
int ClassCode(std::string_view name);
const char* SuperclassName(int superclass);
const char* ClassName(int superclass, int objectClass);

}  // namespace scene
