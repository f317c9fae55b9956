// The .meat3 writer and the sample shapes: bytes against the file layout the game reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/meshgen/MeatWriter.h"
#include "tools/meshgen/MeshShapes.h"

namespace {

using meshgen::Mesh;

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
float F32At(const std::vector<uint8_t>& b, size_t at) {
  const uint32_t bits = U32At(b, at);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

// The file read back the way the game's reader walks it.
struct MeatFile {
  uint32_t bones, subMeshes, vertices, vectors, coordSets, indices;
  std::vector<std::string> materials;
  std::vector<uint32_t> subMeshIndexCounts;
  size_t stride, vertexStart, indexStart, skinStart, matrixStart, end;
};

MeatFile Parse(const std::vector<uint8_t>& b) {
  MeatFile f{};
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "MEAT");
  EXPECT_EQ(U32At(b, 4), 0x30u);
  f.bones = U32At(b, 8);
  f.subMeshes = U32At(b, 12);
  f.vertices = U32At(b, 16);
  f.vectors = U32At(b, 20);
  f.coordSets = U32At(b, 24);
  f.indices = U32At(b, 28);
  for (uint32_t i = 0; i < f.subMeshes; ++i) {
    const size_t at = 32 + 36 * i;
    f.materials.emplace_back(reinterpret_cast<const char*>(&b[at]));
    EXPECT_EQ(b[at + 31], 0) << "the name field keeps its terminator";
    f.subMeshIndexCounts.push_back(U32At(b, at + 32));
  }
  f.stride = 3 * (f.vectors + 1) + 2 * f.coordSets;
  f.vertexStart = 32 + 36 * f.subMeshes;
  f.indexStart = f.vertexStart + 4 * f.vertices * f.stride;
  f.skinStart = f.indexStart + 2 * f.indices;
  f.matrixStart = f.skinStart + (f.bones > 0 ? 32 * f.vertices : 0);
  f.end = f.matrixStart + 64 * f.bones;
  return f;
}

TEST(MeatWriterTest, HeaderTablesAndBlocksFollowTheLayout) {
  Mesh mesh;
  meshgen::BuildBox(mesh, {64, 32, 16}, "crate_wood", 64);
  mesh.subMeshes.push_back({"decal_stain", {0, 1, 2}});
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(meshgen::WriteMeat(mesh, bytes));
  const MeatFile f = Parse(bytes);
  EXPECT_EQ(f.bones, 0u) << "a static mesh has no skin block";
  EXPECT_EQ(f.vertices, 24u);
  EXPECT_EQ(f.vectors, 3u);
  EXPECT_EQ(f.coordSets, 1u);
  EXPECT_EQ(f.stride, 14u);
  EXPECT_EQ(f.materials, (std::vector<std::string>{"crate_wood", "decal_stain"}));
  EXPECT_EQ(f.subMeshIndexCounts, (std::vector<uint32_t>{36, 3}));
  EXPECT_EQ(f.indices, 39u);
  EXPECT_EQ(bytes.size(), f.end);
  // The first vertex: position, normal, tangent, binormal, then u and v.
  const meshgen::Vertex& v = mesh.vertices[0];
  const float expected[14] = {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z,
                              v.tangent.x,  v.tangent.y,  v.tangent.z,  v.binormal.x, v.binormal.y, v.binormal.z,
                              v.uv[0][0],   v.uv[0][1]};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(F32At(bytes, f.vertexStart + 4 * i), expected[i]) << "float " << i;
  EXPECT_EQ(bytes[f.indexStart + 2 * 36], 0) << "the decal's run follows the box's";
  EXPECT_EQ(bytes[f.indexStart + 2 * 38], 2);
}

TEST(MeatWriterTest, SkinnedBarCarriesWeightsAndBindMatrices) {
  Mesh mesh;
  meshgen::BuildSkinnedBar(mesh, 160, 16, 2, 8, "bar_metal");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(meshgen::WriteMeat(mesh, bytes));
  const MeatFile f = Parse(bytes);
  ASSERT_EQ(f.bones, 2u);
  ASSERT_EQ(bytes.size(), f.end);
  for (uint32_t i = 0; i < f.vertices; ++i) {
    const size_t at = f.skinStart + 32 * i;
    const float x = F32At(bytes, f.vertexStart + 4 * f.stride * i);
    float weightSum = 0;
    for (int k = 0; k < 4; ++k) {
      EXPECT_LT(F32At(bytes, at + 4 * k), 2.0f);
      weightSum += F32At(bytes, at + 16 + 4 * k);
    }
    EXPECT_NEAR(weightSum, 1.0f, 1e-6f) << "vertex " << i;
    // The bar's near end hangs on bone 0 alone, its far half on bone 1 alone.
    if (x == 0) {
      EXPECT_EQ(F32At(bytes, at + 16), 1.0f);
    }
    if (x >= 80) {
      EXPECT_EQ(F32At(bytes, at + 4 * 0), 1.0f);
    }
  }
  // Bone 1 rests at x = 80: its bind matrix moves mesh space back by 80.
  EXPECT_EQ(F32At(bytes, f.matrixStart + 64 + 4 * 12), -80.0f);
  EXPECT_EQ(F32At(bytes, f.matrixStart + 64 + 4 * 0), 1.0f);
  EXPECT_EQ(F32At(bytes, f.matrixStart + 64 + 4 * 15), 1.0f);
}

// A figure's mesh: every box wholly on its bone, at the bone's rest place, and each bind
// matrix the way back from there.
TEST(MeatWriterTest, FigureBoxesHangEachOnItsBoneAtItsRestPlace) {
  content::Figure figure;
  figure.bones.push_back({-1, {5, 5, 5}, {-1, -1, 0}, {1, 1, 2}, 1.5f});
  figure.bones.push_back({0, {0, 0, 2}, {-1, -1, 0}, {1, 1, 10}, 5.0f});
  figure.bones.push_back({1, {0, 3, 10}, {0, 0, -4}, {1, 1, 0}, 1.0f});
  Mesh mesh;
  meshgen::BuildFigure(mesh, figure, "m");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(meshgen::WriteMeat(mesh, bytes));
  const MeatFile f = Parse(bytes);
  ASSERT_EQ(f.bones, 3u);
  ASSERT_EQ(f.vertices, 3u * 24u) << "six faces of four corners a bone";
  // Bone 2 rests at (0, 3, 12): the root's own offset is the object's, not the mesh's.
  const float rest[3][3] = {{0, 0, 0}, {0, 0, 2}, {0, 3, 12}};
  for (uint32_t i = 0; i < f.vertices; ++i) {
    const uint32_t bone = i / 24;
    const size_t at = f.skinStart + 32 * i;
    EXPECT_EQ(F32At(bytes, at), float(bone)) << "vertex " << i;
    EXPECT_EQ(F32At(bytes, at + 16), 1.0f) << "vertex " << i;
    const float z = F32At(bytes, f.vertexStart + 4 * f.stride * i + 8);
    const content::FigureBone& b = figure.bones[bone];
    EXPECT_GE(z, rest[bone][2] + b.low.z) << "vertex " << i;
    EXPECT_LE(z, rest[bone][2] + b.high.z) << "vertex " << i;
  }
  for (uint32_t bone = 0; bone < 3; ++bone) {
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(F32At(bytes, f.matrixStart + 64 * bone + 4 * (12 + axis)), -rest[bone][axis]) << bone;
    }
  }
}

