// The wallmark pools without GL: one mark checked by hand, the ring of 400, blood lakes
// refused on slopes and grown on floors, and the saved state with its checks. Uploads
// are counted through the pools' upload seam.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Random.h"
#include "core/TempFolder.h"
#include "objects/WallMarks.h"
#include "scene/SerialStream.h"

namespace {

using core::vec3_t;
using objects::WallMarks;

// Corners of a triangle around point whose normal is n = (nx, 0, nz) (unit, nz > 0):
// (p1 - p0) x (p2 - p0) = 300 (t1 x t2) with t1 = (0, 1, 0), t2 = n x t1.
struct Triangle {
  vec3_t corners[3];
};
Triangle TriangleWithNormal(const vec3_t& point, float nz) {
  const float nx = std::sqrt(1.0f - nz * nz);
  const vec3_t t1(0, 1, 0);
  const vec3_t t2(-nz, 0, nx);
  Triangle triangle;
  triangle.corners[0] = vec3_t(point.x + 10 * t1.x, point.y + 10 * t1.y, point.z + 10 * t1.z);
  triangle.corners[1] = vec3_t(point.x + 10 * t2.x, point.y + 10 * t2.y, point.z + 10 * t2.z);
  triangle.corners[2] = vec3_t(point.x - 10 * (t1.x + t2.x), point.y - 10 * (t1.y + t2.y), point.z - 10 * (t1.z + t2.z));
  return triangle;
}

float DistanceTo(const objects::WallMarkVertex& vertex, const vec3_t& point) {
  const float dx = vertex.position[0] - point.x;
  const float dy = vertex.position[1] - point.y;
  const float dz = vertex.position[2] - point.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

class WallMarksTest : public test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    core::SeedRandom(1);
    marks = std::make_unique<WallMarks>();
    marks->uploadBuffer = [this](const render::VertexBuffer&, const void*) { ++uploads; };
    marks->Init();
  }
  void PlaceOnFloor(int kind, const vec3_t& point, float size = -1.0f, float speed = -1.0f) {
    const Triangle floor = TriangleWithNormal(point, 1.0f);
    marks->PlaceWallMark(kind, point, floor.corners, size, speed);
  }
  static void PlaceOnFloorOf(WallMarks& target) {
    const Triangle floor = TriangleWithNormal(vec3_t(), 1.0f);
    target.PlaceWallMark(1, vec3_t(), floor.corners, -1.0f, -1.0f);
  }
  // The state written by marks, as bytes.
  static std::vector<unsigned char> Written(WallMarks& source) {
    scene::SerialStream stream;
    source.Serialize(stream);
    return std::vector<unsigned char>(stream.Data(), stream.Data() + stream.Size());
  }
  // bytes read into target; the direction goes back to writing.
  static void ReadInto(WallMarks& target, const std::vector<unsigned char>& bytes) {
    scene::SerialStream stream;
    std::vector<unsigned char> copy = bytes;
    if (!copy.empty()) stream.TransferData(reinterpret_cast<char*>(copy.data()), static_cast<int>(copy.size()));
    scene::SetSerialDirection(scene::SerialDirection::Reading);
    target.Serialize(stream);
    scene::SetSerialDirection(scene::SerialDirection::Writing);
  }

  std::unique_ptr<WallMarks> marks;
  int uploads = 0;
};

TEST_F(WallMarksTest, OneMarkHasItsCornersAndTextureCoordinatesOnTheTriangle) {
  // p0 - P = (10, 0, 0) gives d = x; the triangle's normal is z, so b = z x x = y.
  const vec3_t corners[3] = {{110, 20, 5}, {100, 30, 5}, {90, 10, 5}};
  core::SeedRandom(42);
  const float angle = static_cast<float>(core::Random()) * 0.01f;
  core::SeedRandom(42);
  marks->PlaceWallMark(0, vec3_t(100, 20, 5), corners, 8.0f, -1.0f);
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // w = 8 (c y - s x), u = 8 (c x + s y); the corners P + w, P - u, P - w, P + u.
  const float expected[4][5] = {
      {100 - 8 * s, 20 + 8 * c, 0, 0, 1},
      {100 - 8 * c, 20 - 8 * s, 0, 0, 0},
      {100 + 8 * s, 20 - 8 * c, 0, 1, 0},
      {100 + 8 * c, 20 + 8 * s, 0, 1, 1},
  };
  const objects::WallMarkPool& pool = marks->Pool(0);
  for (int k = 0; k < 4; ++k) {
    const objects::WallMarkVertex& v = pool.vertices[k];
    EXPECT_NEAR(v.position[0], expected[k][0], 1e-4f) << "corner " << k;
    EXPECT_NEAR(v.position[1], expected[k][1], 1e-4f) << "corner " << k;
    EXPECT_FLOAT_EQ(v.position[2], 5.0f) << "corner " << k;
    EXPECT_EQ(v.texCoord[0], expected[k][3]) << "corner " << k;
    EXPECT_EQ(v.texCoord[1], expected[k][4]) << "corner " << k;
    EXPECT_EQ(v.normal[2], 1.0f) << "corner " << k;
  }
  EXPECT_EQ(pool.liveQuads, 1);
  EXPECT_EQ(pool.writeIndex, 4);
  EXPECT_EQ(uploads, 1) << "each placement uploads its pool";
}

