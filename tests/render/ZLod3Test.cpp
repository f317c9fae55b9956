// The mesh node without GL: the lod3 element read through the scene's node registry and
// written back, the distance bands, the CPU skin against hand-computed positions, the
// GPU or CPU choice against the path's bone limit, meshes shared by nodes of different
// kinds, clones, the bone-count mismatch and the bounds of the LOD methods.
#include "render/ZLod3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "MeshFixtures.h"
#include "tools/meshgen/MeshShapes.h"
#include "platform/Xml.h"
#include "render/GlTable.h"
#include "render/InterfaceLod.h"
#include "render/Material.h"
#include "render/RenderDevice.h"
#include "render/ShaderSetup.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace {

// Puts mesh nodes through their life without GL: a test writes a mesh file, has the scene's reader
// turn a lod3 element into a node under owner, then updates, skins, clones or saves that node and
// looks at its public state. SetUp installs a mesh context whose two callbacks belong to the
// fixture: maxHardwareBones returns maxBones, with which a test steers the choice between GPU and
// CPU, and drawLod records the node in drawn instead of drawing it. The mesh data sits in cache
// and is shared between nodes, so reference counts and buffer modes are read from its slots. The
// nodes stay under owner until it is deleted, and Read therefore remembers in seen which ones it
// has already returned.
class ZLod3Test : public MeshFolderTest {
 protected:
  void SetUp() override {
    MeshFolderTest::SetUp();
    // The table is global, so it is emptied before the three shaders are entered, and again in
    // TearDown.
    render::ClearShaderTables();
    std::strcpy(render::ShaderTable[0].name, "bump");
    std::strcpy(render::ShaderTable[1].name, "skinned");
    // The skin type belongs to the shader and reaches a mesh through its material: soft_rubber
    // gets 1, hard_metal 2, and plain none.
    render::ShaderTable[1].skinType = 1;
    std::strcpy(render::ShaderTable[2].name, "rigid");
    render::ShaderTable[2].skinType = 2;
    Write("m/plain.MAT.TXT", "shader bump\n");
    Write("m/soft_rubber.MAT.TXT", "shader skinned\n");
    Write("m/hard_metal.MAT.TXT", "shader rigid\n");
    context.meshes = &cache;
    context.materials = &materials;
    // The callback reads the member at the time of the call, so a test can change maxBones between
    // two reads.
    context.maxHardwareBones = [this] { return maxBones; };
    context.drawLod = [this](render::ZLod3& node) { drawn.push_back(&node); };
    render::InstallMeshContext(&context);
    scene::InstallNodeServices(&services);
    render::RegisterMeshNodeKind(services);
    // Two bones match the default bone count of Bar; tests that need a mismatch give the mesh
    // more. The name set next turns up in the log lines the tests compare.
    owner.MakeBones(2);
    owner.SetName("holder");
  }
  // The owner goes first, while the context and services its nodes were made with are still
  // installed. The global pointers are then cleared because they point to members of this fixture,
  // which are about to die.
  void TearDown() override {
    owner.Delete();
    scene::InstallNodeServices(nullptr);
    render::InstallMeshContext(nullptr);
    render::ClearShaderTables();
    MeshFolderTest::TearDown();
  }

  // A bar of two quads along x, one per bone: the vertices at x = 0 and 1 follow bone 0,
  // those at x = 2 bone 1, except vertex 4 (x = 1 of the second quad), which blends.
  meshgen::Mesh Bar(const std::string& material, int boneCount = 2) {
    meshgen::Mesh mesh = QuadRow({material}, 2);
    // The number of bind matrices is the mesh's bone count. A larger boneCount only adds bones
    // that no vertex names: the vertices keep to bones 0 and 1.
    mesh.bindMatrices.assign(size_t(boneCount), core::Matrix4x4());
    for (meshgen::Vertex& vertex : mesh.vertices) {
      // Meets vertices 5 and 7, the two at x = 2.
      if (vertex.position.x == 2.0f) vertex.boneIndex = {1, 0, 0, 0};
    }
    mesh.vertices[4].boneIndex = {0, 1, 0, 0};
    mesh.vertices[4].weight = {0.25f, 0.75f, 0, 0};
    return mesh;
  }

