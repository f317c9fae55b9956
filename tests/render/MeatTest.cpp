// The .meat3 reader and the mesh cache over files made by the sample game's mesh writer
// (bent where a case needs a broken file): the format's edge cases, every refusal with
// its log line, and a round trip of every sample mesh back through the writer.
#include "render/Meat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "MeshFixtures.h"
#include "render/LevelResources.h"
#include "render/Material.h"

namespace {

// Builds mesh files in memory, bends single fields of them, writes them to the test folder and
// loads them through one mesh cache, then checks the returned slot, the mesh in it and the text
// added to the log. A slot of 0 or more means loaded, -1 means refused. The log keeps growing
// through a test, so a case notes its size before loading and compares what came after that mark.
// The cache shares loaded meshes by base name and remembers failed ones, so a case that reuses a
// name has to clear or purge the cache first.
class MeatTest : public MeshFolderTest {
 protected:
  render::MaterialManager materials;
  // The cache holds a pointer to materials, so materials has to be declared first: members are
  // built in order and destroyed in reverse, which keeps the manager there until the cache is
  // gone.
  render::MeatCache cache{render::MeshResources{&materials, nullptr}};

  // Writes bytes as folder/name (a backslash in name is a folder) and loads them
  // through the cache by name; the slot or -1.
  int LoadBytes(const std::string& name, const std::string& bytes) {
    // The engine's name keeps its backslashes for the load, while the file on disk needs forward
    // slashes: "m\box.meat3" is written as "m/box.meat3" and asked for by the first spelling.
    std::string file = name;
    std::replace(file.begin(), file.end(), '\\', '/');
    Write(file, bytes);
    // The load goes through the cache, so when a mesh of the same base name is already held, that
    // one comes back and the bytes just written are not read.
    return cache.LoadMeat(name.c_str(), -1);
  }
};

// Header fields by offset.
constexpr size_t kBones = 8, kSubMeshes = 12, kVertices = 16, kVectors = 20, kSets = 24, kIndices = 28;

// Makes the smallest file for a vertex count: no bones, sub-meshes or indices, just the header and
// zeroed vertices. With 65536 vertices of 3 floats it is 32 + 65536 * 12 = 786464 bytes.
std::string HeaderOnly(uint32_t vertexCount, uint32_t floatsPerVertex) {
  std::string bytes(32, '\0');
  std::memcpy(bytes.data(), "MEAT", 4);
  PutU32(bytes, 4, 0x30);
  PutU32(bytes, kVertices, vertexCount);
  PutU32(bytes, kVectors, 0);
  // Turns the float count back into texture coordinate sets: 3 floats are the position, and a set
  // adds 2, so 3 gives 0 sets and 5 gives 1. An even count would be rounded down and no longer
  // match the file's size.
  PutU32(bytes, kSets, (floatsPerVertex - 3) / 2);
  bytes.resize(32 + size_t(vertexCount) * floatsPerVertex * 4);
  return bytes;
}

TEST_F(MeatTest, WrongMagicOrVersionLoadsNothingAndLogsNothing) {
  std::string bytes = MeatBytes(QuadRow({"m"}));
  std::string magic = bytes;
  magic[0] = 'X';
  std::string version = bytes;
  // The version sits at offset 4 and 0x30 is the one the good files carry; 0x31 changes that field
  // alone, so the refusal can come from nothing else.
  PutU32(version, 4, 0x31);
  const size_t mark = Log().size();
  EXPECT_EQ(LoadBytes("magic.meat3", magic), -1);
  EXPECT_EQ(LoadBytes("version.meat3", version), -1);
  // Two bytes cannot hold the magic, so this counts as a foreign file and stays silent. A file
  // that has the magic and version but ends inside the header gets a log line instead, as the
  // "header" row further down shows.
  EXPECT_EQ(LoadBytes("short.meat3", "ME"), -1);
  EXPECT_EQ(LogSince(mark), "");
}

TEST_F(MeatTest, VertexLimitIs65536) {
  const size_t mark = Log().size();
  // Indices take 2 bytes, so they can name vertices 0 to 65535: 65536 vertices is the largest
  // count they reach in full, and one more must be refused.
  EXPECT_GE(LoadBytes("max.meat3", HeaderOnly(65536, 3)), 0);
  EXPECT_EQ(LogSince(mark), "");
  EXPECT_EQ(LoadBytes("over.meat3", HeaderOnly(65537, 3)), -1);
  // The mark from the start still serves, because the first load was just shown to add nothing:
  // the text after it is the second load's alone.
  EXPECT_EQ(LogSince(mark), "Более 64K точек на объекте over.meat3\n");
}

TEST_F(MeatTest, NoBonesGiveOneIdentityBoneAndFullWeights) {
  const int slot = LoadBytes("plain.meat3", MeatBytes(QuadRow({"m"})));
  ASSERT_GE(slot, 0);
  const render::Meat& mesh = *cache.GetSlot(slot);
  EXPECT_EQ(mesh.boneCount, 1);
  ASSERT_EQ(mesh.boneMatrices.size(), 1u);
  // A default-built Matrix4x4 is the identity, so comparing bytes checks the made-up bone exactly.
  // With weight 1 on bone 0 for the vertices, skinning code can treat a boneless mesh like any
  // other.
  EXPECT_EQ(std::memcmp(mesh.boneMatrices[0].m, core::Matrix4x4().m, sizeof(core::Matrix4x4)), 0);
  ASSERT_EQ(mesh.skin.size(), 4u);
  for (const render::SkinRecord& record : mesh.skin) {
    EXPECT_EQ(record.boneIndices[0], 0.0f);
    EXPECT_EQ(record.weights[0], 1.0f);
    EXPECT_EQ(record.weights[1], 0.0f);
  }
  // The stride counts floats, not bytes: 3 for the position, 9 for three vectors and 2 for one
  // texture coordinate set make 14. The skin records stay in their own array until the buffers are
  // prepared.
  EXPECT_EQ(mesh.stride, 14);
  EXPECT_EQ(mesh.bufferMode, render::kMeatNotPrepared);
  EXPECT_EQ(mesh.requestedMode, -1);
  EXPECT_EQ(mesh.name, "plain");
  EXPECT_EQ(mesh.referenceCount, 1);
}

TEST_F(MeatTest, SubMeshRangesAndEmptyRuns) {
  // Four quads over two materials give two quads, or 8 vertices, to a material: "a" covers
  // vertices 0 to 7 and "b" 8 to 15. The ranges are inclusive at both ends.
  meshgen::Mesh shape = QuadRow({"a", "b"}, 4);
  shape.subMeshes.push_back({"empty", {}});
  const int slot = LoadBytes("runs.meat3", MeatBytes(shape));
  ASSERT_GE(slot, 0);
  const render::Meat& mesh = *cache.GetSlot(slot);
  ASSERT_EQ(mesh.subMeshes.size(), 3u);
  EXPECT_EQ(mesh.subMeshes[0].lowestVertex, 0);
  EXPECT_EQ(mesh.subMeshes[0].highestVertex, 7);
  EXPECT_EQ(mesh.subMeshes[1].lowestVertex, 8);
  EXPECT_EQ(mesh.subMeshes[1].highestVertex, 15);
  // The range is found by lowering 65535 and raising 0 over the indices. A run without indices
  // therefore ends with its lowest above its highest, and a user of the range has to look at
  // indexCount before taking the difference.
  EXPECT_EQ(mesh.subMeshes[2].lowestVertex, 65535) << "an empty run keeps its start values";
  EXPECT_EQ(mesh.subMeshes[2].highestVertex, 0);
  EXPECT_EQ(mesh.subMeshes[2].indexCount, 0);
}

TEST_F(MeatTest, MaterialsLoadFromTheMeshFolderAndMissingOnesAreLogged) {
  // The file lies in the mesh's own folder, and the mesh names it without folder or extension. The
  // second name, "gone", has no file, so it yields id 0 and one log line.
  Write("m/wall_brick.MAT.TXT", "shader bump\n");
  const size_t mark = Log().size();
  const int slot = LoadBytes("m\\box.meat3", MeatBytes(QuadRow({"wall_brick", "gone"}, 2)));
  ASSERT_GE(slot, 0) << "a missing material does not stop the mesh";
  const render::Meat& mesh = *cache.GetSlot(slot);
  EXPECT_GT(mesh.subMeshes[0].materialId, 0);
  EXPECT_EQ(mesh.subMeshes[1].materialId, 0);
  EXPECT_EQ(LogSince(mark), "Материал не найден: gone\n");
  // The id is copied out because Clear gives up the mesh that the reference points to. The
  // material's record outlives the mesh in the manager, so its count can still be read by this id.
  const int materialId = mesh.subMeshes[0].materialId;
  EXPECT_EQ(materials.GetMaterial(materialId)->keepLevel, 255);
  cache.Clear();
  EXPECT_EQ(materials.GetMaterial(materialId)->referenceCount, 0) << "the mesh gave its material back";
}

TEST_F(MeatTest, DecalSubMeshesMustFollowTheirSurface) {
  Write("d/_stain.MAT.TXT", "shader _decal\n");
  Write("d/floor.MAT.TXT", "shader bump\n");
  struct Row {
    std::vector<std::string> materials;
    const char* log;
    const char* why;
  };
  // Order is what matters here: a decal sub-mesh may come last, but an ordinary one right after it
  // is an error. The error is a log line and no more, so these meshes still get a slot. In the
  // last row the follower has id 0, and the missing material is the one thing reported.
  const Row rows[] = {
      {{"floor", "_stain"}, "", "a decal last is fine"},
      {{"_stain", "floor"}, "Неверно назначен декол на объекте d\\mesh.meat3, материал _stain\n",
       "first, and followed by an ordinary sub-mesh: one line"},
      {{"floor", "_stain", "floor"}, "Неверно назначен декол на объекте d\\mesh.meat3, материал _stain\n",
       "followed by an ordinary sub-mesh"},
      {{"floor", "_stain", "missing"},
       "Материал не найден: missing\n", "a follower without material is not checked"},
  };
  for (const Row& row : rows) {
    const size_t mark = Log().size();
    // The rows share one file name, so without clearing, the second row would get the first row's
    // mesh from the cache and its own bytes would go unread.
    cache.Clear();
    const int slot = LoadBytes("d\\mesh.meat3", MeatBytes(QuadRow(row.materials, int(row.materials.size()))));
    EXPECT_GE(slot, 0) << row.why;
    EXPECT_EQ(LogSince(mark), row.log) << row.why;
  }
}

TEST_F(MeatTest, BrokenFilesAreRefusedWithTheirReason) {
  meshgen::Mesh skinned = QuadRow({"m"});
  skinned.bindMatrices.assign(2, core::Matrix4x4());
  skinned.vertices[1].boneIndex = {1, 0, 0, 0};
  const std::string good = MeatBytes(skinned);
  // The file runs header (32 bytes), sub-mesh records (36), vertices (4 of 14 floats, 224),
  // indices (6 of 2 bytes, 12), skin records (4 of 32, 128) and bind matrices (2 of 64, 128): 560
  // bytes. The offsets here follow that order, so a change to the shape of the good mesh has to be
  // carried into them.
  const size_t indexOffset = 32 + 36 + 4 * 14 * 4;
  const size_t skinOffset = indexOffset + 2 * 6;
  const size_t vertexOffset = 32 + 36;  // 4 vertices of 14 floats
  const size_t matrixOffset = skinOffset + 32 * 4;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    const char* name;
    std::string bytes;
    const char* log;
  };
  // Takes a fresh copy of the good file for a row, so a row holds one fault and its log line can
  // name no other.
  auto bent = [&](auto change) {
    std::string bytes = good;
    change(bytes);
    return bytes;
  };
  auto putFloat = [](std::string& bytes, size_t offset, float value) { std::memcpy(&bytes[offset], &value, 4); };
  // Count limits are tested before the size sum: 0x40000000 sets are refused as too many, not as
  // too large a file. The size sum needs 64 bits: 0xffffffff sub-meshes of 36 bytes plus the other
  // 524 bytes make 154618823144, which 32 bits would wrap. Bounds are exclusive, so vertex 4 of 4
  // and bone 2 of 2 are the first values out of range.
  const Row rows[] = {
      {"truncated", good.substr(0, good.size() - 1), "truncated.meat3: the counts need 560 bytes, the file has 559\n"},
      {"header", good.substr(0, 20), "header.meat3: the file ends inside its header\n"},
      {"index", bent([&](std::string& b) { b[indexOffset + 2] = 4; }), "index.meat3: index 1 names vertex 4 of 4\n"},
      {"bone", bent([&](std::string& b) { putFloat(b, skinOffset + 32 * 2 + 4, 2.0f); }),
       "bone.meat3: vertex 2 names bone 2 of 2\n"},
      {"negative_bone", bent([&](std::string& b) { putFloat(b, skinOffset, -1.0f); }),
       "negative_bone.meat3: vertex 0 names bone -1 of 2\n"},
      {"sets", bent([&](std::string& b) { PutU32(b, kSets, 0x40000000); }),
       "sets.meat3: 1073741824 texture coordinate sets, at most 8\n"},
      {"vectors", bent([&](std::string& b) { PutU32(b, kVectors, 2); }),
       "vectors.meat3: 2 vectors per vertex, only 0, 1 or 3 are known\n"},
      {"runs", bent([&](std::string& b) { PutU32(b, 32 + 32, 3); }), "runs.meat3: the sub-meshes hold 3 indices, the file 6\n"},
      {"submeshes", bent([&](std::string& b) { PutU32(b, kSubMeshes, 0xffffffff); }),
       "submeshes.meat3: the counts need 154618823144 bytes, the file has 560\n"},
      {"bones", bent([&](std::string& b) { PutU32(b, kBones, 5000); }), "bones.meat3: 5000 bones, at most 1024\n"},
      {"nan_position", bent([&](std::string& b) { putFloat(b, vertexOffset + 4 * 14 * 2, nan); }),
       "nan_position.meat3: vertex 2 holds a number that is not finite\n"},
      {"inf_texcoord", bent([&](std::string& b) { putFloat(b, vertexOffset + 4 * 14 * 3 + 4 * 13, -inf); }),
       "inf_texcoord.meat3: vertex 3 holds a number that is not finite\n"},
      {"inf_bind", bent([&](std::string& b) { putFloat(b, matrixOffset + 64 + 4 * 5, inf); }),
       "inf_bind.meat3: the bind matrix of bone 1 holds a number that is not finite\n"},
      {"nan_weight", bent([&](std::string& b) { putFloat(b, skinOffset + 32 + 16, nan); }),
       "nan_weight.meat3: the bone weights of vertex 1 hold a number that is not finite\n"},
      {"indices", bent([&](std::string& b) { PutU32(b, kIndices, 0xffffffff); }),
       "indices.meat3: the counts need 8589935138 bytes, the file has 560\n"},
  };
  for (const Row& row : rows) {
    const size_t mark = Log().size();
    EXPECT_EQ(LoadBytes(std::string(row.name) + ".meat3", row.bytes), -1) << row.name;
    EXPECT_EQ(LogSince(mark), row.log) << row.name;
  }
  // Loading the unbent file proves that the refusals above came from the bends and not from the
  // mesh they started with.
  EXPECT_GE(LoadBytes("good.meat3", good), 0);
}