TEST_F(WallMarksTest, SizesFollowTheKindTable) {
  struct Case {
    int kind;
    float size;
    float minRadius;
    float maxRadius;
    const char* reason;
  } cases[] = {
      {0, -1, 8, 8, "kind 0's default, not varied"},
      {4, -1, 180, 180, "a track"},
      {3, -1, 30 * 0.583f, 30 * 1.4167f, "kind 3's default times the random factor"},
      {16, -1, 30 * 0.583f, 30 * 1.4167f, "kind 16 likewise"},
      {3, 7, 7, 7, "a given size is used as it is"},
      {2, 2, 40, 40, "a lake's given size counts 20 times"},
      {17, 3, 3, 3, "the last kind"},
  };
  for (const Case& c : cases) {
    marks->Init();
    PlaceOnFloor(c.kind, vec3_t(50, 50, 0), c.size);
    const float radius = DistanceTo(marks->Pool(c.kind).vertices[0], vec3_t(50, 50, 0));
    EXPECT_GE(radius, c.minRadius - 1e-3f) << c.reason;
    EXPECT_LE(radius, c.maxRadius + 1e-3f) << c.reason;
  }
  for (int kind : {-1, 18}) {
    const int before = uploads;
    PlaceOnFloor(kind, vec3_t(0, 0, 0));
    EXPECT_EQ(uploads, before) << "kind " << kind << " is ignored";
  }
}

TEST_F(WallMarksTest, TwoMarksAtOnePointDifferInRotation) {
  PlaceOnFloor(1, vec3_t(0, 0, 0));
  PlaceOnFloor(1, vec3_t(0, 0, 0));
  const objects::WallMarkPool& pool = marks->Pool(1);
  EXPECT_NE(pool.vertices[0].position[0], pool.vertices[4].position[0]);
}

TEST_F(WallMarksTest, The401stMarkReplacesTheFirst) {
  for (int i = 0; i < 400; ++i) PlaceOnFloor(6, vec3_t(static_cast<float>(i), 0, 0));
  const objects::WallMarkPool& pool = marks->Pool(6);
  EXPECT_EQ(pool.liveQuads, 400);
  EXPECT_EQ(pool.writeIndex, 0) << "the ring went round";
  EXPECT_NEAR(DistanceTo(pool.vertices[0], vec3_t(0, 0, 0)), 5.0f, 1e-4f);
  PlaceOnFloor(6, vec3_t(1000, 0, 0));
  EXPECT_EQ(pool.liveQuads, 400);
  EXPECT_EQ(pool.writeIndex, 4);
  EXPECT_NEAR(DistanceTo(pool.vertices[0], vec3_t(1000, 0, 0)), 5.0f, 1e-4f) << "quad 0 is the newest";
  EXPECT_NEAR(DistanceTo(pool.vertices[4], vec3_t(1, 0, 0)), 5.0f, 1e-4f) << "quad 1 is still the second";
}

