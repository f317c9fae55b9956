// The vegetation cells: laying and shifting the grid, building a cell from the grow
// places around it (the vertex layout, the caps, the shadow blobs, instances shared by
// cells), one build per frame after a reset, and the wind phases.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/TempFolder.h"
#include "objects/GrowManager.h"
#include "objects/GrowPlace.h"
#include "scene/GameObject.h"

namespace {

using core::vec3_t;
using objects::GrowCell;
using objects::GrowInstance;
using objects::GrowManager;
using objects::PlantShape;

// A plant of the given numbers of vertices and indices; vertex k lies at (k, 0, 1).
PlantShape Shape(int vertexCount, int indexCount) {
  PlantShape shape;
  shape.isLoaded = true;
  for (int k = 0; k < vertexCount; ++k) {
    shape.positions.emplace_back(float(k), 0.0f, 1.0f);
    shape.texCoords.push_back(0.25f * float(k));
    shape.texCoords.push_back(0.5f);
  }
  // Indices run round the vertices: 6 over 4 vertices give 0 1 2 3 0 1, and 12 over 3 end on 2.
  // The cap test relies on these last values. vertexCount must not be 0.
  for (int k = 0; k < indexCount; ++k) shape.indices.push_back(uint16_t(k % vertexCount));
  return shape;
}

// Scale comes before angle here, while GrowInstance takes the angle first; swapping them would
// compile unnoticed, as both are floats.
GrowInstance Instance(int plant, vec3_t position, float scale = 1.0f, float angleDeg = 0.0f, float sway = 3.0f) {
  return GrowInstance{plant, position, angleDeg, scale, sway};
}

// Gives the manager callbacks that read camera, owners and gatherCount when they are called, so a
// test changes these members and the next Update sees them. No surface or noise table is needed,
// because the instances are put into the places by hand.
class GrowManagerTest : public test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    objects::GrowServices services;
    services.cameraPosition = [this] { return camera; };
    services.gatherStatic = [this](const vec3_t&, float radius, scene::GAME_OBJECT** out, int capacity) {
      EXPECT_EQ(radius, 1024.0f);
      int count = 0;
      // Goes round the owners, so one object can stand for thousands of results. With gatherCount
      // 0 the body is not entered and the remainder by an empty list is not taken.
      for (int i = 0; i < gatherCount && count < capacity; ++i) out[count++] = owners[size_t(i) % owners.size()].get();
      return count;
    };
    services.gameTime = [] { return 5u; };
    manager = std::make_unique<GrowManager>(services);
    manager->LoadMeshes();
    manager->SetPlant(16, Shape(4, 6));
    manager->SetPlant(18, Shape(4, 6));
    manager->SetPlant(15, Shape(3, 12));
  }

  // A static object carrying one grow place with the given instances.
  objects::GrowPlace& AddPlace(std::vector<GrowInstance> instances) {
    owners.push_back(std::make_unique<scene::GAME_OBJECT>());
    auto* place = new objects::GrowPlace(owners.back().get());
    owners.back()->Attach(place);
    place->colour[0] = 0.5f;
    place->instances = std::move(instances);
    // Replaces any count a test has set itself, so a test that wants more results sets gatherCount
    // after adding its places.
    gatherCount = int(owners.size());
    return *place;
  }

  // Lays the grid around the camera and builds all nine cells.
  void BuildAll() {
    // Frame 0 resets the grid and builds one cell; the eight frames after it build one each, 1 + 8
    // = 9.
    manager->Update(0);
    for (int frame = 1; frame < 9; ++frame) manager->Update(uint32_t(frame));
  }

  int BuiltCount() const {
    int built = 0;
    for (int i = 0; i < 9; ++i) built += manager->Cell(i).needsRebuild ? 0 : 1;
    return built;
  }

  vec3_t camera;
  int gatherCount = 0;
  std::vector<std::unique_ptr<scene::GAME_OBJECT>> owners;
  std::unique_ptr<GrowManager> manager;
};