  // The node the scene's reader makes for a lod3 element read in list kind listKind,
  // or null when the reader dropped it.
  render::ZLod3* Read(const std::string& lod3, int listKind = 0) {
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse("<object>" + lod3 + "</object>"));
    // The reader adds to owner's children and does not replace them, so nodes of earlier calls are
    // still in the chain.
    scene::ReadChildNodes(owner, *document.Root(), listKind);
    render::ZLod3* found = nullptr;
    // The children hang one below the other, so GetChild leads from node to node. The last live
    // mesh node wins, which relies on a new node joining the chain behind the older ones.
    for (scene::LINK* node = owner.GetChild(); node; node = node->GetChild()) {
      if (node->GetType() == scene::kLinkTypeMesh && !node->IsDeleted()) found = static_cast<render::ZLod3*>(node);
    }
    // When the reader dropped the new node, the search ends at one returned before; that must
    // count as nothing found.
    if (found && std::find(seen.begin(), seen.end(), found) != seen.end()) return nullptr;
    if (found) seen.push_back(found);
    return found;
  }

  // Declared before cache, which takes its address, so the materials are made first and destroyed
  // last.
  render::MaterialManager materials;
  // The null is the render device: without one the cache makes no GL buffers. ZLod3BufferTest puts
  // a device in.
  render::MeatCache cache{render::MeshResources{&materials, nullptr}};
  render::MeshContext context;
  scene::NodeServices services{nullptr};
  scene::GAME_OBJECT& owner = *new scene::GAME_OBJECT;
  // With 0 no mesh is skinned on the GPU; tests of the GPU path raise it before they read a node.
  int maxBones = 0;
  std::vector<render::ZLod3*> drawn;
  std::vector<render::ZLod3*> seen;
};

TEST_F(ZLod3Test, TheElementRoundTripsByteForByte) {
  Write("m/bar.meat3", MeatBytes(Bar("plain")));
  // The strings follow the writer exactly: attribute order, four decimals, and the optional
  // attributes only where they differ from the default, as the short first element shows.
  const char* const elements[] = {
      "<lod3 meatname=\"m\\bar.meat3\" neardistance=\"0.0000\" fardistance=\"10000.0000\" />\n\r",
      "<lod3 meatname=\"m\\bar.meat3\" neardistance=\"1.5000\" fardistance=\"200.2500\" visible=\"0\" "
      "precache=\"1\" cast_shadow=\"1\" rt_box=\"mirror_01\" />\n\r",
  };
  for (const char* element : elements) {
    render::ZLod3* node = Read(element);
    ASSERT_NE(node, nullptr) << element;
    EXPECT_EQ(node->SaveXML(), element);
  }
  // Leaves out both distances to get their defaults, and gives numbers outside 0 and 1 to see how
  // the flags are reduced.
  render::ZLod3* defaults = Read("<lod3 meatname=\"m\\bar.meat3\" cast_shadow=\"-1\" visible=\"5\"/>");
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(defaults->nearDistance, 0.0f);
  EXPECT_EQ(defaults->farDistance, 10000.0f);
  EXPECT_EQ(defaults->castShadow, 0) << "only a positive value casts";
  EXPECT_EQ(defaults->visible, 1);
  EXPECT_EQ(cache.GetSlot(defaults->meshSlot)->referenceCount, 3) << "three nodes share the mesh";
}

TEST_F(ZLod3Test, WithoutAMeshTheReaderDropsTheNodeWithItsLogLine) {
  // The file is 15 bytes long: the literal ends at its first zero and gives MEAT and 0x30, and the
  // string adds ten zero bytes.
  Write("m/broken.meat3", "MEAT\x30\0\0\0" + std::string(10, '\0'));
  struct Row {
    const char* element;
    const char* log;
  };
  // Without a meatname the line names the owning object; with one it names the mesh file. A
  // damaged file gives its own reason first and then the same line as a missing one.
  const Row rows[] = {
      {"<lod3 fardistance=\"5\"/>", "Объект без мяса: holder\n"},
      {"<lod3 meatname=\"m\\missing.meat3\"/>", "Объект не найден: m\\missing.meat3\n"},
      {"<lod3 meatname=\"m\\broken.meat3\"/>",
       "m\\broken.meat3: the file ends inside its header\nОбъект не найден: m\\broken.meat3\n"},
  };
  for (const Row& row : rows) {
    // Only the text logged after this mark is compared, so the rows do not see one another's
    // lines.
    const size_t mark = Log().size();
    EXPECT_EQ(Read(row.element), nullptr) << row.element;
    EXPECT_EQ(LogSince(mark), row.log);
  }
}