TEST_F(WallMarksTest, LakesAreRefusedOnSlopesWithTheirLogLine) {
  struct Case {
    int kind;
    float normalZ;
    bool isPlaced;
    const char* logLine;
  } cases[] = {
      {2, 0.0f, false, "Blood lake: rejected"},
      {15, 0.0f, false, "Green blood lake: rejected"},
      {2, 0.69f, false, "Blood lake: rejected"},
      {2, 0.71f, true, nullptr},
      {15, 1.0f, true, nullptr},
      {3, 0.0f, true, nullptr},  // a splash that is no lake goes on walls
  };
  for (const Case& c : cases) {
    marks->Init();
    const size_t logBefore = LogText().size();
    const int uploadsBefore = uploads;
    const Triangle triangle = TriangleWithNormal(vec3_t(10, 10, 10), c.normalZ);
    marks->PlaceWallMark(c.kind, vec3_t(10, 10, 10), triangle.corners, -1.0f, -1.0f);
    const std::string logged = LogText().substr(logBefore);
    EXPECT_EQ(marks->Pool(c.kind).liveQuads, c.isPlaced ? 1 : 0) << "kind " << c.kind << " z " << c.normalZ;
    EXPECT_EQ(uploads - uploadsBefore, c.isPlaced ? 1 : 0) << "kind " << c.kind << " z " << c.normalZ;
    if (c.logLine) {
      EXPECT_EQ(logged, std::string(c.logLine) + "\n");
    } else {
      EXPECT_EQ(logged, "");
    }
  }
}

TEST_F(WallMarksTest, ALakeOfSizeTwoStartsAtFortyAndGrowsTowardsThreeHundred) {
  const vec3_t centre(300, 200, 0);
  PlaceOnFloor(2, centre, 2.0f, -1.0f);
  const objects::WallMarkPool& pool = marks->Pool(2);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(DistanceTo(pool.vertices[k], centre), 40.0f, 1e-3f);
  EXPECT_EQ(marks->Lake(2, 0).size, 20.0f);
  EXPECT_EQ(marks->Lake(2, 0).scale, 2.0f);
  EXPECT_FLOAT_EQ(marks->Lake(2, 0).speed, 0.001f);

  marks->GrowBloodLakes(100);
  // 20 + 100 x 130 x 0.001 = 33.
  EXPECT_NEAR(marks->Lake(2, 0).size, 33.0f, 1e-3f);
  EXPECT_NEAR(DistanceTo(pool.vertices[2], centre), 66.0f, 1e-3f);
  EXPECT_FLOAT_EQ(pool.vertices[2].normal[2], 1.0f) << "normals stay";
  for (int frame = 0; frame < 60; ++frame) marks->GrowBloodLakes(100);
  EXPECT_NEAR(DistanceTo(pool.vertices[0], centre), 300.0f, 1.0f);
  EXPECT_LT(marks->Lake(2, 0).size, 150.0f) << "ever more slowly";
  EXPECT_EQ(LogText().find("Blood lake stopped"), std::string::npos);

  marks->GrowBloodLakes(1000);  // the rest of the way at once
  EXPECT_GE(marks->Lake(2, 0).size, 150.0f);
  EXPECT_NE(LogText().find("Blood lake stopped"), std::string::npos);
  const int uploadsBefore = uploads;
  marks->GrowBloodLakes(100);
  EXPECT_EQ(uploads, uploadsBefore) << "a stopped lake changes nothing";
}

TEST_F(WallMarksTest, ALakeStopsOnceItsStepNoLongerChangesItsSize) {
  // At 33 ms frames the step shrinks by 3.3 % a frame: in floats it stops changing the
  // size a few units in the last place below 150, and would never reach it.
  PlaceOnFloor(2, vec3_t(0, 0, 0));
  int frames = 0;
  while (marks->Lake(2, 0).size < objects::kBloodLakeFullSize && frames < 5000) {
    marks->GrowBloodLakes(33);
    ++frames;
  }
  EXPECT_EQ(marks->Lake(2, 0).size, objects::kBloodLakeFullSize);
  EXPECT_LT(frames, 1000);
  EXPECT_NE(LogText().find("Blood lake stopped"), std::string::npos);
  const int uploadsBefore = uploads;
  marks->GrowBloodLakes(33);
  EXPECT_EQ(uploads, uploadsBefore) << "stopped";

  // A lake of speed 0 does not grow, and does not count as grown either.
  PlaceOnFloor(2, vec3_t(5, 0, 0), -1.0f, 0.0f);
  marks->GrowBloodLakes(33);
  EXPECT_EQ(marks->Lake(2, 1).size, 20.0f);
}

TEST_F(WallMarksTest, GreenLakesGrowInTheirOwnArray) {
  PlaceOnFloor(15, vec3_t(0, 0, 0), -1.0f, 0.002f);
  marks->GrowBloodLakes(100);
  EXPECT_NEAR(marks->Lake(15, 0).size, 20.0f + 100 * 130 * 0.002f, 1e-3f);
  EXPECT_EQ(marks->Lake(2, 0).size, 0.0f) << "the red array is untouched";
}