TEST_F(MeatTest, AMaterialNameWithoutTerminatorEndsAtByte31) {
  std::string bytes = MeatBytes(QuadRow({"m"}));
  // Fills the 32-byte name field of the first sub-mesh record, bytes 32 to 63, without a zero
  // byte. The index count starts at byte 64 and stays as it was, so the file is otherwise valid.
  std::memset(&bytes[32], 'x', 32);
  const size_t mark = Log().size();
  const int slot = LoadBytes("unterminated.meat3", bytes);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(std::string(cache.GetSlot(slot)->subMeshes[0].materialName), std::string(31, 'x'));
  EXPECT_EQ(LogSince(mark), "Материал не найден: " + std::string(31, 'x') + "\n");
}

TEST_F(MeatTest, TheCacheSharesByBaseName) {
  Write("a/door.meat3", MeatBytes(QuadRow({"m"})));
  // These bytes are no mesh, so reading them would give -1. Getting the first slot back shows that
  // the folder and the letter case are left out of the comparison and the second file is not
  // opened.
  Write("b/DOOR.MEAT3", "not read");
  const int first = cache.LoadMeat("a\\door.meat3", -1);
  const int second = cache.LoadMeat("b\\DOOR.MEAT3", -1);
  ASSERT_GE(first, 0);
  EXPECT_EQ(second, first);
  EXPECT_EQ(cache.GetSlot(first)->referenceCount, 2);
  EXPECT_EQ(cache.LoadMeat("nothing.meat3", -1), -1);
}