// Each coordinate is divided by 1024, cut towards zero and multiplied back: 2047.9 gives 1 and so
// 1024, while -1500 gives -1 and so -1024. Converting a float that an int cannot hold is undefined
// in C++, so such a camera gets the grid at the origin.
TEST_F(GrowManagerTest, TheGridIsLaidAroundTheCameraWithColumnZeroOnThePlusXSide) {
  struct Case {
    vec3_t camera;
    int centreX;
    int centreY;
    const char* reason;
  } cases[] = {
      {{0, 0, 0}, 0, 0, "the origin"},
      {{1023.9f, 2047.9f, 50}, 0, 1024, "just below the next multiples"},
      {{1024, 2048, 0}, 1024, 2048, "on the multiples"},
      {{-500, -1023.9f, 0}, 0, 0, "negative positions divide towards zero"},
      {{-1024, -1500, 0}, -1024, -1024, "negative multiples"},
      {{-3000.7f, 5000.2f, 0}, -2048, 4096, "far from the origin"},
      {{1e12f, -1e12f, 0}, 0, 0, "past the int range: laid at the origin"},
      {{std::nanf(""), 0, 0}, 0, 0, "not a number"},
  };
  for (const Case& c : cases) {
    camera = c.camera;
    manager->Update(0);
    for (int i = 0; i < 9; ++i) {
      // A cell's index is 3 * row + column, and origins fall as either grows: cell 5 has column 2
      // and row 1, so it lies at -1024 in x and 0 in y from the centre.
      EXPECT_EQ(manager->Cell(i).originX, c.centreX + (1 - i % 3) * 1024) << c.reason << ", cell " << i;
      EXPECT_EQ(manager->Cell(i).originY, c.centreY + (1 - i / 3) * 1024) << c.reason << ", cell " << i;
    }
  }
}

TEST_F(GrowManagerTest, AfterAResetOneCellIsBuiltPerFrameAndAllNineAfterNineFrames) {
  AddPlace({Instance(18, {0, 0, 0})});
  manager->Update(0);
  EXPECT_EQ(BuiltCount(), 1) << "a level load builds one cell at once";
  for (int frame = 1; frame < 9; ++frame) {
    manager->Update(uint32_t(frame));
    EXPECT_EQ(BuiltCount(), frame + 1);
  }
  for (int i = 0; i < 9; ++i) EXPECT_EQ(manager->Cell(i).plantVertexCount, 4) << "(0, 0) lies on the edge of the outer cells";
  manager->Update(0);
  EXPECT_EQ(BuiltCount(), 1) << "a scene clear starts over";
}

TEST_F(GrowManagerTest, CrossingACellEdgeMovesTheFarLineToTheNearSideAndRebuildsOnlyIt) {
  BuildAll();
  // Addresses are kept because a shift reorders the cells rather than copying them; a finished
  // cell must keep its contents when it only changes its place in the grid.
  GrowCell* laid[9];
  for (int i = 0; i < 9; ++i) laid[i] = &manager->Cell(i);
  camera = {1024, -1024, 0};  // on the edge of the centre cell: no shift
  manager->Update(10);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(&manager->Cell(i), laid[i]);
  EXPECT_EQ(BuiltCount(), 9);

  // One unit past the centre's reach of 1024. The column at x -1024 becomes column 0 at 3072,
  // while the other two keep their built contents and only change index.
  camera = {1025, 0, 0};
  manager->Update(11);
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(&manager->Cell(3 * row + 2), laid[3 * row + 1]) << "row " << row;
    EXPECT_EQ(&manager->Cell(3 * row + 1), laid[3 * row]) << "row " << row;
    EXPECT_EQ(&manager->Cell(3 * row), laid[3 * row + 2]) << "row " << row;
    EXPECT_EQ(manager->Cell(3 * row).originX, 1024 + 2048) << "2048 beyond the new middle";
    EXPECT_EQ(manager->Cell(3 * row).originY, 1024 - 1024 * row) << "its row keeps its y";
  }
  EXPECT_EQ(BuiltCount(), 7) << "two of the three moved cells wait; one was built this frame";
  EXPECT_FALSE(manager->Cell(0).needsRebuild);
  EXPECT_TRUE(manager->Cell(3).needsRebuild && manager->Cell(6).needsRebuild);

  // Back towards -y past the centre row's reach: the columns turn the other way.
  camera = {1025, -1025, 0};
  GrowCell* before[9];
  for (int i = 0; i < 9; ++i) before[i] = &manager->Cell(i);
  // The centre row is at y 0 and reaches down to -1024, so -1025 turns the rows: the old row 0
  // becomes row 2 at -1024 - 2048 = -3072.
  manager->Update(12);
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(&manager->Cell(column), before[3 + column]);
    EXPECT_EQ(&manager->Cell(3 + column), before[6 + column]);
    EXPECT_EQ(&manager->Cell(6 + column), before[column]);
    EXPECT_EQ(manager->Cell(6 + column).originY, -1024 - 2048);
  }
  EXPECT_EQ(manager->Cell(4).originX, 1024);
  EXPECT_EQ(manager->Cell(4).originY, -1024);
}