// A part of a figure (a head, a cap over a stump): only the boxes asked for, grown on
// every side by inflate, still skinned to their own bones, with the whole figure's bind
// matrices so that it follows the bones once attached to the figure's object.
TEST(MeatWriterTest, AFiguresPartKeepsItsBonesAndEveryBindMatrix) {
  content::Figure figure;
  figure.bones.push_back({-1, {0, 0, 0}, {-1, -1, 0}, {1, 1, 2}, 1.5f});
  figure.bones.push_back({0, {0, 0, 2}, {-1, -1, 0}, {1, 1, 10}, 5.0f});
  figure.bones.push_back({1, {0, 3, 10}, {0, 0, -4}, {1, 1, 0}, 1.0f});
  for (const float inflate : {0.0f, 2.0f}) {
    Mesh mesh;
    meshgen::BuildFigure(mesh, figure, "m", {2}, inflate);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(meshgen::WriteMeat(mesh, bytes));
    const MeatFile f = Parse(bytes);
    EXPECT_EQ(f.bones, 3u) << "bind matrices for the whole figure";
    ASSERT_EQ(f.vertices, 24u) << "bone 2's box alone";
    float lowZ = 1e9f, highZ = -1e9f;
    for (uint32_t i = 0; i < f.vertices; ++i) {
      EXPECT_EQ(F32At(bytes, f.skinStart + 32 * i), 2.0f) << "vertex " << i;
      const float z = F32At(bytes, f.vertexStart + 4 * f.stride * i + 8);
      lowZ = std::min(lowZ, z);
      highZ = std::max(highZ, z);
    }
    EXPECT_FLOAT_EQ(lowZ, 12.0f - 4.0f - inflate) << "rest 12, box -4 .. 0";
    EXPECT_FLOAT_EQ(highZ, 12.0f + inflate);
    EXPECT_EQ(F32At(bytes, f.matrixStart + 64 * 1 + 4 * 14), -2.0f) << "bone 1's bind matrix, though no box of it";
  }
}

