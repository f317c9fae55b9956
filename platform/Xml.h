// The XML document of the engine: a read-only tree of elements, text, CDATA sections and
// comments, built by expat from text held in memory. Namespaces are off (a prefix is
// part of the name) and white space between elements stays in the tree as text nodes,
// as every reader of scene, shader and material files expects.
//
// Texts are bytes. The parse does not decode: every byte of the file comes out as that
// byte, so Windows-1251 files without an encoding declaration load, and UTF-8 files give
// their UTF-8 bytes (converting is the reader's business, core/Cp1251.h). Only a
// character reference above &#255; comes out as its UTF-8 bytes. Comments are kept,
// inside the root and around it; processing instructions and the document type are not.
//
// Finding things is a walk: FirstChild / NextSibling, or FirstChildElement /
// NextSiblingElement by exact, case-sensitive name.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class XmlNodeType { Element, Text, CData, Comment };

struct XmlAttribute {
  std::string name;
  std::string value;
};

class XmlNode {
 public:
  XmlNodeType Type() const { return type; }
  bool IsElement() const { return type == XmlNodeType::Element; }

  // Element: its name. Text, CDATA, comment: "#text", "#cdata-section", "#comment".
  const std::string& Name() const { return name; }
  // Text, CDATA, comment: the text (adjacent text and entity references are one node);
  // element: empty.
  const std::string& Value() const { return value; }

  const XmlNode* FirstChild() const { return firstChild; }
  const XmlNode* NextSibling() const { return nextSibling; }
  const XmlNode* Parent() const { return parent; }

  // The first child element, or the next element after this one, whose name equals
  // name; any element when name is empty. Null when there is none.
  const XmlNode* FirstChildElement(std::string_view elementName = {}) const;
  const XmlNode* NextSiblingElement(std::string_view elementName = {}) const;

  // Attributes in document order; null outside 0 .. AttributeCount() - 1.
  int AttributeCount() const { return static_cast<int>(attributes.size()); }
  const XmlAttribute* AttributeAt(int index) const;
  // The value of the attribute of that exact name, or null.
  const char* Attribute(std::string_view attributeName) const;

 private:
  friend class XmlBuilder;
  friend class XmlDocument;
  XmlNodeType type = XmlNodeType::Element;
  std::string name;
  std::string value;
  std::vector<XmlAttribute> attributes;
  XmlNode* parent = nullptr;
  XmlNode* firstChild = nullptr;
  XmlNode* lastChild = nullptr;
  XmlNode* nextSibling = nullptr;
};

class XmlDocument {
 public:
  XmlDocument() = default;
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Builds the tree of text (the bytes of a file; a UTF-8 byte-order mark is skipped).
  // On false the tree is empty and ErrorText() holds expat's message with the place,
  // "not well-formed (invalid token) at line 3, column 7" (both counted from 1).
  // Costs one pass over the text and a node per element, text run and comment.
  [[nodiscard]] bool Parse(std::string_view text);

  // The top-level nodes: the root element and the comments around it.
  const XmlNode* FirstChild() const { return nodes.empty() ? nullptr : nodes.front().FirstChild(); }
  // The root element, or null before a successful parse.
  const XmlNode* Root() const { return nodes.empty() ? nullptr : nodes.front().FirstChildElement(); }

  const std::string& ErrorText() const { return errorText; }
  int ErrorLine() const { return errorLine; }
  int ErrorColumn() const { return errorColumn; }

 private:
  friend class XmlBuilder;
  std::deque<XmlNode> nodes;  // nodes[0] is the document; a deque keeps node addresses
  std::string errorText;
  int errorLine = 0;
  int errorColumn = 0;
};

// text with "&", "<", ">" and the double quote written as references, so any text can
// stand inside a double-quoted attribute or between elements of a file this layer reads
// back. Other bytes pass unchanged.
std::string EscapeXml(std::string_view text);

}  // namespace platform