TEST_F(GrowManagerTest, AFarJumpShiftsUntilTheCameraIsInsideTheCentreCell) {
  BuildAll();
  camera = {-20000, 9000, 0};
  // A single Update has to repeat the shift until both distances fit. By the steps of the test
  // above, x goes 0, -1024, -3072 and on by 2048 to -19456, which is 544 from the camera.
  manager->Update(10);
  const GrowCell& centre = manager->Cell(4);
  EXPECT_LE(std::fabs(camera.x - float(centre.originX)), 1024.0f);
  EXPECT_LE(std::fabs(camera.y - float(centre.originY)), 1024.0f);
  EXPECT_EQ(manager->Cell(3).originX - centre.originX, 2048) << "column 0 stays on the +x side";
  EXPECT_EQ(centre.originY - manager->Cell(7).originY, 2048) << "row 2 stays on the -y side";
}

TEST_F(GrowManagerTest, AJumpFarBeyondTheGridLaysItAgainAroundTheCamera) {
  BuildAll();
  camera = {65536, 0, 0};  // just within reach: walked by shifts
  manager->Update(10);
  // The spacing tells the two ways apart: a walked grid has 2048 between the centre and column 0,
  // a freshly laid one 1024.
  EXPECT_EQ(manager->Cell(3).originX - manager->Cell(4).originX, 2048) << "shifted";
  BuildAll();
  camera = {3e7f, -2e6f, 0};
  manager->Update(11);
  // 30000000 / 1024 is 29296.875, cut to 29296, and 29296 * 1024 = 29999104; y gives -1953 * 1024
  // = -1999872.
  EXPECT_EQ(manager->Cell(4).originX, 29999104);
  EXPECT_EQ(manager->Cell(4).originY, -1999872);
  EXPECT_EQ(manager->Cell(3).originX - manager->Cell(4).originX, 1024) << "laid, not shifted";
  EXPECT_EQ(BuiltCount(), 1) << "every cell is built again, one this frame";
}

TEST_F(GrowManagerTest, PlantVerticesCarryTheTurnedScaledMeshThePlaceAndTheColour) {
  AddPlace({Instance(18, {100, 200, 30}, 2.0f, 90.0f, 7.0f)});
  BuildAll();
  const GrowCell& cell = manager->Cell(4);
  ASSERT_EQ(cell.plantVertexCount, 4);
  ASSERT_EQ(cell.plantIndexCount, 6);
  const objects::PlantVertex& v = cell.plantVertices[1];  // mesh vertex (1, 0, 1)
  // The mesh vertex (1, 0, 1) turned by 90 degrees is (0, 1, 1), and doubled (0, 2, 2). Sine and
  // cosine of the turn are rounded, hence the tolerance in x and y; z is only scaled and compares
  // exactly.
  EXPECT_NEAR(v.offset[0], 0.0f, 1e-5f);
  EXPECT_NEAR(v.offset[1], 2.0f, 1e-5f);
  EXPECT_EQ(v.offset[2], 2.0f);
  EXPECT_EQ(v.position[0], 100.0f);
  EXPECT_EQ(v.position[2], 30.0f);
  EXPECT_EQ(v.texCoord[0], 0.25f);
  EXPECT_EQ(v.sway[0], 0.0f);
  EXPECT_EQ(v.sway[1], 7.0f);
  EXPECT_EQ(v.colour[0], 0.5f);
  EXPECT_EQ(v.colour[1], 1.0f);
  EXPECT_EQ(cell.shadowVertexCount, 0) << "grass casts no blob";
}

TEST_F(GrowManagerTest, ShadowBlobsFollowTheRowsFactorTimesScaleFromATenthOn) {
  struct Case {
    int plant;
    float scale;
    bool hasShadow;
    const char* reason;
  } cases[] = {
      {16, 0.05f, true, "stone_02: 1.0 x 0.05 x 4 = 0.2"},
      {16, 0.025f, true, "exactly 0.1"},
      {16, 0.024f, false, "0.096"},
      {15, 0.04f, true, "stone_01: 0.65 x 0.04 x 4 = 0.104"},
      {15, 0.038f, false, "0.0988"},
      {18, 5.0f, false, "grass never, however large"},
  };
  for (const Case& c : cases) {
    // Dropping the owners leaves the cells of the last row filled until BuildAll, whose frame 0
    // has them built again from the new place alone.
    owners.clear();
    AddPlace({Instance(c.plant, {0, 0, 10}, c.scale)});
    BuildAll();
    const GrowCell& cell = manager->Cell(4);
    ASSERT_GT(cell.plantVertexCount, 0) << c.reason;
    ASSERT_EQ(cell.shadowVertexCount, c.hasShadow ? 4 : 0) << c.reason;
    if (!c.hasShadow) continue;
    const float size = objects::kPlantTable[c.plant].shadowFactor * c.scale * 4.0f;
    EXPECT_EQ(cell.shadowIndexCount, 6);
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(cell.shadowIndices[k], quad[k]);
    EXPECT_EQ(cell.shadowVertices[0].offset[0], -size) << c.reason;
    EXPECT_EQ(cell.shadowVertices[2].offset[1], size) << c.reason;
    EXPECT_EQ(cell.shadowVertices[2].texCoord[0], 1.0f);
    EXPECT_EQ(cell.shadowVertices[3].texCoord[1], 1.0f);
    // The place's z of 10 is lifted by 0.25 and lowered by an eighth of the scale; scale 0.05
    // gives 10.24375.
    EXPECT_FLOAT_EQ(cell.shadowVertices[1].position[2], 10.0f + 0.25f - 0.125f * c.scale) << c.reason;
  }
}