TEST(MeatWriterTest, ShapesAreWellFormed) {
  struct Case {
    const char* name;
    void (*build)(Mesh&);
    int vectors, coordSets;
  };
  const Case cases[] = {
      {"box", [](Mesh& m) { meshgen::BuildBox(m, {64, 64, 64}, "m", 64); }, 3, 1},
      {"ramp", [](Mesh& m) { meshgen::BuildRamp(m, {192, 128, 64}, "m", 128); }, 3, 1},
      {"cylinder", [](Mesh& m) { meshgen::BuildCylinder(m, 24, 256, 16, "m"); }, 3, 1},
      {"panel, two sides", [](Mesh& m) { meshgen::BuildPanel(m, 128, 160, true, "m"); }, 3, 1},
      {"crossed quads", [](Mesh& m) { meshgen::BuildCrossedQuads(m, 3, 4, "listiya"); }, 3, 1},
      {"rock", [](Mesh& m) { meshgen::BuildRock(m, 2, 1, 9, 3, "listiya"); }, 3, 1},
      {"sphere", [](Mesh& m) { meshgen::BuildSphere(m, 64, 16, 32, "m"); }, 3, 1},
      {"sky dome: no vectors, one set", [](Mesh& m) { meshgen::BuildSkyDome(m, 6000, 8, 24, "sky"); }, 0, 1},
      {"cloud plane: no vectors, two sets", [](Mesh& m) { meshgen::BuildCloudPlane(m, 16000, 2000, 4, 6, "oblako"); }, 0, 2},
      {"strip past the R200 path's 58 bones", [](Mesh& m) { meshgen::BuildSkinnedBar(m, 320, 12, 64, 64, "m"); }, 3, 1},
  };
  for (const Case& c : cases) {
    Mesh mesh;
    c.build(mesh);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(meshgen::WriteMeat(mesh, bytes)) << c.name;
    const MeatFile f = Parse(bytes);
    EXPECT_EQ(f.vectors, static_cast<uint32_t>(c.vectors)) << c.name;
    EXPECT_EQ(f.coordSets, static_cast<uint32_t>(c.coordSets)) << c.name;
    EXPECT_EQ(bytes.size(), f.end) << c.name;
    EXPECT_EQ(f.indices % 3, 0u) << c.name;
    for (uint32_t i = 0; i < f.indices; ++i) {
      ASSERT_LT(bytes[f.indexStart + 2 * i] | bytes[f.indexStart + 2 * i + 1] << 8, static_cast<int>(f.vertices)) << c.name;
    }
    for (const meshgen::Vertex& v : mesh.vertices) {
      if (c.vectors == 0) break;
      EXPECT_NEAR(v.normal.Len(), 1.0f, 1e-4f) << c.name;
      EXPECT_NEAR(Dot(v.normal, v.tangent), 0.0f, 1e-4f) << c.name << ": the tangent lies in the surface";
    }
  }
}