TEST_F(ZLod3Test, DistanceBands) {
  Write("m/bar.meat3", MeatBytes(Bar("plain")));
  // List kind 1 makes a dynamic node, which has its own vertex copy and is skinned on the CPU.
  render::ZLod3* node = Read("<lod3 meatname=\"m\\bar.meat3\" neardistance=\"100\" fardistance=\"200\"/>", 1);
  ASSERT_NE(node, nullptr);
  struct Row {
    float distance;
    int visible;
    bool isDrawn;
    bool isUpdated;
    const char* why;
  };
  // Drawing takes near <= distance < far, updating near < distance < far, so the two differ only
  // at exactly 100.
  const Row rows[] = {
      {99.0f, 1, false, false, "nearer than the band"},
      {100.0f, 1, true, false, "drawn from the near distance on, updated only above it"},
      {150.0f, 1, true, true, "inside"},
      {200.0f, 1, false, false, "at the far distance neither"},
      {150.0f, 0, false, false, "an invisible node neither"},
  };
  for (const Row& row : rows) {
    owner.viewDistance = row.distance;
    node->visible = row.visible;
    // Update sets this flag when it runs, so clearing it first makes it the sign that the node was
    // updated.
    node->needsReskin = 0;
    drawn.clear();
    node->Update(1);
    node->Render(1);
    EXPECT_EQ(!drawn.empty(), row.isDrawn) << row.why;
    EXPECT_EQ(node->needsReskin != 0, row.isUpdated) << row.why;
  }
  node->visible = 0;
  EXPECT_NE(node->SaveXML().find(" visible=\"0\" "), std::string::npos);
}

TEST_F(ZLod3Test, CpuSkinOfTheTwoBoneBar) {
  meshgen::Mesh bar = Bar("plain");
  // Vertex 5 (x = 2, y = 0) names bone 1 first, then bone 0 with weight 0, then bone 1
  // again: the weight after a zero is never applied.
  bar.vertices[5].boneIndex = {1, 0, 1, 0};
  // The weights are applied up to the first zero, so only 0.5 of bone 1 counts: (2, 0, 0) turns to
  // (0, 2, 0) and is halved to (0, 1, 0).
  bar.vertices[5].weight = {0.5f, 0.0f, 0.5f, 0.0f};
  Write("m/bar.meat3", MeatBytes(bar));
  render::ZLod3* node = Read("<lod3 meatname=\"m\\bar.meat3\"/>", 1);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->skinType, 1);
  // The world matrices are written directly, without a walk over the object, so the expected
  // positions can be worked out by hand.
  owner.bones[0].world.Identity();
  owner.bones[0].world.Translate(0, 0, 10);
  owner.bones[1].world.Identity();
  owner.bones[1].world.Rotate(90, 0, 0, 1);  // (x, y, z) -> (-y, x, z)
  // Must lie inside the node's default band of 0 to 10000, or Update would do nothing.
  owner.viewDistance = 10;
  // Update only takes over the bones and marks the node; the vertices change in SkinVertices,
  // which clears the mark again.
  node->Update(1);
  ASSERT_TRUE(node->needsReskin);
  node->SkinVertices(false);
  EXPECT_FALSE(node->needsReskin);
  struct Row {
    int vertex;
    core::vec3_t position;
    const char* why;
  };
  const Row rows[] = {
      {0, {0, 0, 10}, "bone 0 moves up by 10"},
      {3, {1, 1, 10}, "bone 0"},
      {6, {1, 1, 10}, "bone 0, the second quad"},
      {4, {0.25f, 0.75f, 2.5f}, "0.25 of (1, 0, 10) by bone 0 + 0.75 of (0, 1, 0) by bone 1"},
      {5, {0, 1, 0}, "half of bone 1's (0, 2, 0); the weight after the zero is skipped"},
      {7, {-1, 2, 0}, "(2, 1, 0) turned by bone 1"},
  };
  const float* vertices = node->Vertices();
  // The stride counts floats, not bytes. In a vertex the position starts at float 0, the normal at
  // 3 and the tangent at 6.
  const int stride = cache.GetSlot(node->meshSlot)->stride;
  for (const Row& row : rows) {
    const float* p = vertices + row.vertex * stride;
    // Compared with a tolerance, as the sine and cosine of a 90 degree turn are not exact in
    // floats.
    EXPECT_NEAR(p[0], row.position.x, 1e-5f) << row.why;
    EXPECT_NEAR(p[1], row.position.y, 1e-5f) << row.why;
    EXPECT_NEAR(p[2], row.position.z, 1e-5f) << row.why;
  }
  // Normals turn without translation; the tangent too, also for positions only.
  const float* normal = vertices + 7 * stride + 3;
  // The turn is about z, so a normal along z has to stay as it is.
  EXPECT_NEAR(normal[2], 1.0f, 1e-6f);
  const float* tangent = vertices + 7 * stride + 6;
  // The tangent pointed along x and now points along y; an added translation would show here.
  EXPECT_NEAR(tangent[0], 0.0f, 1e-6f);
  EXPECT_NEAR(tangent[1], 1.0f, 1e-6f);
  const float* blendedNormal = vertices + 4 * stride + 3;
  EXPECT_NEAR(blendedNormal[2], 1.0f, 1e-6f) << "0.25 + 0.75 of an unturned normal, not renormalized";
}