TEST_F(GrowManagerTest, AFullCellStopsTakingPlantsAndTheRestIsDrawnInPart) {
  struct Case {
    int plant;
    int instanceCount;
    int vertices;
    int indices;
    int lastIndex;  // the last plant's last index (its vertex 1 or 2) plus its base
    const char* reason;
  } cases[] = {
      {16, 16384, 65536, 98304, 65533, "4-vertex plants fill the 65536 vertices exactly"},
      {16, 16385, 65536, 98304, 65533, "one more is left out"},
      {15, 16384, 49152, 196608, 49151, "12-index plants fill the 196608 indices exactly"},
      {15, 16385, 49152, 196608, 49151, "one more is left out"},
  };
  for (const Case& c : cases) {
    owners.clear();
    std::vector<GrowInstance> instances(size_t(c.instanceCount), Instance(c.plant, {5, 5, 0}, 1.0f));
    AddPlace(instances);
    // A second place after the full one gets nothing either.
    AddPlace({Instance(18, {0, 0, 0})});
    // In the row 15 cases 16384 vertices are still free but no index is, so the second place's
    // plant must be refused on the index cap alone.
    BuildAll();
    const GrowCell& cell = manager->Cell(4);
    EXPECT_EQ(cell.plantVertexCount, c.vertices) << c.reason;
    EXPECT_EQ(cell.plantIndexCount, c.indices) << c.reason;
    // The last plant of row 16 starts at vertex 65532 and its sixth index is 1, giving 65533; that
    // of row 15 starts at 49149 and ends on 2, giving 49151. With 65536 vertices the highest index
    // is 65535, the largest a uint16_t can hold.
    EXPECT_EQ(cell.plantIndices[c.indices - 1], c.lastIndex) << c.reason;
  }
}

TEST_F(GrowManagerTest, ShadowsStopAtTheirOwnCapWhilePlantsGoOn) {
  // stone_02 at scale 1: a blob each; 4096 blobs fill the 16384 shadow vertices.
  AddPlace(std::vector<GrowInstance>(4097, Instance(16, {5, 5, 0})));
  BuildAll();
  const GrowCell& cell = manager->Cell(4);
  EXPECT_EQ(cell.plantVertexCount, 4097 * 4);
  EXPECT_EQ(cell.shadowVertexCount, 16384);
  EXPECT_EQ(cell.shadowIndexCount, 4096 * 6);
}

// A cell takes what lies within 1024 of its origin on both axes, edges included. At (500, 500) the
// origins 0 and 1024 are near enough and -1024 is not, so two columns and two rows hold it.
TEST_F(GrowManagerTest, AnInstanceInTheSquaresOfSeveralCellsIsAddedToEach) {
  struct Case {
    vec3_t position;
    int cellCount;
    const char* reason;
  } cases[] = {
      {{500, 500, 0}, 4, "in the overlap of four laid cells"},
      {{1500, 0, 0}, 3, "column 0 only, all three rows"},
      {{2048, 2048, 0}, 1, "the far corner of cell 0, on its edge"},
      {{2048.5f, 0, 0}, 0, "beyond every cell"},
  };
  for (const Case& c : cases) {
    owners.clear();
    AddPlace({Instance(18, c.position)});
    BuildAll();
    int holding = 0;
    for (int i = 0; i < 9; ++i) holding += manager->Cell(i).plantVertexCount / 4;
    EXPECT_EQ(holding, c.cellCount) << c.reason;
  }
}

