/*
 * Turns XML text held in memory into a tree of nodes owned by the document. XmlDocument::Parse
 * sets up an expat parser and a builder, and expat calls the builder's static handlers in document
 * order. The handlers hang new nodes under the element that is open, and start and end tags move
 * that position down and up. Expat's UTF-8 output is turned back into the bytes of the source on
 * the way. A failed parse drops the partial tree and keeps only the message and its position.
 */
#include "platform/Xml.h"

#include <expat.h>

#include <climits>
#include <memory>

namespace platform {
namespace {

// The parser is told every file is ISO-8859-1, whatever it declares: each byte becomes
// the code point of its value, and AppendBytes turns those back into the bytes.
constexpr char kByteEncoding[] = "ISO-8859-1";

// Appends expat's UTF-8 as bytes: code points up to 0xFF as one byte each, anything
// larger (only a character reference gives one) as its UTF-8 sequence.
void AppendBytes(std::string& out, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if ((lead == 0xC2 || lead == 0xC3) && i + 1 < length) {
      // Byte 0xE9 reaches expat as U+00E9 and comes back as C3 A9: 0xC3 & 3 is 3, shifted to 0xC0,
      // and 0xA9 & 0x3F is 0x29, together 0xE9 again.
      out += static_cast<char>(((lead & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
      ++i;
    } else {
      // ASCII and longer sequences pass here. The later bytes of a sequence lie in 0x80..0xBF, so
      // none is taken for a C2 or C3 lead.
      out += static_cast<char>(lead);
    }
  }
}

std::string Bytes(const char* text) {
  std::string out;
  AppendBytes(out, text, std::char_traits<char>::length(text));
  return out;
}

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

// Receives expat's callbacks and hangs the nodes into the document.
class XmlBuilder {
 public:
  // The document must already hold its #document node, since the top-level nodes are hung under
  // nodes.front().
  explicit XmlBuilder(XmlDocument& document) : document(document), current(&document.nodes.front()) {}

  static void OnStartElement(void* self, const char* name, const char** attributes) {
    auto& builder = *static_cast<XmlBuilder*>(self);
    XmlNode& node = builder.Append(XmlNodeType::Element, Bytes(name));
    // Expat gives names and values in turn and ends the array with a null name.
    for (int i = 0; attributes[i]; i += 2) node.attributes.push_back({Bytes(attributes[i]), Bytes(attributes[i + 1])});
    builder.current = &node;
  }

  static void OnEndElement(void* self, const char*) {
    auto& builder = *static_cast<XmlBuilder*>(self);
    // Expat reports an end tag only for the matching open element, so this climbs no higher than
    // the #document node.
    builder.current = builder.current->parent;
  }

  static void OnCharacters(void* self, const char* text, int length) {
    auto& builder = *static_cast<XmlBuilder*>(self);
    XmlNode* last = builder.current->lastChild;
    const XmlNodeType type = builder.isInCData ? XmlNodeType::CData : XmlNodeType::Text;
    // Expat hands text over in pieces (at line ends, entity references, buffer ends);
    // a run of them is one node. A CDATA section has its node from its start.
    if (!last || last->type != type || (type == XmlNodeType::Text && builder.isTextClosed)) {
      last = &builder.Append(type, builder.isInCData ? "#cdata-section" : "#text");
    }
    builder.isTextClosed = false;
    AppendBytes(last->value, text, static_cast<size_t>(length));
  }

  static void OnStartCData(void* self) {
    auto& builder = *static_cast<XmlBuilder*>(self);
    // Made here rather than at the first text, so an empty section still gets a node and two
    // adjoining sections stay apart.
    builder.Append(XmlNodeType::CData, "#cdata-section");
    builder.isInCData = true;
  }

  static void OnEndCData(void* self) {
    auto& builder = *static_cast<XmlBuilder*>(self);
    builder.isInCData = false;
    builder.isTextClosed = true;
  }

  static void OnComment(void* self, const char* text) {
    auto& builder = *static_cast<XmlBuilder*>(self);
    builder.Append(XmlNodeType::Comment, "#comment").value = Bytes(text);
    builder.isTextClosed = true;
  }

 private:
  // Links a new node as the last child of current. Growing a deque at its end leaves the earlier
  // nodes in place, so the raw links between them stay valid.
  XmlNode& Append(XmlNodeType type, std::string name) {
    XmlNode& node = document.nodes.emplace_back();
    node.type = type;
    node.name = std::move(name);
    node.parent = current;
    if (current->lastChild) {
      current->lastChild->nextSibling = &node;
    } else {
      current->firstChild = &node;
    }
    current->lastChild = &node;
    isTextClosed = false;
    return node;
  }

  XmlDocument& document;
  XmlNode* current;
  bool isInCData = false;
  bool isTextClosed = false;  // the next text starts a node of its own
};

const XmlNode* XmlNode::FirstChildElement(std::string_view elementName) const {
  for (const XmlNode* node = firstChild; node; node = node->nextSibling) {
    if (node->IsElement() && (elementName.empty() || node->name == elementName)) return node;
  }
  return nullptr;
}

const XmlNode* XmlNode::NextSiblingElement(std::string_view elementName) const {
  for (const XmlNode* node = nextSibling; node; node = node->nextSibling) {
    if (node->IsElement() && (elementName.empty() || node->name == elementName)) return node;
  }
  return nullptr;
}

const XmlAttribute* XmlNode::AttributeAt(int index) const {
  return index >= 0 && index < AttributeCount() ? &attributes[index] : nullptr;
}

// Expat refuses two attributes of one name on an element, so the first match is the only one.
const char* XmlNode::Attribute(std::string_view attributeName) const {
  for (const XmlAttribute& attribute : attributes) {
    if (attribute.name == attributeName) return attribute.value.c_str();
  }
  return nullptr;
}

std::string EscapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c; break;
    }
  }
  return out;
}

bool XmlDocument::Parse(std::string_view text) {
  // Pointers into an earlier tree are invalid from here on, even when this parse fails.
  nodes.clear();
  errorText.clear();
  errorLine = errorColumn = 0;
  // Read as ISO-8859-1, the mark would be three characters before the root, which is not
  // well-formed.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (text.size() > INT_MAX) {
    errorText = "document too large";
    return false;
  }
  const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(kByteEncoding));
  if (!parser) {
    errorText = "out of memory";
    return false;
  }
  XmlNode& document = nodes.emplace_back();
  document.name = "#document";
  XmlBuilder builder(*this);
  XML_SetUserData(parser.get(), &builder);
  XML_SetElementHandler(parser.get(), XmlBuilder::OnStartElement, XmlBuilder::OnEndElement);
  XML_SetCharacterDataHandler(parser.get(), XmlBuilder::OnCharacters);
  XML_SetCdataSectionHandler(parser.get(), XmlBuilder::OnStartCData, XmlBuilder::OnEndCData);
  XML_SetCommentHandler(parser.get(), XmlBuilder::OnComment);
  if (XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK) {
    return true;
  }
  errorLine = static_cast<int>(XML_GetCurrentLineNumber(parser.get()));
  // Expat counts lines from 1 but columns from 0.
  errorColumn = static_cast<int>(XML_GetCurrentColumnNumber(parser.get())) + 1;
  errorText = std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at line " +
              std::to_string(errorLine) + ", column " + std::to_string(errorColumn);
  // Nodes built before the error go, so Root and FirstChild return null.
  nodes.clear();
  return false;
}

}  // namespace platform