// Sets bone 0's position at each update, as a rigid body poses its object.
class BonePoser : public scene::ANILINK {
 public:
  void Update(uint32_t) override {
    // Writes the bone's position and not its matrix. The matrix is made later in the same walk,
    // which is the order the test below depends on.
    if (auto* node = static_cast<scene::POSITION_NODE*>(owner)) node->bones[0].position = position;
  }
  // The copy starts with a default position; the pose is not carried over.
  scene::ANILINK* Clone() const override { return new BonePoser; }
  std::string SaveXML() const override { return ""; }
  core::vec3_t position;
};

// The walk the renderer runs on a gathered object, frame after frame: the link poses
// bone 0, the node's update makes its matrix, and the mesh (a box of no bones, all of it
// on bone 0) is skinned where the bone now is.
TEST_F(ZLod3Test, AMeshFollowsTheBoneItsLinkPosesInEveryWalk) {
  meshgen::Mesh box;
  meshgen::BuildBox(box, {8, 8, 8}, "plain", 8, true);
  Write("m/box.meat3", MeatBytes(box));
  // Replaces the two bones of SetUp, since the box needs only bone 0.
  owner.MakeBones(1);
  render::ZLod3* node = Read("<lod3 meatname=\"m\\box.meat3\" neardistance=\"0\" fardistance=\"10000\"/>", 1);
  ASSERT_NE(node, nullptr);
  auto* poser = new BonePoser;
  owner.AttachAnimation(poser);
  const render::Meat& mesh = *cache.GetSlot(node->meshSlot);
  // Taken from the shared mesh, which keeps the unposed vertices; the posed ones are in the node's
  // own copy.
  const core::vec3_t rest(mesh.vertices[0], mesh.vertices[1], mesh.vertices[2]);
  // The second pose changes only z, the third x and y, so a matrix left over from the walk before
  // would show in at least one coordinate.
  const core::vec3_t poses[] = {{220, 300, 144}, {220, 300, 24}, {230, 290, 24}};
  uint32_t timeMs = 50;
  for (const core::vec3_t& pose : poses) {
    poser->position = pose;
    // Runs the whole walk and not the node's Update alone, so that the link, the bone's matrix and
    // the node take their turns in one call.
    scene::LINK::UpdateTree(&owner, timeMs);
    timeMs += 33;
    // Skinning cleared the flag in the round before, so each walk has to set it anew.
    ASSERT_TRUE(node->needsReskin);
    node->SkinVertices(false);  // as the draw does
    const float* p = node->Vertices();
    // The bone is moved but not turned, so the result is the rest position plus the pose: a rest.x
    // of 4 would give 224 with the first pose.
    EXPECT_FLOAT_EQ(p[0], rest.x + pose.x);
    EXPECT_FLOAT_EQ(p[1], rest.y + pose.y);
    EXPECT_FLOAT_EQ(p[2], rest.z + pose.z);
  }
}

TEST_F(ZLod3Test, GpuOrCpuByThePathsBoneLimit) {
  // 64 bones lie between the two limits used here: too many for 58, few enough for 78.
  meshgen::Mesh strip = Bar("soft_rubber", 64);
  Write("m/strip.meat3", MeatBytes(strip));
  Write("m/bar.meat3", MeatBytes(Bar("hard_metal")));
  maxBones = 58;  // path 3
  render::ZLod3* onCpu = Read("<lod3 meatname=\"m\\strip.meat3\"/>", 1);
  ASSERT_NE(onCpu, nullptr);
  EXPECT_EQ(onCpu->skinType, 1) << "64 bones are more than path 3 skins";
  EXPECT_FALSE(onCpu->vertexCopy.empty());
  EXPECT_EQ(cache.GetSlot(onCpu->meshSlot)->bufferMode, render::kMeatDynamic);
  // Sized by the mesh's 64 bones, not by the owner's two.
  EXPECT_EQ(onCpu->SkinMatrices().size(), 64u);

  maxBones = 78;  // path 4
  render::ZLod3* rigid = Read("<lod3 meatname=\"m\\bar.meat3\"/>", 0);
  ASSERT_NE(rigid, nullptr);
  EXPECT_EQ(rigid->skinType, render::kMeatHardwareSkin);
  EXPECT_TRUE(rigid->isRigidSkin) << "skin_type 2 feeds no weights";
  // With the GPU skinning there is no posed copy in memory and nothing to skin again.
  EXPECT_TRUE(rigid->vertexCopy.empty());
  EXPECT_FALSE(rigid->needsReskin);
  const render::Meat& mesh = *cache.GetSlot(rigid->meshSlot);
  EXPECT_EQ(mesh.bufferMode, render::kMeatHardwareSkin);
  // Eight floats more per vertex than the 14 of a mesh prepared for the CPU: the skin records the
  // shader reads.
  EXPECT_EQ(mesh.stride, 14 + 8);
}

