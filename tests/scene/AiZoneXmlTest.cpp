// AI zones and their navigation points as the "ai_area" of a room holds them: reading,
// the link distances and directions computed on reading, and the text written back.
#include <gtest/gtest.h>

#include <string>

#include "core/TempFolder.h"
#include "platform/Xml.h"
#include "scene/AiArea.h"

namespace {

using core::vec3_t;
using scene::AIZone;

// The four tests below all get their zone through Load. LogText comes from the base class; two of
// them use it to show that odd but accepted input is read without a log line.
class AiZoneXmlTest : public test::TempFolderTest {
 protected:
  // Parses the text and reads its root element into a new zone. A parse error is only an EXPECT,
  // so the call still returns a default zone; the root check keeps the read from dereferencing a
  // missing element. The document dies on return, so the tests rely on the zone holding its own
  // data.
  AIZone Load(const std::string& text) {
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse(text)) << document.ErrorText();
    AIZone zone;
    if (document.Root()) zone.LoadXml(*document.Root(), 1);
    return zone;
  }
};

TEST_F(AiZoneXmlTest, LinkDistancesAreMeasuredBetweenThePointsTheyName) {
  // Three mismatches are packed into one zone: num="3" over two link children, a link to id 7 that
  // no point has, and two points sharing id 2. From the origin the first of these is sqrt(300² +
  // 400²) = 500 away and the second only 1, so the distance tells which one was taken.
  const AIZone zone = Load(
      "<ai_zone points_num=\"3\" radius=\"8\" type=\"1\"><position x=\"1\" y=\"2\" z=\"3\"/>"
      "<ai_point id=\"1\" type=\"0\"><position x=\"0\" y=\"0\" z=\"0\"/>"
      "<link_to num=\"3\"><link to=\"2\" how=\"4\"/><link to=\"7\" how=\"0\"/></link_to></ai_point>"
      "<ai_point id=\"2\" type=\"5\"><position x=\"300\" y=\"400\" z=\"0\"/></ai_point>"
      "<ai_point id=\"2\" type=\"6\"><position x=\"0\" y=\"1\" z=\"0\"/></ai_point>"
      "</ai_zone>");
  EXPECT_EQ(zone.radius, 8.0f);
  EXPECT_EQ(zone.type, 1);
  EXPECT_EQ(zone.position.z, 3.0f);
  EXPECT_EQ(zone.linkedRoom, -1);
  // The sizes are asserted, not just expected, because the lines below index into points and
  // links.
  ASSERT_EQ(zone.points.size(), 3u);
  const scene::AIPoint& first = zone.points[0];
  ASSERT_EQ(first.linkCount, 2) << "num=\"3\" with two link children gives two links";
  EXPECT_EQ(first.links[0].to, 2);
  EXPECT_EQ(first.links[0].how, 4);
  EXPECT_EQ(first.links[0].distance, 500.0f) << "to the first point with id 2";
  EXPECT_EQ(first.links[1].distance, -1.0f) << "no point has id 7";
  EXPECT_EQ(zone.points[1].type, 5);
  EXPECT_EQ(LogText(), "");
}