// A mesh that did not load is not read again in the same level, however many objects
// name it: mended on disk meanwhile, it still gives -1 until the level is cleared.
TEST_F(MeatTest, AFailedMeshIsReadOncePerLevel) {
  EXPECT_EQ(LoadBytes("crate.meat3", "MEAT broken"), -1);
  EXPECT_EQ(LoadBytes("gone.meat3", "MEAT broken"), -1);
  // One failed file is overwritten in place and the other removed and made anew, so the answer
  // must come from the cache's memory of the name, not from the state of the file.
  std::filesystem::remove(folder.path / "gone.meat3");
  Write("crate.meat3", MeatBytes(QuadRow({"m"})));
  Write("gone.meat3", MeatBytes(QuadRow({"m"})));
  for (const char* name : {"crate.meat3", "CRATE.MEAT3", "gone.meat3"}) {
    EXPECT_EQ(cache.LoadMeat(name, -1), -1) << name << ": not read again";
  }
  // The purge at a level's end drops the remembered failures along with unused meshes, which is
  // what lets the mended file be read.
  cache.PurgeUnused();
  EXPECT_GE(cache.LoadMeat("crate.meat3", -1), 0) << "the next level reads it again";
  // Failures are remembered per cache object: a new cache knows nothing of "gone" and loads it.
  render::MeatCache cleared{render::MeshResources{&materials, nullptr}};
  EXPECT_GE(cleared.LoadMeat("gone.meat3", -1), 0);
}