TEST_F(ZLod3Test, AMeshPreparedOtherwiseIsNeverSkinnedOnTheGpu) {
  Write("m/bar.meat3", MeatBytes(Bar("soft_rubber")));
  // The limit of 0 makes the first node prepare the shared mesh without skin records, although its
  // material asks for a skinning shader.
  maxBones = 0;
  render::ZLod3* first = Read("<lod3 meatname=\"m\\bar.meat3\"/>", 0);
  ASSERT_NE(first, nullptr);
  const render::Meat& mesh = *cache.GetSlot(first->meshSlot);
  EXPECT_EQ(mesh.bufferMode, render::kMeatStatic);
  EXPECT_EQ(first->ownBuffer.size, 0) << "the first static instance poses into the mesh's buffer";

  // Now the limit would allow the GPU, but the layout was settled by the first node and is shared,
  // so it must not change under that node.
  maxBones = 78;
  render::ZLod3* dynamic = Read("<lod3 meatname=\"m\\bar.meat3\"/>", 1);
  ASSERT_NE(dynamic, nullptr);
  EXPECT_EQ(dynamic->skinType, 1) << "the mesh holds no skin records: the CPU skins";
  EXPECT_EQ(dynamic->vertexCopy.size(), mesh.vertices.size());
  EXPECT_EQ(mesh.stride, 14);

  render::ZLod3* secondStatic = Read("<lod3 meatname=\"m\\bar.meat3\"/>", 0);
  ASSERT_NE(secondStatic, nullptr);
  EXPECT_EQ(secondStatic->skinType, 0);
  // The size is in bytes and vertices counts floats: 8 vertices of 14 floats are 112 floats, or
  // 448 bytes.
  EXPECT_EQ(secondStatic->ownBuffer.size, int32_t(mesh.vertices.size() * 4)) << "its own static buffer";
  EXPECT_EQ(secondStatic->ownBuffer.isDynamic, 0);
}

TEST_F(ZLod3Test, ClonesAndPoolTemplates) {
  Write("m/bar.meat3", MeatBytes(Bar("plain")));
  // List kind 5, at the end of the call, makes a pool template: a node that is there to be cloned.
  render::ZLod3* pool = Read(
      "<lod3 meatname=\"m\\bar.meat3\" neardistance=\"5\" fardistance=\"50\" cast_shadow=\"1\" precache=\"1\" "
      "rt_box=\"box\" visible=\"0\"/>",
      5);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->skinType, 1) << "a pool template ends its binding dynamic";
  EXPECT_TRUE(pool->vertexCopy.empty()) << "without buffers of its own";
  // The template leaves the shared mesh unprepared; that is left to the nodes that are really
  // drawn.
  EXPECT_EQ(cache.GetSlot(pool->meshSlot)->bufferMode, render::kMeatNotPrepared);
  // The clone is not attached to owner, so the test has to own it.
  std::unique_ptr<render::ZLod3> clone(static_cast<render::ZLod3*>(pool->Clone()));
  EXPECT_EQ(clone->nearDistance, 5.0f);
  EXPECT_EQ(clone->farDistance, 50.0f);
  EXPECT_EQ(clone->castShadow, 1);
  EXPECT_EQ(clone->skinType, 1);
  // Distances and shadow are copied, but visibility, precache and the rt_box name start from their
  // defaults, whatever the template says.
  EXPECT_EQ(clone->visible, 1);
  EXPECT_EQ(clone->precache, 0);
  EXPECT_STREQ(clone->rtBoxName, "");
  EXPECT_FALSE(clone->vertexCopy.empty()) << "clones bind as dynamic nodes";
  // The clone holds a reference to the mesh and gives it back when it is destroyed, as the count
  // of 1 below shows.
  EXPECT_EQ(cache.GetSlot(pool->meshSlot)->referenceCount, 2);
  clone.reset();
  EXPECT_EQ(cache.GetSlot(pool->meshSlot)->referenceCount, 1);
}

