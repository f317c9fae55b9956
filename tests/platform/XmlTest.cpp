/*
 * Parses short XML strings into trees of nodes and checks the nodes, attributes and error text
 * that come out. The usual path is to build a document, parse, and stop with an assertion if that
 * fails or a needed node is missing, since the next steps follow pointers into the tree. The
 * tables of whole documents use a fresh XmlDocument for each row, so no row sees what another left
 * behind; the last test parses again into the same document and checks what remains. The Children
 * helper turns child nodes into short strings, so that order, kind and content are compared in one
 * step.
 */
#include "platform/Xml.h"

#include <gtest/gtest.h>

namespace {

using platform::XmlDocument;
using platform::XmlNode;
using platform::XmlNodeType;

// Type letter and value of each child: E<name>, T<text>, C<cdata>, #<comment>.
std::vector<std::string> Children(const XmlNode* node) {
  std::vector<std::string> out;
  for (const XmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
    switch (child->Type()) {
      case XmlNodeType::Element: out.push_back("E" + child->Name()); break;
      case XmlNodeType::Text: out.push_back("T" + child->Value()); break;
      case XmlNodeType::CData: out.push_back("C" + child->Value()); break;
      case XmlNodeType::Comment: out.push_back("#" + child->Value()); break;
    }
    // A wrong parent link is reported but does not stop the walk, so each tree compared through
    // Children has its upward links checked along with its order.
    EXPECT_EQ(child->Parent(), node);
  }
  return out;
}

TEST(XmlTest, TreeKeepsElementsWhiteSpaceCDataAndComments) {
  XmlDocument document;
  ASSERT_TRUE(document.Parse(
      "<?xml version=\"1.0\"?>\n<!-- level -->\n"
      "<scene version=\"2\" name='Start'>\n"
      "  <object name=\"door\"><variables ><![CDATA[0aff]]></variables></object>\n"
      "  <![CDATA[]]><!-- c -->tail</scene>\n"));
  // The document node is reached as the parent of its first child. The XML declaration and the
  // line breaks outside the root leave no nodes there, only the comment and the root element do.
  EXPECT_EQ(Children(document.FirstChild()->Parent()),
            (std::vector<std::string>{"# level ", "Escene"}));
  const XmlNode* scene = document.Root();
  ASSERT_NE(scene, nullptr);
  // White space between tags is text of its own: a line break and two blanks before the object
  // element, and again before the CDATA section. The lone C is the empty CDATA section, which
  // still makes a node and is not joined to the text around it.
  EXPECT_EQ(Children(scene), (std::vector<std::string>{"T\n  ", "Eobject", "T\n  ", "C", "# c ", "Ttail"}));
  const XmlNode* object = scene->FirstChildElement("object");
  ASSERT_NE(object, nullptr);
  const XmlNode* variables = object->FirstChildElement("variables");
  ASSERT_NE(variables, nullptr);
  EXPECT_EQ(Children(variables), std::vector<std::string>{"C0aff"});
  EXPECT_EQ(variables->FirstChild()->Name(), "#cdata-section");
  EXPECT_EQ(scene->FirstChild()->Name(), "#text");
  // Text, CDATA, a comment and more text follow object; the search passes over them all and finds
  // no element.
  EXPECT_EQ(object->NextSiblingElement(), nullptr);
  EXPECT_EQ(scene->FirstChildElement("Object"), nullptr) << "names compare case-sensitively";
  EXPECT_EQ(object->Value(), "");
}

TEST(XmlTest, AttributesByNameAndByIndexInDocumentOrder) {
  XmlDocument document;
  ASSERT_TRUE(document.Parse("<a zeta=\"1\" alpha='two' empty=\"\" x:ns=\"q\" xmlns:x=\"urn:x\"/>"));
  const XmlNode* a = document.Root();
  // Another count ends the test here, because the lines below dereference what AttributeAt
  // returns.
  ASSERT_EQ(a->AttributeCount(), 5);
  EXPECT_EQ(a->AttributeAt(0)->name, "zeta");
  EXPECT_EQ(a->AttributeAt(1)->value, "two");
  EXPECT_EQ(a->AttributeAt(3)->name, "x:ns") << "namespaces are off: a prefix is part of the name";
  EXPECT_EQ(a->AttributeAt(4)->name, "xmlns:x");
  // Five attributes have the indexes 0 to 4, so one past the end and one before the start both
  // give null.
  EXPECT_EQ(a->AttributeAt(5), nullptr);
  EXPECT_EQ(a->AttributeAt(-1), nullptr);
  EXPECT_STREQ(a->Attribute("alpha"), "two");
  // An empty value gives an empty string and null is kept for a name that is not there, so callers
  // can tell the two apart.
  EXPECT_STREQ(a->Attribute("empty"), "");
  EXPECT_EQ(a->Attribute("Alpha"), nullptr);
  EXPECT_EQ(a->Attribute("missing"), nullptr);
}

TEST(XmlTest, AttributeLookupMatchesTheWholeName) {
  XmlDocument document;
  ASSERT_TRUE(document.Parse("<a alpha=\"two\"/>"));
  struct Case {
    const char* name;
    const char* value;  // null: no such attribute
    const char* reason;
  } cases[] = {
      {"alpha", "two", "the whole name"},
      {"alp", nullptr, "a prefix of the name is another name"},
      {"", nullptr, "the empty name is a prefix of every name"},
      {"alphabet", nullptr, "the name is a prefix of this one"},
      {"lpha", nullptr, "a suffix of the name"},
  };
  for (const Case& c : cases) {
    const char* value = document.Root()->Attribute(c.name);
    if (c.value) {
      EXPECT_STREQ(value, c.value) << c.reason;
    } else {
      // The message is put together only when the check fails, and value is then not null, so it
      // can be printed.
      EXPECT_EQ(value, nullptr) << c.reason << ": got " << value;
    }
  }
}

TEST(XmlTest, TextIsTheBytesOfTheFile) {
  struct Case {
    std::string xml;
    std::string text;
    const char* reason;
  } cases[] = {
      {"<t n=\"\xCF\xF0\xE8\">\xE2\xE5\xF2</t>", "\xE2\xE5\xF2", "Windows-1251 without a declaration"},
      {"<?xml version=\"1.0\" encoding=\"windows-1251\"?><t>\xC0\x98\xFF</t>", "\xC0\x98\xFF",
       "a declaration expat does not know changes nothing"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><t>\xD0\x9F</t>", "\xD0\x9F", "UTF-8 text stays UTF-8 bytes"},
      {"\xEF\xBB\xBF<t>x</t>", "x", "a UTF-8 byte-order mark is skipped"},
      {"<t>a &amp; b&#x41;&#200;</t>", "a & bA\xC8", "references join the text; up to 255 one byte"},
      {"<t>&#1055;</t>", "\xD0\x9F", "a reference above 255 gives its UTF-8 bytes"},
      {"<t>line\r\nend</t>", "line\nend", "line ends are normalised as XML says"},
  };
  // In the two rows with numeric references, 200 is 0xC8 and becomes that single byte, while 1055
  // is 0x41F and becomes the two bytes D0 9F.
  for (const Case& c : cases) {
    XmlDocument document;
    ASSERT_TRUE(document.Parse(c.xml)) << c.reason << ": " << document.ErrorText();
    const XmlNode* text = document.Root()->FirstChild();
    ASSERT_NE(text, nullptr) << c.reason;
    EXPECT_EQ(text->Value(), c.text) << c.reason;
    // Expat may report one run of text in several pieces, for example around a reference or a line
    // end. A second node here would mean that the pieces were not joined.
    EXPECT_EQ(text->NextSibling(), nullptr) << c.reason << ": one text node";
  }
  XmlDocument document;
  ASSERT_TRUE(document.Parse("<t n=\"\xCF\xF0\xE8\"/>"));
  EXPECT_STREQ(document.Root()->Attribute("n"), "\xCF\xF0\xE8");
}

TEST(XmlTest, EscapedTextReadsBackByteForByte) {
  std::string text;
  // The counter is an int because a byte would wrap after 0xFF and never end the loop. The string
  // gets 224 bytes, among them the ampersand, the angle brackets and both quotes.
  for (int byte = 0x20; byte <= 0xFF; ++byte) text += static_cast<char>(byte);  // below the blank: no XML characters, or normalised
  XmlDocument document;
  // The same escaped text serves as a quoted attribute value and as element content, so EscapeXml
  // has to cover the characters that are special in either place.
  ASSERT_TRUE(document.Parse("<a v=\"" + platform::EscapeXml(text) + "\">" + platform::EscapeXml(text) + "</a>"))
      << document.ErrorText();
  EXPECT_EQ(document.Root()->Attribute("v"), text);
  EXPECT_EQ(document.Root()->FirstChild()->Value(), text);
}

TEST(XmlTest, ErrorsCarryExpatsTextWithLineAndColumn) {
  struct Case {
    // A std::string because the last row holds a zero byte: its length of 8 is given explicitly,
    // else the text would end after the opening tag.
    std::string xml;
    const char* error;
    const char* reason;
  } cases[] = {
      {"", "no element found at line 1, column 1", "empty text"},
      {"<a>", "no element found at line 1, column 4", "unclosed root"},
      {"<a>\n  <b></c>\n</a>", "mismatched tag at line 2, column 8", "wrong end tag"},
      {"<a x=\"1\" x=\"2\"/>", "duplicate attribute at line 1, column 10", "an attribute twice"},
      {"<a>\n\n<b>&bogus;</b></a>", "undefined entity at line 3, column 4", "unknown entity"},
      {"<a/><b/>", "junk after document element at line 1, column 5", "two roots"},
      {std::string("<a>\0</a>", 8), "not well-formed (invalid token) at line 1, column 4", "a zero byte"},
  };
  for (const Case& c : cases) {
    XmlDocument document;
    EXPECT_FALSE(document.Parse(c.xml)) << c.reason;
    EXPECT_EQ(document.ErrorText(), c.error) << c.reason;
    EXPECT_EQ(document.Root(), nullptr) << c.reason;
  }
}

TEST(XmlTest, DeepNestingNeedsNoRecursion) {
  // One stack frame for each level would mean 200000 nested calls. That holds for parsing and also
  // for freeing the tree, which happens when document goes out of scope.
  constexpr int kDepth = 200000;
  std::string xml;
  for (int i = 0; i < kDepth; ++i) xml += "<a>";
  for (int i = 0; i < kDepth; ++i) xml += "</a>";
  XmlDocument document;
  ASSERT_TRUE(document.Parse(xml)) << document.ErrorText();
  int depth = 0;
  for (const XmlNode* node = document.Root(); node; node = node->FirstChild()) ++depth;
  EXPECT_EQ(depth, kDepth);
}

TEST(XmlTest, ParsingAgainReplacesTheTree) {
  XmlDocument document;
  ASSERT_TRUE(document.Parse("<first/>"));
  // The failed parse has already dropped the tree of the first one, so the document is empty and
  // does not fall back to the old content.
  EXPECT_FALSE(document.Parse("<broken"));
  EXPECT_EQ(document.FirstChild(), nullptr);
  ASSERT_TRUE(document.Parse("<second/>"));
  EXPECT_EQ(document.Root()->Name(), "second");
  EXPECT_EQ(document.ErrorText(), "");
}

}  // namespace