TEST_F(MeatTest, HardwareSkinPreparationInterleavesTheSkinRecords) {
  meshgen::Mesh skinned = QuadRow({"m"});
  skinned.bindMatrices.assign(2, core::Matrix4x4());
  skinned.vertices[3].boneIndex = {1, 0, 0, 0};
  skinned.vertices[3].weight = {0.25f, 0.75f, 0, 0};
  const int slot = LoadBytes("skin.meat3", MeatBytes(skinned));
  ASSERT_GE(slot, 0);
  render::Meat& mesh = *cache.GetSlot(slot);
  // PrepareBuffers rewrites the vertex array in place, so the 14-float vertices are copied first
  // to have something to compare with.
  const std::vector<float> rest = mesh.vertices;
  mesh.bufferMode = render::kMeatHardwareSkin;
  mesh.PrepareBuffers();
  // A skin record is 4 bone indices and 4 weights, 8 floats or 32 bytes, placed behind the 14
  // floats of its vertex: 14 + 8 = 22.
  ASSERT_EQ(mesh.stride, 22);
  ASSERT_EQ(mesh.vertices.size(), 4u * 22);
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(std::memcmp(&mesh.vertices[size_t(v) * 22], &rest[size_t(v) * 14], 14 * 4), 0);
    EXPECT_EQ(std::memcmp(&mesh.vertices[size_t(v) * 22 + 14], &mesh.skin[size_t(v)], 32), 0);
  }
  // Vertex 3 starts at float 66. Its first bone index is at 66 + 14, and its second weight at 66 +
  // 14 + 4 + 1, which is offset 19 within the vertex.
  EXPECT_EQ(mesh.vertices[3 * 22 + 14], 1.0f);
  EXPECT_EQ(mesh.vertices[3 * 22 + 19], 0.75f);
}