// The interface mesh is read by the scene's reader like every node: a node whose lod3
// gives no mesh is deleted again.
TEST_F(ZLod3Test, InterfaceMeshesReadWriteAndCloneToPlainMeshNodes) {
  Write("m/bar.meat3", MeatBytes(Bar("plain")));
  // Comes on top of the lod3 kind registered in SetUp.
  render::RegisterInterfaceMeshKind(services);
  const struct {
    std::string element;
    bool isKept;
    int ownerBone;
    const char* reason;
  } cases[] = {
      {"<interface_lod parent_bone_id=\"1\"><lod3 meatname=\"m\\bar.meat3\"/></interface_lod>", true, 1, "a mesh"},
      {"<interface_lod><lod3 meatname=\"m\\bar.meat3\"/></interface_lod>", true, 0, "no parent_bone_id: 0"},
      {"<interface_lod><lod3 meatname=\"m\\missing.meat3\"/></interface_lod>", false, 0, "no mesh: deleted"},
      {"<interface_lod parent_bone_id=\"1\"/>", false, 0, "no lod3 at all: deleted"},
  };
  for (const auto& row : cases) {
    platform::XmlDocument document;
    ASSERT_TRUE(document.Parse("<object>" + row.element + "</object>"));
    scene::ReadChildNodes(owner, *document.Root(), 2);
    render::InterfaceLod* found = nullptr;
    for (scene::LINK* node = owner.GetChild(); node; node = node->GetChild()) {
      // A refused node may still hang in the chain marked as deleted, so the mark has to be tested
      // as well as the type.
      if (node->GetType() == render::kLinkTypeInterfaceMesh && !node->IsDeleted()) {
        found = static_cast<render::InterfaceLod*>(node);
      }
    }
    ASSERT_EQ(found != nullptr, row.isKept) << row.reason;
    if (!found) continue;
    EXPECT_EQ(found->ownerBoneId, row.ownerBone) << row.reason;
    EXPECT_EQ(found->skinType, render::kMeatInterface) << "skinned into a buffer of its own";
    // The bone is written even when it is 0 and was not given, and the lod3 inside is written in
    // the same form as a node of its own.
    EXPECT_EQ(found->SaveXML(), "<interface_lod parent_bone_id=\"" + std::to_string(row.ownerBone) +
                                    "\"><lod3 meatname=\"m\\bar.meat3\" neardistance=\"0.0000\" "
                                    "fardistance=\"10000.0000\" />\n\r</interface_lod>");
    std::unique_ptr<scene::LINK> clone(found->Clone());
    EXPECT_EQ(clone->GetType(), scene::kLinkTypeMesh) << "a clone is a plain mesh node, drawn in the 3D scene";
    // The mesh itself is shared, not copied.
    EXPECT_EQ(static_cast<render::ZLod3&>(*clone).Mesh(), found->Mesh());
    drawn.clear();
    clone->Render(1);
    found->Render(1);
    EXPECT_EQ(drawn, std::vector<render::ZLod3*>{static_cast<render::ZLod3*>(clone.get())})
        << "the clone goes to the 3D scene's drawing, the interface mesh does not";
    // Otherwise the search of the next row would find this node, and a row that expects none would
    // fail.
    found->Delete();
  }
}

// Each lod3 child of an interface mesh is read in turn and the last one wins: the meshes
// read before it go back to the cache.
TEST_F(ZLod3Test, AnInterfaceMeshReadingSeveralLodsKeepsOnlyTheLastMesh) {
  Write("m/bar.meat3", MeatBytes(Bar("plain")));
  // Three bones make this a mesh that differs from the first in more than its name.
  Write("m/other.meat3", MeatBytes(Bar("plain", 3)));
  render::RegisterInterfaceMeshKind(services);
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse("<object><interface_lod><lod3 meatname=\"m\\bar.meat3\"/>"
                             "<lod3 meatname=\"m\\other.meat3\"/></interface_lod></object>"));
  // The test takes a reference of its own, so the slot stays alive and its count can still be read
  // after the node has let go.
  const int bar = cache.LoadMeat("m\\bar.meat3", -1);
  ASSERT_GE(bar, 0);
  ASSERT_EQ(cache.GetSlot(bar)->referenceCount, 1);
  scene::ReadChildNodes(owner, *document.Root(), 2);
  render::InterfaceLod* found = nullptr;
  for (scene::LINK* node = owner.GetChild(); node; node = node->GetChild()) {
    if (node->GetType() == render::kLinkTypeInterfaceMesh) found = static_cast<render::InterfaceLod*>(node);
  }
  ASSERT_NE(found, nullptr);
  EXPECT_NE(found->meshSlot, bar);
  // Only the test's reference is left; a node that kept the first mesh would make it 2.
  EXPECT_EQ(cache.GetSlot(bar)->referenceCount, 1) << "the first lod3's mesh was given back";
  found->Delete();
  // Gives back the reference the test took for itself.
  cache.Release(bar);
}