TEST_F(AiZoneXmlTest, PointsFaceTheOriginOfTheLevel) {
  struct Case {
    vec3_t position;
    vec3_t direction;
    const char* reason;
  };
  // Each direction is the negated position divided by its length: (0, -3, 4) has length 5, which
  // gives (0, 0.6, -0.8). The origin has length 0, so dividing there would give NaN and fail the
  // comparison.
  const Case cases[] = {
      {{10, 0, 0}, {-1, 0, 0}, "unit length, towards the origin"},
      {{0, 0, 0}, {0, 0, 0}, "a point at the origin keeps the zero vector"},
      {{0, -3, 4}, {0, 0.6f, -0.8f}, "every axis"},
  };
  for (const Case& row : cases) {
    // The format and three short %g numbers stay well below 200 characters. Longer numbers would
    // be cut off by snprintf and show up as a parse error in Load.
    char text[200];
    std::snprintf(text, sizeof text,
                  "<ai_zone points_num=\"1\"><ai_point><position x=\"%g\" y=\"%g\" z=\"%g\"/></ai_point></ai_zone>", row.position.x,
                  row.position.y, row.position.z);
    const AIZone zone = Load(text);
    ASSERT_EQ(zone.points.size(), 1u);
    const vec3_t& direction = zone.points[0].direction;
    EXPECT_NEAR(direction.x, row.direction.x, 1e-6f) << row.reason;
    EXPECT_NEAR(direction.y, row.direction.y, 1e-6f) << row.reason;
    EXPECT_NEAR(direction.z, row.direction.z, 1e-6f) << row.reason;
    EXPECT_EQ(zone.points[0].id, -1) << "missing id and type read -1";
    EXPECT_EQ(zone.points[0].type, -1);
  }
}

TEST_F(AiZoneXmlTest, ZoneIsWrittenWithSixDecimalsAndLinksOnlyWhereThereAreAny) {
  // The text disagrees with itself on purpose: points_num says 5 but two points follow, the
  // rotation (9, 9, 9) is not the direction to the origin, and link_to has no num.
  const AIZone zone = Load(
      "<ai_zone points_num=\"5\" radius=\"2.5\" type=\"0\"><position x=\"1\" y=\"0\" z=\"0\"/>"
      "<ai_point id=\"4\" type=\"1\"><position x=\"10\" y=\"0\" z=\"0\"/>"
      "<rotation x=\"9\" y=\"9\" z=\"9\"/><link_to><link to=\"6\" how=\"2\"/></link_to></ai_point>"
      "<ai_point id=\"6\" type=\"0\"><position x=\"0\" y=\"0\" z=\"0\"/></ai_point></ai_zone>");
  // Lines end in "\n\r", line feed first, and the comparison is exact, so swapping the two
  // characters fails here. The point at x = 10 gets rotation -1 on x, and the link num is written
  // as 1 although none was read.
  EXPECT_EQ(zone.SaveXML(),
            "<ai_zone points_num=\"2\" radius=\"2.500000\" type=\"0\">\n\r"
            "<position x=\"1.000000\" y=\"0.000000\" z=\"0.000000\"/>\n\r"
            "<ai_point id=\"4\" type=\"1\">\n\r"
            "<position x=\"10.000000\" y=\"0.000000\" z=\"0.000000\"/>\n\r"
            "<rotation x=\"-1.000000\" y=\"0.000000\" z=\"0.000000\"/>\n\r"
            "<link_to num=\"1\">\n\r"
            "<link to=\"6\" how=\"2\"/>\n\r"
            "</link_to>\n\r"
            "</ai_point>\n\r"
            "<ai_point id=\"6\" type=\"0\">\n\r"
            "<position x=\"0.000000\" y=\"0.000000\" z=\"0.000000\"/>\n\r"
            "<rotation x=\"0.000000\" y=\"0.000000\" z=\"0.000000\"/>\n\r"
            "</ai_point>\n\r"
            "</ai_zone>\n\r")
      << "points_num is the points held; rotation is the computed direction, never the one read";
  EXPECT_EQ(LogText(), "") << "fewer points than points_num is how editors saved deleted points";
}

TEST_F(AiZoneXmlTest, EmptyZoneReadsAsNew) {
  // No attributes and no children at all. A missing zone type ends up as 0, unlike the missing
  // type of a point, which reads -1.
  const AIZone zone = Load("<ai_zone/>");
  EXPECT_TRUE(zone.points.empty());
  EXPECT_EQ(zone.radius, 0.0f);
  EXPECT_EQ(zone.SaveXML(),
            "<ai_zone points_num=\"0\" radius=\"0.000000\" type=\"0\">\n\r"
            "<position x=\"0.000000\" y=\"0.000000\" z=\"0.000000\"/>\n\r"
            "</ai_zone>\n\r");
}

}  // namespace