// Each sample mesh read by the engine and written again by the tool that made it gives
// the same bytes: the reader takes every field where the writer put it.
TEST_F(MeatTest, EverySampleMeshRoundTripsThroughTheWriter) {
  const std::filesystem::path data = std::filesystem::path(KORVEL_SOURCE_DIR) / "data";
  if (!std::filesystem::exists(data / "meshes" / "crate.meat3")) GTEST_SKIP() << "the sample game is not built";
  core::GetResourceList().SetGameFolder(data.string());
  core::AddPath(data.string());
  int count = 0;
  for (const char* folder : {"meshes", "sky"}) {
    for (const auto& entry : std::filesystem::directory_iterator(data / folder)) {
      if (entry.path().extension() != ".meat3") continue;
      const std::string fileBytes = ReadText(entry.path());
      const std::string name = std::string(folder) + "\\" + entry.path().filename().string();
      const size_t mark = Log().size();
      const int slot = cache.LoadMeat(name.c_str(), -1);
      ASSERT_GE(slot, 0) << name;
      EXPECT_EQ(LogSince(mark), "") << name << ": every material found, decals in place";
      const render::Meat& mesh = *cache.GetSlot(slot);
      meshgen::Mesh again;
      again.vectorCount = mesh.vectorCount;
      again.coordSetCount = mesh.textureSets;
      // The reader gives a boneless mesh one identity matrix, so the loaded mesh can't tell
      // whether the file had a skin. The bone count at offset 8 can, and its two low bytes are
      // enough since at most 1024 bones are accepted.
      const bool hasSkin = fileBytes[8] != 0 || fileBytes[9] != 0;
      for (int v = 0; v < mesh.vertexCount; ++v) {
        const float* f = &mesh.vertices[size_t(v) * size_t(mesh.stride)];
        meshgen::Vertex vertex;
        vertex.position = core::vec3_t(f[0], f[1], f[2]);
        // The texture coordinates begin after the position and vectors: at float 3 without
        // vectors, 6 with a normal and 12 with normal, tangent and binormal.
        int at = 3;
        if (mesh.vectorCount >= 1) vertex.normal = core::vec3_t(f[3], f[4], f[5]), at = 6;
        if (mesh.vectorCount == 3) {
          vertex.tangent = core::vec3_t(f[6], f[7], f[8]);
          vertex.binormal = core::vec3_t(f[9], f[10], f[11]);
          at = 12;
        }
        for (int set = 0; set < mesh.textureSets; ++set) {
          vertex.uv[set][0] = f[at + 2 * set];
          vertex.uv[set][1] = f[at + 2 * set + 1];
        }
        const render::SkinRecord& record = mesh.skin[size_t(v)];
        for (int k = 0; k < 4; ++k) {
          vertex.boneIndex[size_t(k)] = record.boneIndices[k];
          vertex.weight[size_t(k)] = record.weights[k];
        }
        again.vertices.push_back(vertex);
      }
      // Sub-meshes store a count but no start, because their runs lie one after another in the
      // index array; the start is the sum of the counts before.
      size_t first = 0;
      for (const render::SubMesh& subMesh : mesh.subMeshes) {
        meshgen::SubMesh run;
        run.material = subMesh.materialName;
        run.indices.assign(mesh.indices.begin() + long(first), mesh.indices.begin() + long(first) + subMesh.indexCount);
        first += size_t(subMesh.indexCount);
        again.subMeshes.push_back(run);
      }
      // Writing the made-up identity bone of a boneless mesh would add a skin that its file lacks,
      // and the bytes would differ.
      if (hasSkin) again.bindMatrices = mesh.boneMatrices;
      EXPECT_EQ(MeatBytes(again), fileBytes) << name;
      ++count;
    }
  }
  // Keeps the test from passing on folders that are nearly empty, where the loop would have little
  // or nothing to compare.
  EXPECT_GE(count, 14);
}

}  // namespace

