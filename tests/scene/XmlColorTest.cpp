// The colour and vector elements that scene files, materials and node kinds share:
// defaults of missing components, four decimals, and the C locale whatever the
// process runs in.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "DecimalCommaLocale.h"
#include "platform/Xml.h"
#include "scene/Link.h"
#include "scene/XmlColor.h"

namespace {

using core::vec3_t;
using scene::Color;

// The fallback for a document without a root is all zeros, unlike the ones that missing components
// give, so a failed parse cannot pass for a default colour.
Color ParseColor(const std::string& text) {
  platform::XmlDocument document;
  EXPECT_TRUE(document.Parse(text)) << document.ErrorText();
  return document.Root() ? scene::ReadXmlColor(*document.Root()) : Color{0, 0, 0, 0};
}

// Here missing components read as 0, so the fallback is -1 to stay distinct.
vec3_t ParseVector(const std::string& text) {
  platform::XmlDocument document;
  EXPECT_TRUE(document.Parse(text)) << document.ErrorText();
  return document.Root() ? scene::ReadXmlVector(*document.Root()) : vec3_t(-1, -1, -1);
}

// The comparison is exact, without a tolerance. The label names the case, since a failure is
// reported at these lines and not at the caller's.
void ExpectColor(const Color& color, float r, float g, float b, float a, const char* what) {
  EXPECT_EQ(color.r, r) << what;
  EXPECT_EQ(color.g, g) << what;
  EXPECT_EQ(color.b, b) << what;
  EXPECT_EQ(color.a, a) << what;
}

TEST(XmlColorTest, MissingColourComponentsAreOneAndMissingVectorComponentsZero) {
  ExpectColor(ParseColor("<color r=\"0.2\"/>"), 0.2f, 1, 1, 1, "only r");
  ExpectColor(ParseColor("<color/>"), 1, 1, 1, 1, "no attributes");
  // An attribute that is present but empty counts as 0, not as the missing component's 1. The
  // exponent is read too: -0.5e1 is -5.
  ExpectColor(ParseColor("<color r=\"x\" g=\"-0.5e1\" b=\"1,5\" a=\"\"/>"), 0, -5, 1, 0,
              "text without a number reads 0; the comma ends a number");
  const vec3_t onlyY = ParseVector("<v y=\"5\"/>");
  EXPECT_EQ(onlyY.x, 0.0f);
  EXPECT_EQ(onlyY.y, 5.0f);
  EXPECT_EQ(onlyY.z, 0.0f);
}

TEST(XmlColorTest, FourDecimalsSurviveARoundTrip) {
  EXPECT_EQ(scene::WriteXmlColor("color", Color{1, 0.5f, 0, 1}),
            "<color r=\"1.0000\" g=\"0.5000\" b=\"0.0000\" a=\"1.0000\" />\n\r");
  // 0.98766 needs a fifth decimal, so it comes back as 0.9877 and not as the value that went in.
  const Color color{0.1234f, 0.98766f, -2.5f, 0.0001f};
  const std::string written = scene::WriteXmlColor("shaft_color", color);
  EXPECT_EQ(written, "<shaft_color r=\"0.1234\" g=\"0.9877\" b=\"-2.5000\" a=\"0.0001\" />\n\r");
  const Color read = ParseColor(written);
  ExpectColor(read, 0.1234f, 0.9877f, -2.5f, 0.0001f, "four decimals kept, the fifth rounded");
  EXPECT_EQ(scene::WriteXmlColor("shaft_color", read), written);

  const std::string vector = scene::WriteXmlVector("position", vec3_t(0.1234f, -7.00005f, 12345.6789f));
  // The texts are compared, not the numbers, because writing drops digits: 12345.6789 is held in a
  // float as about 12345.67871 and written as 12345.6787. Once rounded, the text must stay the
  // same.
  EXPECT_EQ(scene::WriteXmlVector("position", ParseVector(vector)), vector);
}

TEST(XmlColorTest, ElementsStayInTheCLocaleWhateverTheProcessUses) {
  TestFolder folder("korvel-test");
  if (!UseDecimalCommaLocale(folder)) GTEST_SKIP() << "no locale with a decimal comma";
  // All four results are collected while the comma locale is active. In such a locale, plain
  // printf would write "0,5000", and strtod would stop at the point and read "0.5" as 0.
  const std::string color = scene::WriteXmlColor("color", Color{0.5f, 0.25f, 1, 1});
  const std::string vector = scene::WriteXmlVector("position", vec3_t(0.5f, 0, 0));
  const Color read = ParseColor("<color r=\"0.5\" g=\"0.25\"/>");
  const vec3_t readVector = ParseVector("<position x=\"0.5\"/>");
  // The locale belongs to the whole process, so it is put back before the checks and before later
  // tests run.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(color, "<color r=\"0.5000\" g=\"0.2500\" b=\"1.0000\" a=\"1.0000\" />\n\r");
  EXPECT_EQ(vector, "<position x=\"0.5000\" y=\"0.0000\" z=\"0.0000\" />\n\r");
  ExpectColor(read, 0.5f, 0.25f, 1, 1, "read in the C locale");
  EXPECT_EQ(readVector.x, 0.5f);
}

}  // namespace