// The plants share one atlas: a tuft takes its left half, a rock its right half; both
// stand on z = 0, and the rock's faces look outward.
TEST(MeatWriterTest, PlantsStandOnTheirOriginInTheirHalfOfTheAtlas) {
  Mesh tuft;
  meshgen::BuildCrossedQuads(tuft, 3, 4, "listiya");
  Mesh rock;
  meshgen::BuildRock(rock, 2, 1, 9, 3, "listiya");
  const struct {
    const char* name;
    const Mesh& mesh;
    float uLow, uHigh, top;
  } cases[] = {{"tuft", tuft, 0.0f, 0.5f, 4.0f}, {"rock", rock, 0.5f, 1.0f, 1.0f}};
  for (const auto& c : cases) {
    float low = 1e9f, high = -1e9f;
    for (const meshgen::Vertex& v : c.mesh.vertices) {
      EXPECT_GE(v.uv[0][0], c.uLow - 1e-5f) << c.name;
      EXPECT_LE(v.uv[0][0], c.uHigh + 1e-5f) << c.name;
      low = std::min(low, v.position.z);
      high = std::max(high, v.position.z);
    }
    EXPECT_NEAR(low, 0.0f, 1e-5f) << c.name;
    EXPECT_NEAR(high, c.top, 1e-5f) << c.name;
  }
  for (const meshgen::Vertex& v : rock.vertices) {
    EXPECT_GT(Dot(v.normal, v.position), 0.0f) << "a rock face looks inward";
  }
}