namespace {

// A level clearing frees what nothing holds and names what something still does; with
// the resources byte set every record goes.
TEST_F(MeatTest, ClearingALevelFreesUnheldMeshesAndNamesTheHeldOnes) {
  for (const bool releaseAll : {false, true}) {
    SCOPED_TRACE(releaseAll);
    render::TextureManager textures;
    const int first = LoadBytes("first.meat3", MeatBytes(QuadRow({"stone"})));
    const int dropped = LoadBytes("dropped.meat3", MeatBytes(QuadRow({"stone"})));
    const int held = LoadBytes("held.meat3", MeatBytes(QuadRow({"stone"})));
    ASSERT_GE(first, 0);
    ASSERT_GE(held, 0);
    // The purge spares the slots at both ends, so the released mesh has to lie between two others.
    // Otherwise it would survive for its place and say nothing about its reference count.
    ASSERT_TRUE(dropped >= 1 && dropped <= cache.Count() - 2) << "the purge leaves the first and last slots";
    cache.Release(dropped);
    const size_t mark = Log().size();
    render::FreeLevelResources(cache, materials, textures, releaseAll);
    const std::string log = LogSince(mark);
    // Cuts the log at the materials heading, so a name found here comes from the mesh list. The
    // leading line break in the searches below makes a name match from the start of its line.
    const std::string meshLines = log.substr(0, log.find("Can`t free materials:"));
    EXPECT_EQ(meshLines.find("Can`t free meats:\n"), 0u) << log;
    EXPECT_NE(meshLines.find("\nfirst, usage - 1\n"), std::string::npos) << log;
    EXPECT_NE(meshLines.find("\nheld, usage - 1\n"), std::string::npos) << log;
    EXPECT_EQ(meshLines.find("dropped"), std::string::npos) << log;
    EXPECT_NE(log.find("Can`t free textures:\n"), std::string::npos);
    if (releaseAll) {
      EXPECT_EQ(cache.Count(), 0);
      EXPECT_EQ(materials.Count(), 0);
    } else {
      // Freeing empties a slot and does not remove it, so the indices of the held meshes stay
      // valid. With releaseAll the slots themselves go, held or not.
      EXPECT_EQ(cache.GetSlot(held)->name, "held");
      EXPECT_EQ(cache.GetSlot(dropped)->name, "") << "an unheld mesh is freed";
      // Empties the cache for the second pass, which loads the same three names: left over records
      // would be shared and their usage would read 2, not 1.
      render::FreeLevelResources(cache, materials, textures, true);
    }
  }
}

}  // namespace