TEST_F(ZLod3Test, BoneCountMismatchIsLoggedOnceAndLeavesTheMeshAlone) {
  Write("m/strip.meat3", MeatBytes(Bar("plain", 3)));
  render::ZLod3* node = Read("<lod3 meatname=\"m\\strip.meat3\"/>", 1);
  ASSERT_NE(node, nullptr);
  owner.viewDistance = 10;
  // Moves a bone that both sides have, to show that posing goes on in spite of the mismatch.
  owner.bones[1].world.Translate(5, 0, 0);
  const size_t mark = Log().size();
  node->Update(1);
  // The second update meets the same mismatch and must add nothing to the log.
  node->Update(2);
  const std::string log = LogSince(mark);
  // rfind with position 0 tests only how the log begins; the line number that follows is left
  // open.
  EXPECT_EQ(log.rfind("MEGAERROR: Bone count (holder) is different (3 instead 2) in lod and owner! (File: ZLod3.cpp Line: ", 0), 0u) << log;
  EXPECT_NE(log.find("\nMEGAERROR: Bone count corrected to owner count!\n"), std::string::npos);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << "once per node";
  EXPECT_EQ(cache.GetSlot(node->meshSlot)->boneCount, 3) << "the shared mesh keeps its count";
  ASSERT_EQ(node->SkinMatrices().size(), 3u);
  // Element 12 of a matrix is its translation along x, which is the 5 given to bone 1.
  EXPECT_EQ(node->SkinMatrices()[1].m[12], 5.0f) << "the bones both have are posed";
  EXPECT_EQ(node->SkinMatrices()[2].m[12], 0.0f) << "the mesh's third stays as it was";
  // Must run with three bones in the mesh and two in the owner: there is a matrix for the third
  // one too.
  node->SkinVertices(false);
}

TEST_F(ZLod3Test, MethodsAndTriangleQueriesRefuseIndicesOutsideTheMesh) {
  // Two quads, one per material: 4 triangles and 12 indices, from which the bounds below follow.
  Write("m/bar.meat3", MeatBytes(QuadRow({"plain", "soft_rubber"}, 2)));
  render::ZLod3* node = Read("<lod3 meatname=\"m\\bar.meat3\"/>", 1);
  render::ZLod3* other = Read("<lod3 meatname=\"m\\bar.meat3\"/>", 1);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(node->GetMaterialsCount(), 2);
  const int plain = node->GetMatID(0);
  EXPECT_GT(plain, 0);
  EXPECT_EQ(node->GetMaterial(1)->surfaceKind, 16);
  // One below the range, one just past the two materials and one far outside. Reading gives 0 or
  // null, and setting has to leave the mesh alone.
  for (const int bad : {-1, 2, 1000000}) {
    EXPECT_EQ(node->GetMatID(bad), 0) << bad;
    EXPECT_EQ(node->GetMaterial(bad), nullptr) << bad;
    node->SetMatID(bad, 7);
  }
  // The material ids belong to the shared mesh, not to the node.
  node->SetMatID(1, plain);
  EXPECT_EQ(other->GetMatID(1), plain) << "every instance of the mesh changes";

  core::vec3_t normal;
  // Leaves a normal that is not zero, so the first bad index below has to overwrite it to pass.
  node->GetTriangleNormal(normal, 1);
  EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
  // The largest int is among them because three times it no longer fits in an int, so a bound
  // checked after multiplying would be fooled.
  for (const int bad : {-1, 4, 0x7fffffff}) {
    node->GetTriangleNormal(normal, bad);
    EXPECT_EQ(normal.x, 0.0f);
    EXPECT_EQ(normal.z, 0.0f) << bad;
    EXPECT_EQ(node->GetSurfaceKind(bad), 0) << bad;
  }
  EXPECT_EQ(node->GetIndexedVertex(-1), nullptr);
  EXPECT_EQ(node->GetIndexedVertex(12), nullptr);
  ASSERT_NE(node->GetIndexedVertex(11), nullptr);
  // Triangles 2 and 3 belong to sub-mesh 1, so the last one shows the effect of SetMatID above.
  EXPECT_EQ(node->GetSurfaceKind(3), 0) << "sub-mesh 1 now has the plain material";

  const int made = node->CreateMaterial("m\\soft_rubber");
  EXPECT_GT(made, 0);
  EXPECT_TRUE(materials.GetMaterial(made)->areTexturesLoaded);
  node->FreeMaterial(made);
  // An id that cannot exist has to be ignored.
  node->FreeMaterial(-5);
}