TEST_F(GrowManagerTest, UnloadedPlantsAndRowsOutsideTheTableAreSkipped) {
  AddPlace({Instance(0, {0, 0, 0}), Instance(31, {0, 0, 0}), Instance(-1, {0, 0, 0}), Instance(16, {0, 0, 0})});
  BuildAll();
  EXPECT_EQ(manager->Cell(4).plantVertexCount, 4) << "only the stone of row 16 is loaded and in the table";
}

TEST_F(GrowManagerTest, AnOverfilledObjectBufferIsReportedAndItsFirst2048ObjectsUsed) {
  AddPlace({Instance(18, {0, 0, 0})});
  // The callback returns no more than the capacity it is given, so telling 2048 objects from 2049
  // takes a buffer with at least 2049 slots. The one owner comes back each time and its plant is
  // added again for each, 2048 * 4 vertices.
  gatherCount = 2048;
  BuildAll();
  EXPECT_EQ(LogText().find("GetObjects buffer overfilled!"), std::string::npos);
  EXPECT_EQ(manager->Cell(4).plantVertexCount, 2048 * 4);
  gatherCount = 2049;
  BuildAll();
  EXPECT_NE(LogText().find("GetObjects buffer overfilled!"), std::string::npos);
  EXPECT_EQ(manager->Cell(4).plantVertexCount, 2048 * 4);
}

TEST_F(GrowManagerTest, TheWindRisesByTwoThousandthsAndWrapsFromOneToMinusOne) {
  struct Case {
    float start;
    int steps;
    float expected;
    const char* reason;
  } cases[] = {
      {0.5f, 1, 0.502f, "one step"},
      {0.997f, 1, 0.999f, "still below 1"},
      {0.999f, 1, -1.0f, "reaching 1 or more jumps to -1"},
      {-1.0f, 1, -0.998f, "and rises again"},
      {0.0f, 250, 0.5f, "250 steps from 0"},
  };
  for (const Case& c : cases) {
    for (float& phase : manager->windPhases) phase = c.start;
    for (int i = 0; i < c.steps; ++i) manager->StepWind();
    for (int i = 0; i < 8; ++i) {
      // The tolerance absorbs the rounding of 250 additions, yet still tells a jump to -1 from a
      // wrap by subtraction, which would give 0.999 + 0.002 - 2 = -0.999.
      EXPECT_NEAR(manager->windPhases[i], c.expected, 2e-4f) << c.reason;
      EXPECT_NEAR(manager->WindParameter(i), std::fabs(c.expected) - 1.0f, 2e-4f) << c.reason;
    }
  }
  GrowManager fresh({});
  for (float phase : fresh.windPhases) {
    EXPECT_GE(phase, 0.0f);
    EXPECT_LE(phase, 1.0f);
  }
}

}  // namespace

TEST_F(GrowManagerTest, TheDrawRecordCarriesTheCellsTheLeafMaterialAndStepsTheWindOnce) {
  std::vector<std::string> asked;
  int released = 0;
  objects::GrowServices services;
  services.loadMaterial = [&](const char* name) {
    asked.emplace_back(name);
    return 7;
  };
  // Adding the id checks two things at once: a total of 7 means one release, and of material 7.
  services.releaseMaterial = [&](int id) { released += id; };
  {
    GrowManager withMaterial(services);
    withMaterial.LoadMeshes();
    withMaterial.LoadMeshes();  // the material is loaded once
    EXPECT_EQ(asked, std::vector<std::string>{"listiya"});
    for (float& phase : withMaterial.windPhases) phase = 0.999f;
    withMaterial.windPhases[3] = 0.5f;
    render::VegetationRecord record = withMaterial.DrawRecord();
    EXPECT_EQ(record.materialId, 7);
    // The record points into the manager's cells instead of copying them, so it must not outlive
    // the manager.
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(record.cells[i].plantVertices, &withMaterial.Cell(i).plantVertexBuffer);
      EXPECT_EQ(record.cells[i].shadowIndices, &withMaterial.Cell(i).shadowIndexBuffer);
      EXPECT_TRUE(record.cells[i].needsRebuild);
    }
    float parameters[8] = {};
    // One call steps the phases and then fills the parameters from the stepped values: 0.5 becomes
    // 0.502, and 0.502 - 1 = -0.498.
    record.stepWind(parameters);
    EXPECT_NEAR(parameters[0], 0.0f, 1e-6f) << "0.999 wrapped to -1: |p| - 1 = 0";
    EXPECT_NEAR(parameters[3], -0.498f, 1e-5f);
    EXPECT_NEAR(withMaterial.windPhases[3], 0.502f, 1e-5f) << "one step per call";
  }
  EXPECT_EQ(released, 7) << "the manager's end gives its reference back";
}
