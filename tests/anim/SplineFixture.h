// Spline tests: the clip tests' fresh folder on the search list, spline files written
// into it by the spline tool's own writer from descriptions, and the spline table.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClipFixture.h"
#include "anim/Spline.h"
#include "tools/content/Description.h"
#include "tools/spline/SplineWriter.h"

namespace test {

// The fixtures, as the spline tool reads them.
inline const char* const kSplineFixtures = R"(
# Straight along +x, controls at a third and two thirds: even steps in the fraction.
spline out=straight
  point at=0,0,0
  point at=30,0,0
  segment from=0 to=1
# Along (1, 1, 0), two segments, open.
spline out=diagonal
  point at=0,0,0
  point at=10,10,0
  point at=20,20,0
  segment from=0 to=1
  segment from=1 to=2
# A 45 degree climb: x and z grow together with the parameter.
spline out=climb
  point at=0,0,0
  point at=10,0,10
  point at=20,0,20
  point at=30,0,30
  segment from=0 to=1
  segment from=1 to=2
  segment from=2 to=3
# Straight up: no horizontal direction at all.
spline out=vertical
  point at=0,0,0
  point at=0,0,10
  point at=0,0,20
  segment from=0 to=1
  segment from=1 to=2
# The placeholder loop as a file.
spline out=loop closed=1
  point at=40,30,0
  point at=40,-30,0
  point at=-40,-30,0
  point at=-40,30,0
  segment from=0 to=1 a=60,20,0 b=60,-20,0
  segment from=1 to=2 a=20,-40,0 b=-20,-40,0
  segment from=2 to=3 a=-60,-20,0 b=-60,20,0
  segment from=3 to=0 a=-20,40,0 b=20,40,0
spline out=version2 version=2
  point at=0,0,0
  point at=30,0,0
  segment from=0 to=1
)";

class SplineTest : public ClipTest {
 protected:
  void SetUp() override {
    ClipTest::SetUp();
    WriteFileBytes(root / "fixtures.txt", std::string(kSplineFixtures));
    std::vector<content::Entry> entries;
    ASSERT_TRUE(content::ReadDescription(root / "fixtures.txt", entries));
    for (const content::Entry& entry : entries) {
      if (entry.kind.empty()) continue;
      spline::SplineFile file;
      ASSERT_TRUE(spline::BuildSpline(entry, file)) << entry.line;
      WriteFileBytes(root / (entry.Text("out") + ".spl"), spline::WriteSpline(file));
    }
  }
  void TearDown() override {
    splines.Clear();
    ClipTest::TearDown();
  }

  // The bytes of a fixture, for tests that damage them.
  std::vector<uint8_t> Bytes(const std::string& name) const {
    const std::string text = ReadText(root / (name + ".spl"));
    return {text.begin(), text.end()};
  }

  anim::SplineTable splines;
};

}  // namespace test