// GL buffers on a fake table that keeps what each buffer holds: the buffers a mesh and
// its nodes make, what the CPU skin uploads where, and that each goes again.
namespace fakebuffers {
std::map<GLuint, std::vector<float>> contents;  // live buffers
GLuint nextName = 1;
GLuint bound[2] = {0, 0};  // array, element
// Whatever is not the array target counts as the element target.
int Slot(GLenum target) { return target == GL_ARRAY_BUFFER_ARB ? 0 : 1; }
void Gen(GLsizei count, GLuint* names) {
  // Names start at 1, since 0 means no buffer in GL. Indexing the map makes the entry, so a buffer
  // counts as live before it gets data.
  for (GLsizei i = 0; i < count; ++i) contents[names[i] = nextName++];
}
void Bind(GLenum target, GLuint name) { bound[Slot(target)] = name; }
void Data(GLenum target, GLsizeiptrARB size, const void* data, GLenum) {
  // at() throws when nothing is bound or the bound buffer was deleted, so an upload to a dead
  // buffer fails the test.
  std::vector<float>& buffer = contents.at(bound[Slot(target)]);
  // Contents are kept as floats whatever they are, and storage made without data reads as -1,
  // which tells it from uploaded zeros.
  buffer.assign(size_t(size) / 4, -1.0f);
  if (data) std::memcpy(buffer.data(), data, size_t(size) / 4 * 4);
}
void Delete(GLsizei count, const GLuint* names) {
  for (GLsizei i = 0; i < count; ++i) contents.erase(names[i]);
}
}  // namespace fakebuffers

// Runs the same nodes with a render device, on a GL table whose buffer calls lead to fakebuffers,
// so that buffers are really made, filled and deleted without a GL context.
class ZLod3BufferTest : public ZLod3Test {
 protected:
  void SetUp() override {
    ZLod3Test::SetUp();
    // The whole table is saved before the four entries are replaced, so that TearDown can put it
    // back in one step.
    saved = render::gl;
    render::gl.GenBuffersARB = fakebuffers::Gen;
    render::gl.BindBufferARB = fakebuffers::Bind;
    render::gl.BufferDataARB = fakebuffers::Data;
    render::gl.DeleteBuffersARB = fakebuffers::Delete;
    // The map outlives a test, so it is emptied here; the names go on counting.
    fakebuffers::contents.clear();
    context.device = &device;
    // The cache was built without a device; from here on the meshes it prepares get buffers.
    cache.SetResources({&materials, &device});
  }
  void TearDown() override {
    // The base goes first: it deletes the nodes, and their buffers have to go through the fake
    // table before the real one returns.
    ZLod3Test::TearDown();
    render::gl = saved;
  }
  render::GlTable saved;
  render::RenderDevice device;
};

TEST_F(ZLod3BufferTest, EachStaticInstancePosesIntoItsOwnBuffer) {
  Write("m/bar.meat3", MeatBytes(Bar("plain")));
  owner.viewDistance = 10;
  owner.bones[0].world.Translate(0, 0, 10);
  render::ZLod3* first = Read("<lod3 meatname=\"m\\bar.meat3\" precache=\"1\"/>", 0);
  render::ZLod3* second = Read("<lod3 meatname=\"m\\bar.meat3\" precache=\"1\"/>", 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const render::Meat& mesh = *cache.GetSlot(first->meshSlot);
  ASSERT_NE(mesh.indexBuffer.name, 0u);
  // Indices take 2 bytes and the fake keeps 4-byte floats, so 12 indices appear as 6 entries.
  EXPECT_EQ(fakebuffers::contents.at(mesh.indexBuffer.name).size(), mesh.indices.size() / 2);
  ASSERT_NE(mesh.vertexBuffer.name, 0u);
  EXPECT_EQ(first->ownBuffer.name, 0u) << "the first poses into the mesh's buffer";
  ASSERT_NE(second->ownBuffer.name, 0u);
  // The mesh's index buffer, the mesh's vertex buffer and the second node's own.
  EXPECT_EQ(fakebuffers::contents.size(), 3u);

  // Both nodes are skinned before anything is compared, so a second node writing into the mesh's
  // buffer would be noticed.
  first->Update(1);
  first->SkinVertices(false);
  second->Update(1);
  second->SkinVertices(false);
  EXPECT_EQ(fakebuffers::contents.at(mesh.vertexBuffer.name), first->vertexCopy);
  EXPECT_EQ(fakebuffers::contents.at(second->ownBuffer.name), second->vertexCopy);
  EXPECT_EQ(fakebuffers::contents.at(mesh.vertexBuffer.name)[2], 10.0f) << "vertex 0 posed up by bone 0";

  second->Delete();
  EXPECT_EQ(fakebuffers::contents.size(), 2u) << "the second node's buffer went with it";
  // Done while the fake table is still in place, so the deletion of the mesh's buffers can be
  // seen.
  cache.Clear();
  EXPECT_TRUE(fakebuffers::contents.empty()) << "and the mesh's two with the mesh";
}

}  // namespace