// The shiny sphere: every vertex on the sphere about its origin, its normal pointing out
// of it, its tangent and binormal along growing u and v, and every triangle wound
// counter-clockwise seen from outside (GL's front face), so culling keeps the outside
// and an environment point at the centre sees past the inside.
TEST(MeatWriterTest, SphereIsCentredOnItsOriginAndFacesOutward) {
  Mesh mesh;
  meshgen::BuildSphere(mesh, 64, 16, 32, "m");
  ASSERT_EQ(mesh.vertices.size(), 17u * 33u);
  for (const meshgen::Vertex& v : mesh.vertices) {
    EXPECT_NEAR(v.position.Len(), 64.0f, 1e-3f);
    EXPECT_NEAR(Dot(v.normal, v.position), 64.0f, 1e-3f) << "the normal points out";
    EXPECT_NEAR(Dot(v.binormal, v.tangent), 0.0f, 1e-4f);
  }
  const std::vector<uint16_t>& indices = mesh.subMeshes.at(0).indices;
  ASSERT_EQ(indices.size(), 16u * 32u * 6u);
  int outward = 0;
  for (size_t i = 0; i < indices.size(); i += 3) {
    const core::vec3_t& a = mesh.vertices[indices[i]].position;
    const core::vec3_t& b = mesh.vertices[indices[i + 1]].position;
    const core::vec3_t& c = mesh.vertices[indices[i + 2]].position;
    core::vec3_t ab, ac, n, centre;
    b.Sub(ab, a);
    c.Sub(ac, a);
    ab.Cross(n, ac);
    if (n.Len() < 1e-3f) continue;  // the poles' collapsed halves
    centre = core::vec3_t((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3);
    EXPECT_GT(Dot(n, centre), 0.0f) << "triangle " << i / 3 << " faces inward";
    ++outward;
  }
  EXPECT_GT(outward, 16 * 32);
  // u once round, v from the south pole (0) to the north (1).
  EXPECT_NEAR(mesh.vertices.front().position.z, -64.0f, 1e-4f);
  EXPECT_EQ(mesh.vertices.back().uv[0][1], 1.0f);
  EXPECT_EQ(mesh.vertices[32].uv[0][0], 1.0f);
}

// A prop's box stands on its origin; a rigid body's box is centred on it (its bone sits
// at the body's centre).
TEST(MeatWriterTest, BoxStandsOnItsOriginOrIsCentredOnIt) {
  const struct {
    bool isCentred;
    float low, high;
  } cases[] = {{false, 0.0f, 40.0f}, {true, -20.0f, 20.0f}};
  for (const auto& c : cases) {
    Mesh mesh;
    meshgen::BuildBox(mesh, {48, 32, 40}, "m", 64, c.isCentred);
    core::vec3_t low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (const meshgen::Vertex& v : mesh.vertices) {
      low = {std::min(low.x, v.position.x), std::min(low.y, v.position.y), std::min(low.z, v.position.z)};
      high = {std::max(high.x, v.position.x), std::max(high.y, v.position.y), std::max(high.z, v.position.z)};
    }
    EXPECT_EQ(low.x, -24.0f) << c.isCentred;
    EXPECT_EQ(high.y, 16.0f) << c.isCentred;
    EXPECT_EQ(low.z, c.low) << c.isCentred;
    EXPECT_EQ(high.z, c.high) << c.isCentred;
  }
}

TEST(MeatWriterTest, RoomShellOpensItsPortalWallsAndEndsWithTheDecal) {
  Mesh closed, open;
  const meshgen::RoomMaterials materials{"floor_stone", "wall_brick", "ceiling_plaster", "decal_stain"};
  meshgen::BuildRoomShell(closed, {0, 0, 0}, {512, 512, 256}, {}, materials, 128);
  meshgen::BuildRoomShell(open, {0, 0, 0}, {512, 512, 256}, {{"+x", 128, 192}}, materials, 128);
  ASSERT_EQ(open.subMeshes.size(), 4u);
  EXPECT_EQ(open.subMeshes.back().material, "decal_stain");
  // One whole wall becomes three quads round the opening.
  EXPECT_EQ(open.subMeshes[1].indices.size(), closed.subMeshes[1].indices.size() + 2 * 6);
  // Walls face into the room: every wall normal points towards its centre.
  for (const uint16_t index : open.subMeshes[1].indices) {
    const meshgen::Vertex& v = open.vertices[index];
    const core::vec3_t toCentre(256 - v.position.x, 256 - v.position.y, 0);
    EXPECT_GT(Dot(v.normal, toCentre), 0.0f);
  }
  // No wall quad covers the opening's middle.
  for (size_t i = 0; i < open.subMeshes[1].indices.size(); i += 6) {
    const core::vec3_t& p = open.vertices[open.subMeshes[1].indices[i]].position;
    const core::vec3_t& q = open.vertices[open.subMeshes[1].indices[i + 2]].position;
    const bool onPlusX = p.x == 512 && q.x == 512;
    if (onPlusX) {
      EXPECT_FALSE(std::fmin(p.y, q.y) < 256 && std::fmax(p.y, q.y) > 256 && std::fmin(p.z, q.z) < 96);
    }
  }
}

TEST(MeatWriterTest, WriterRefusesWhatTheFormatCannotHold) {
  struct Case {
    const char* reason;
    void (*spoil)(Mesh&);
    bool isWritten;
  };
  const Case cases[] = {
      {"65536 vertices are the most a mesh may have", [](Mesh& m) { m.vertices.resize(65536); }, true},
      {"65537 vertices are refused", [](Mesh& m) { m.vertices.resize(65537); }, false},
      {"a 31-character material name fits", [](Mesh& m) { m.subMeshes[0].material = std::string(31, 'm'); }, true},
      {"a 32-character name leaves no terminator", [](Mesh& m) { m.subMeshes[0].material = std::string(32, 'm'); }, false},
      {"an index past the vertices", [](Mesh& m) { m.subMeshes[0].indices[0] = 3; }, false},
      {"half a triangle", [](Mesh& m) { m.subMeshes[0].indices.pop_back(); }, false},
      {"two vectors per vertex", [](Mesh& m) { m.vectorCount = 2; }, false},
      {"a bone index past the bones", [](Mesh& m) { m.bindMatrices.resize(1); m.vertices[0].boneIndex[1] = 1; }, false},
  };
  for (const Case& c : cases) {
    Mesh mesh;
    mesh.vertices.resize(3);
    mesh.subMeshes.push_back({"m", {0, 1, 2}});
    c.spoil(mesh);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(meshgen::WriteMeat(mesh, bytes), c.isWritten) << c.reason;
  }
}

}  // namespace