TEST_F(WallMarksTest, TheStateIsWrittenOnlyWithMarksAndReadsBackByteForByte) {
  EXPECT_TRUE(Written(*marks).empty()) << "no live quad: nothing written";
  PlaceOnFloor(0, vec3_t(1, 2, 3));
  PlaceOnFloor(2, vec3_t(4, 5, 6), 2.0f, 0.01f);
  PlaceOnFloor(15, vec3_t(7, 8, 9));
  marks->GrowBloodLakes(10000);  // the red lake stops
  const std::vector<unsigned char> first = Written(*marks);
  ASSERT_EQ(first.size(), static_cast<size_t>(objects::kWallMarkStateBytes));
  // Kind 0's live count and write index lead, little-endian.
  const unsigned char head[8] = {1, 0, 0, 0, 4, 0, 0, 0};
  EXPECT_EQ(std::memcmp(first.data(), head, 8), 0);

  WallMarks restored;
  int restoredUploads = 0;
  restored.uploadBuffer = [&](const render::VertexBuffer&, const void*) { ++restoredUploads; };
  ReadInto(restored, first);
  EXPECT_EQ(restoredUploads, objects::kWallMarkKinds) << "every pool goes to its buffer";
  EXPECT_EQ(Written(restored), first);
  EXPECT_GE(restored.Lake(2, 0).size, 150.0f) << "a stopped lake stays stopped";
  EXPECT_EQ(restored.Pool(15).liveQuads, 1);
}

TEST_F(WallMarksTest, EveryBadStateIsRefusedAndThePoolsStayEmpty) {
  PlaceOnFloor(0, vec3_t(0, 0, 0));
  const std::vector<unsigned char> good = Written(*marks);
  ASSERT_EQ(good.size(), static_cast<size_t>(objects::kWallMarkStateBytes));
  constexpr size_t kPoolStride = 8 + 51200;
  struct Case {
    int sizeChange;     // bytes added (or taken off) at the end
    int pool;           // whose counters change; -1 none
    int32_t liveQuads;  // -2: leave
    int32_t writeIndex;
    bool isAccepted;
    const char* reason;
  } cases[] = {
      {-1, -1, -2, -2, false, "one byte short"},
      {1, -1, -2, -2, false, "one byte over"},
      {-objects::kWallMarkStateBytes, -1, -2, -2, false, "an empty element"},
      {0, 3, 400, 1596, true, "the largest live count and write index"},
      {0, 3, 401, 0, false, "401 live quads would draw past the pool"},
      {0, 17, -1, 0, false, "a negative live count"},
      {0, 5, 10, 1600, false, "write index 1600 is past the last quad"},
      {0, 5, 10, 6, false, "a write index off the 4-grid"},
      {0, 5, 10, -4, false, "a negative write index"},
      {0, 0, 0, 0, true, "empty pools are a good state"},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = good;
    if (c.sizeChange < 0) bytes.resize(bytes.size() - static_cast<size_t>(-c.sizeChange));
    if (c.sizeChange > 0) bytes.push_back(0);
    if (c.pool >= 0) {
      std::memcpy(&bytes[c.pool * kPoolStride], &c.liveQuads, 4);
      std::memcpy(&bytes[c.pool * kPoolStride + 4], &c.writeIndex, 4);
    }
    WallMarks target;
    target.uploadBuffer = [](const render::VertexBuffer&, const void*) {};
    PlaceOnFloorOf(target);
    const size_t logBefore = LogText().size();
    ReadInto(target, bytes);
    const bool isLogged = LogText().size() > logBefore;
    EXPECT_EQ(isLogged, !c.isAccepted) << c.reason;
    if (c.isAccepted) {
      EXPECT_EQ(target.Pool(c.pool).liveQuads, c.liveQuads) << c.reason;
    } else {
      for (int kind = 0; kind < objects::kWallMarkKinds; ++kind) {
        EXPECT_EQ(target.Pool(kind).liveQuads, 0) << c.reason << ", kind " << kind;
        EXPECT_EQ(target.Pool(kind).writeIndex, 0) << c.reason << ", kind " << kind;
      }
    }
  }
  EXPECT_NE(LogText().find("Wallmarks: pool 3 has 401 live quads"), std::string::npos);
}

}  // namespace
