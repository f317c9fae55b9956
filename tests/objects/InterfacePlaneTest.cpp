// Interface planes: the clamp's texture flags, the fog layer's scroll on game time,
// what hides a plane, the quad drawn (colour, blending, bone, the save shot), the round
// trip of the element, clones, the scene's window kind and CreateIFPlane, and the
// record in the script space with its handle leading back to the node.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "DadU/Src/ScriptSpace.h"
#include "objects/InterfaceFixture.h"
#include "objects/InterfacePlane.h"

namespace {

using objects::IFPlane;
using objects::IFPlaneRecord;

// Feeds plane elements through Read, which loads a new plane on the fixture's parent, then checks
// the record's fields, the batches Render leaves in the recording drawer, and the log. Fields are
// often written between Read and Render, because what hides or changes a plane is looked up at
// draw time. The drawer, clocks and context are shared by the planes of one test, so draw.Clear()
// comes before a later render that is read as batches[0]. The last tests follow texture
// references, the record in the script space and planes made without an element.
class InterfacePlaneTest : public test::InterfaceTest {};

// The numbers are chosen so that sums stay exact in binary floats and can be compared with
// EXPECT_EQ: the right edge is 10 + 200 = 210, the lower edge 20 + 50 = 70, and both far texture
// coordinates come to 0.75. Bone 1 is the one the fixture moved, so a plane drawn on bone 0 by
// mistake shows.
const char* const kFullPlane =
    "<interface_plane parent_bone_id=\"1\" texturename=\"button\" >"
    "<position x=\"10\" y=\"20\" z=\"3\"/><size x=\"200\" y=\"50\" z=\"0\"/>"
    "<uvposition x=\"0.25\" y=\"0.5\" z=\"0\"/><uvsize x=\"0.5\" y=\"0.25\" z=\"0\"/>"
    "<clamp x=\"1\" y=\"1\" z=\"0\"/><color r=\"1\" g=\"0.5\" b=\"0.25\" a=\"0.75\"/></interface_plane>";

// A 0 in clamp x contributes 2 and a 0 in clamp y contributes 4, so both give 6. A missing element
// must give 0 as well, although a plane's default clamp field reads 0: flags worked out from the
// default field would come to 6.
TEST_F(InterfacePlaneTest, TheClampChoosesTheTextureFlags) {
  const struct {
    const char* clamp;
    uint32_t flags;
    const char* reason;
  } cases[] = {
      {"<clamp x=\"0\" y=\"1\" z=\"0\"/>", 2, "x 0 repeats s"},
      {"<clamp x=\"1\" y=\"0\" z=\"0\"/>", 4, "y 0 repeats t"},
      {"<clamp x=\"0\" y=\"0\" z=\"0\"/>", 6, "both"},
      {"<clamp x=\"1\" y=\"1\" z=\"0\"/>", 0, "neither"},
      {"", 0, "no clamp element: flags 0"},
  };
  // The rows share one texture name, so the drawer's entry for it has to be read right after the
  // row's own load, before the next row replaces it.
  for (const auto& row : cases) {
    const auto plane =
        Read<IFPlane>(std::string("<interface_plane texturename=\"button\">") + row.clamp + "</interface_plane>");
    EXPECT_EQ(draw.loadFlags["button"], row.flags) << row.reason;
    EXPECT_EQ(plane->Fields().texture_id, static_cast<int32_t>(draw.IdOf("button"))) << row.reason;
  }
}

TEST_F(InterfacePlaneTest, TheElementSetsTheFieldsAndTheDefaultsStand) {
  const auto plane = Read<IFPlane>(kFullPlane);
  const IFPlaneRecord& f = plane->Fields();
  EXPECT_EQ(plane->ownerBoneId, 1);
  EXPECT_EQ(f.origin.y, 20.0f);
  EXPECT_EQ(f.origin.z, 3.0f);
  EXPECT_EQ(f.size.x, 200.0f);
  EXPECT_EQ(f.uvorigin.x, 0.25f);
  EXPECT_EQ(f.uvsize.y, 0.25f);
  EXPECT_EQ(f.clamp.x, 1.0f);
  EXPECT_EQ(f.color.y, 0.5f);
  // The colour's fourth component goes to a field of its own; the record's color holds just the
  // three others.
  EXPECT_EQ(f.transparency, 0.75f) << "from the colour's a";
  EXPECT_EQ(f.enabled, 1);
  EXPECT_EQ(f.additive, 0);
  EXPECT_EQ(f.fogged, 0);
  const auto bare = Read<IFPlane>("<interface_plane/>");
  EXPECT_EQ(bare->Fields().texture_id, 0) << "no texture named";
  // White by default: three components of 1 add up to exactly 3.
  EXPECT_EQ(bare->Fields().color.x + bare->Fields().color.y + bare->Fields().color.z, 3.0f);
  EXPECT_EQ(bare->Fields().transparency, 1.0f);
  EXPECT_EQ(bare->ownerBoneId, 0);
}

// The vertices stay in the plane's own coordinates and the bone's place comes in through the
// transform. The right edge is therefore 210 in the batch, not 310, with the 100 of bone 1 found
// in m[12].
TEST_F(InterfacePlaneTest, RenderDrawsOneQuadOnTheOwnersBone) {
  const auto plane = Read<IFPlane>(kFullPlane);
  plane->Render(1);
  ASSERT_EQ(draw.batches.size(), 1u);
  const test::RecordedBatch& batch = draw.batches[0];
  EXPECT_TRUE(batch.isQuads);
  EXPECT_EQ(batch.texture, draw.IdOf("button"));
  EXPECT_EQ(batch.colour[1], 0.5f);
  EXPECT_EQ(batch.colour[3], 0.75f);
  EXPECT_TRUE(batch.isBlending);
  EXPECT_FALSE(batch.isAdditive);
  EXPECT_EQ(batch.secondLayer, 0u);
  EXPECT_EQ(batch.transform.m[12], 100.0f) << "bone 1";
  ASSERT_EQ(batch.vertices.size(), 4u);
  // The strip's corners (o + s.x, o), (o), (o + s), (o.x, o + s.y) in quad order.
  const float expected[4][5] = {{210, 20, 3, 0.75f, 0.5f},
                                {10, 20, 3, 0.25f, 0.5f},
                                {10, 70, 3, 0.25f, 0.75f},
                                {210, 70, 3, 0.75f, 0.75f}};
  // Corner 0 is the upper right: x = 10 + 200, u = 0.25 + 0.5. Corner 1 is the origin itself,
  // corner 2 lies 50 below it with v = 0.5 + 0.25, and corner 3 has both sums. Another order would
  // twist the quad or change its winding.
  for (int i = 0; i < 4; ++i) {
    const core::TexVertex& v = batch.vertices[static_cast<size_t>(i)];
    EXPECT_EQ(v.x, expected[i][0]) << i;
    EXPECT_EQ(v.y, expected[i][1]) << i;
    EXPECT_EQ(v.z, expected[i][2]) << i;
    EXPECT_EQ(v.u, expected[i][3]) << i;
    EXPECT_EQ(v.v, expected[i][4]) << i;
  }
  // Render has to leave the matrix stack, texturing and colour as other drawing expects them; a
  // leaked half-transparent colour would tint whatever is drawn next.
  EXPECT_EQ(draw.depth, 0) << "the matrix is restored";
  EXPECT_FALSE(draw.isTexturing);
  EXPECT_EQ(draw.colour[3], 1.0f) << "the colour is reset";

  // Written straight into the record after loading, and picked up by the next Render without a
  // reload.
  plane->Fields().additive = 1;
  draw.Clear();
  plane->Render(2);
  ASSERT_EQ(draw.batches.size(), 1u);
  EXPECT_TRUE(draw.batches[0].isAdditive) << "source alpha, one";
}

// With two bones the valid ids are 0 and 1, so id 2 is the first one outside. Bone 0 is moved to 7
// so that falling back to it differs both from bone 1 at 100 and from no transform at all.
TEST_F(InterfacePlaneTest, AnOwnerBoneOutsideTheParentsBonesTakesBoneZeroLoggedOnce) {
  parent->bones[0].world.m[12] = 7.0f;
  const auto plane = Read<IFPlane>("<interface_plane parent_bone_id=\"2\" texturename=\"button\"/>");
  plane->Render(1);
  plane->Render(2);
  ASSERT_EQ(draw.batches.size(), 2u);
  EXPECT_EQ(draw.batches[1].transform.m[12], 7.0f) << "bone 2 of two bones: bone 0";
  // This element names no texture and still adds a batch, the third, since the drawer has not been
  // cleared.
  const auto last = Read<IFPlane>("<interface_plane parent_bone_id=\"1\"/>");
  last->Render(3);
  EXPECT_EQ(draw.batches[2].transform.m[12], 100.0f) << "the last bone is a bone";
  const std::string log = LogText();
  const std::string line = "owner bone 2 is not a bone of \"menu\" (2 bones); it takes bone 0.";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  // The first and last place of the line agree just when it occurs once, although both renders
  // took the fallback.
  EXPECT_EQ(log.find(line), log.rfind(line)) << "logged once";
}

// Hiding is decided on the values at draw time: transparency has to be above 0, enabled has to be
// non-zero, and a parent has to be set. The rows sit on both sides of those limits.
TEST_F(InterfacePlaneTest, TransparencyZeroDisabledOrNoParentDrawsNothing) {
  const struct {
    std::function<void(IFPlane&)> change;
    bool isDrawn;
    const char* reason;
  } cases[] = {
      {[](IFPlane& p) { p.Fields().transparency = 0.0f; }, false, "transparency 0"},
      {[](IFPlane& p) { p.Fields().transparency = -0.5f; }, false, "transparency below 0"},
      {[](IFPlane& p) { p.Fields().transparency = 0.01f; }, true, "a little above 0 draws"},
      {[](IFPlane& p) { p.SetEnable(false); }, false, "SetEnable(false)"},
      {[](IFPlane& p) { p.Fields().enabled = 0; }, false, "enabled 0 written in place"},
      {[](IFPlane& p) { p.Fields().enabled = 2; }, true, "any non-zero enabled draws"},
      {[](IFPlane& p) { p.parent = nullptr; }, false, "a plane without a parent"},
  };
  // A new plane for each row keeps one row's change from hiding the plane in the next.
  for (const auto& row : cases) {
    const auto plane = Read<IFPlane>(kFullPlane);
    row.change(*plane);
    draw.Clear();
    plane->Render(1);
    EXPECT_EQ(draw.batches.size(), row.isDrawn ? 1u : 0u) << row.reason;
  }
}

// The offsets grow by 0.05 per 1000 ms. The calls build on one another, so their order matters:
// 0.05 after the first, still 0.05 for a repeated or paused draw, then 0.025 more for 500 ms.
TEST_F(InterfacePlaneTest, TheFogScrollsFiveHundredthsPerSecondOfGameTimeAndStopsWhilePaused) {
  const auto plane = Read<IFPlane>(kFullPlane);
  plane->Fields().fogged = 1;
  // Sets both clocks, draws once and returns the second layer's coordinates at corner 1. That
  // corner is the plane's origin, where they equal the bare offsets with no repeats added. Without
  // a batch of four such coordinates it returns -1, so the comparison fails instead of reading
  // past the end.
  const auto fogAt = [&](uint32_t game, uint32_t frame) {
    gameMs = game;
    frameMs = frame;
    draw.Clear();
    plane->Render(game);
    EXPECT_EQ(draw.secondLayer, 0u) << "the second layer is switched off after the plane";
    return draw.batches.empty() || draw.batches[0].secondUv.size() != 4 ? std::array<float, 2>{-1, -1}
                                                                         : draw.batches[0].secondUv[1];
  };
  EXPECT_FLOAT_EQ(fogAt(2000, 1000)[0], 0.05f) << "1000 ms of game time: 0.05";
  ASSERT_EQ(draw.batches[0].secondLayer, draw.IdOf("noise01"));
  EXPECT_EQ(draw.loadFlags["noise01"], objects::kFogTextureFlags);
  // Refers into the recorded batch, so it has to be used before the next fogAt clears the batches.
  const auto& uv = draw.batches[0].secondUv;
  EXPECT_FLOAT_EQ(uv[0][0], 0.05f + 2.0f) << "two repeats across";
  EXPECT_FLOAT_EQ(uv[2][1], 0.05f + 1.0f) << "one down";
  EXPECT_FLOAT_EQ(fogAt(2000, 1000)[1], 0.05f) << "a second draw at the same game time does not step";
  EXPECT_FLOAT_EQ(fogAt(2000, 0)[0], 0.05f) << "paused: game time stands, nothing scrolls";
  EXPECT_FLOAT_EQ(fogAt(2500, 500)[1], 0.075f) << "500 ms more";
  // Game time moved from 2500 to 2600 here, yet the frame time of 0 holds the offsets still. Those
  // 100 ms are not made up later: the next step adds 0.05, not 0.055.
  EXPECT_FLOAT_EQ(fogAt(2600, 0)[1], 0.075f) << "a frame of 0 ms moves nothing";
  EXPECT_EQ(draw.loadCount["noise01"], 1) << "loaded once and kept";
  // The offsets are the engine's: a second fogged plane goes on from them.
  const auto other = Read<IFPlane>(kFullPlane);
  // 0.075 left by the first plane plus 0.05 for 1000 ms gives 0.125; an offset kept per plane
  // would give 0.05 here.
  other->Fields().fogged = 1;
  gameMs = 3600;
  frameMs = 1000;
  draw.Clear();
  other->Render(3600);
  ASSERT_EQ(draw.batches.size(), 1u);
  EXPECT_FLOAT_EQ(draw.batches[0].secondUv[1][0], 0.125f);
}

// The swap goes by texture id: a plane whose own texture equals the placeholder's id is drawn with
// the current shot's id instead.
TEST_F(InterfacePlaneTest, ThePlaceholderTextureShowsTheCurrentSaveShot) {
  const auto plane = Read<IFPlane>("<interface_plane texturename=\"newsave\"/>");
  const uint32_t newsave = draw.IdOf("newsave");
  uint32_t current = 77;
  // Both callbacks hold references to locals of this test, while the context belongs to the
  // fixture and outlives them, so nothing may render after the body returns.
  context.saveShotPlaceholder = [&] { return newsave; };
  context.currentSaveShot = [&] { return current; };
  plane->parent = parent.get();
  plane->Render(1);
  ASSERT_EQ(draw.batches.size(), 1u);
  EXPECT_EQ(draw.batches[0].texture, 77u);
  const auto button = Read<IFPlane>("<interface_plane texturename=\"button\"/>");
  draw.Clear();
  button->Render(1);
  EXPECT_EQ(draw.batches[0].texture, draw.IdOf("button")) << "other planes show their own";
}

// additive and fogged are set to 1 before saving so that the zeros read back prove they were not
// written. The texture name carries an ampersand and a quote, which have to be escaped on the way
// out and restored on the way in.
TEST_F(InterfacePlaneTest, ARoundTripKeepsTheNamedFieldsAndDropsAdditiveAndFogged) {
  const auto plane = Read<IFPlane>(
      "<interface_plane parent_bone_id=\"1\" texturename=\"a&amp;b&quot;c\" >"
      "<position x=\"10\" y=\"20\" z=\"3\"/><size x=\"200\" y=\"50\" z=\"0\"/>"
      "<uvposition x=\"0.25\" y=\"0.5\" z=\"0\"/><uvsize x=\"0.5\" y=\"0.25\" z=\"0\"/>"
      "<clamp x=\"0\" y=\"1\" z=\"0\"/><color r=\"1\" g=\"0.5\" b=\"0.25\" a=\"0.75\"/></interface_plane>");
  plane->Fields().additive = 1;
  plane->Fields().fogged = 1;
  const std::string saved = plane->SaveXML();
  // Searching backwards from position 0 can match just at the start, so this tests the prefix. The
  // line ends in \n\r, in that order.
  EXPECT_EQ(saved.rfind("<interface_plane parent_bone_id=\"1\" texturename=\"a&amp;b&quot;c\" >\n\r", 0), 0u)
      << saved;
  const auto back = Read<IFPlane>(saved);
  const IFPlaneRecord& a = plane->Fields();
  const IFPlaneRecord& b = back->Fields();
  EXPECT_EQ(back->ownerBoneId, 1);
  EXPECT_EQ(b.texture_id, a.texture_id) << "the same texture by name";
  // The drawer knows the texture by its unescaped name; clamp x 0 with y 1 gives 2.
  EXPECT_EQ(draw.loadFlags["a&b\"c"], 2u) << "the clamp comes back and chooses the same flags";
  for (const auto& [x, y, what] : {std::tuple{a.origin, b.origin, "origin"}, {a.size, b.size, "size"},
                                   {a.uvorigin, b.uvorigin, "uvorigin"}, {a.uvsize, b.uvsize, "uvsize"},
                                   {a.color, b.color, "color"}, {a.clamp, b.clamp, "clamp"}}) {
    EXPECT_EQ(x.x, y.x) << what;
    EXPECT_EQ(x.y, y.y) << what;
    EXPECT_EQ(x.z, y.z) << what;
  }
  EXPECT_EQ(b.transparency, 0.75f);
  EXPECT_EQ(b.additive, 0);
  EXPECT_EQ(b.fogged, 0);
}

// The clone takes the texture, size, texture rectangle, colour and transparency; clamp, enabled,
// additive, owner bone and parent start from defaults. The source is disabled and additive
// beforehand so that a field copied by mistake shows.
TEST_F(InterfacePlaneTest, ACloneCopiesTheRectangleAndTakesATextureReference) {
  const auto plane = Read<IFPlane>(kFullPlane);
  plane->Fields().additive = 1;
  plane->Fields().enabled = 0;
  // Clone hands over a raw pointer that the caller has to delete. The type is checked before the
  // cast below relies on it.
  std::unique_ptr<scene::LINK> copyNode(plane->Clone());
  ASSERT_EQ(copyNode->GetType(), objects::kLinkTypeInterfacePlane);
  const auto& copy = static_cast<IFPlane&>(*copyNode);
  EXPECT_EQ(copy.parent, nullptr);
  EXPECT_EQ(copy.ownerBoneId, 0) << "not copied";
  EXPECT_EQ(copy.Fields().texture_id, plane->Fields().texture_id);
  // One load came from Read and one from Clone. With a reference each, the two planes can be
  // deleted in either order.
  EXPECT_EQ(draw.loadCount["button"], 2) << "one more reference";
  EXPECT_EQ(copy.Fields().size.x, 200.0f);
  EXPECT_EQ(copy.Fields().uvsize.x, 0.5f);
  EXPECT_EQ(copy.Fields().color.z, 0.25f);
  EXPECT_EQ(copy.Fields().transparency, 0.75f);
  EXPECT_EQ(copy.Fields().clamp.x, 0.0f) << "defaults";
  EXPECT_EQ(copy.Fields().enabled, 1);
  EXPECT_EQ(copy.Fields().additive, 0);
  copyNode.reset();
  ASSERT_EQ(draw.released.size(), 1u);
  EXPECT_EQ(draw.released[0], draw.IdOf("button")) << "the copy gives its reference back";
}

TEST_F(InterfacePlaneTest, TheRecordAndTheHandleLeadToEachOther) {
  auto plane = Read<IFPlane>(kFullPlane);
  const uint32_t address = plane->RecordAddress();
  ASSERT_NE(address, 0u);
  ASSERT_TRUE(scSpace_IsValid(address, sizeof(IFPlaneRecord)));
  uint8_t* const bytes = scSpace_Host(address);
  // There is one record, not a copy kept in step: a script's write and the engine's read meet in
  // the same bytes.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&plane->Fields()), bytes) << "the engine draws from the script's record";
  uint32_t word = 0;
  // The record's first four bytes hold the node's handle, which is how an address leads back to
  // the node.
  std::memcpy(&word, bytes, 4);
  EXPECT_EQ(word, plane->Handle());
  EXPECT_EQ(services.NodeFromHandle(word), plane.get());
  EXPECT_EQ(objects::IFPlaneFromRecord(address), plane.get());
  // Fields by the offsets scripts use.
  float transparency = 0;
  // Offsets 108 and 112 are a fixed layout shared with scripts, so a field added or moved before
  // them breaks scripts without any compile error.
  std::memcpy(&transparency, bytes + 108, 4);
  EXPECT_EQ(transparency, 0.75f);
  const int32_t zero = 0;
  std::memcpy(bytes + 112, &zero, 4);  // what IFPlane.SetEnable(false) writes
  draw.Clear();
  plane->Render(1);
  EXPECT_TRUE(draw.batches.empty()) << "enabled written at offset 112 hides the plane";

  // Each of these has to be turned down before a handle is trusted. The third lies 16 bytes below
  // 2^32, so an end worked out in 32 bits would wrap round to a small number and seem to fit.
  const struct {
    uint32_t address;
    const char* reason;
  } others[] = {
      {0, "null"},
      {address + 4, "inside the record"},
      {0xFFFFFFF0u, "past the space"},
      {kHandleBase + 1, "a handle is no address"},
  };
  for (const auto& row : others) EXPECT_EQ(objects::IFPlaneFromRecord(row.address), nullptr) << row.reason;
  // A block of a script's own with the plane's handle copied in is not the plane.
  const uint32_t forged = scSpace_Alloc(sizeof(IFPlaneRecord));
  std::memcpy(scSpace_Host(forged), bytes, sizeof(IFPlaneRecord));
  EXPECT_EQ(objects::IFPlaneFromRecord(forged), nullptr);
  scSpace_Free(forged);
  plane.reset();
  EXPECT_EQ(objects::IFPlaneFromRecord(address), nullptr) << "a deleted plane's record leads nowhere";
}

// One registration supplies both the node kind read from elements and the window kind called with
// a setup. The window kind puts the plane on the object it is given, while CreateIFPlane leaves
// the parent null, so such a plane draws nothing until it is attached.
TEST_F(InterfacePlaneTest, TheWindowKindAndCreateIFPlaneSetTheTextureAndRectangle) {
  objects::RegisterInterfacePlaneKind(services);
  ASSERT_NE(services.FindNodeKind("interface_plane"), nullptr);
  const scene::WindowKind kind = services.FindWindowKind("interface_plane");
  ASSERT_NE(kind, nullptr);
  scene::WindowSetup setup;
  setup.width = 64;
  setup.height = 32;
  setup.textureName = "frame";
  setup.uvX = 0.5f;
  setup.uvHeight = 0.25f;
  std::unique_ptr<scene::LINK> node(kind(*parent, setup));
  ASSERT_EQ(node->GetType(), objects::kLinkTypeInterfacePlane);
  const IFPlaneRecord& f = static_cast<IFPlane&>(*node).Fields();
  EXPECT_EQ(f.texture_id, static_cast<int32_t>(draw.IdOf("frame")));
  EXPECT_EQ(draw.loadFlags["frame"], 0u);
  EXPECT_EQ(f.size.x, 64.0f);
  EXPECT_EQ(f.size.y, 32.0f);
  EXPECT_EQ(f.uvorigin.x, 0.5f);
  EXPECT_EQ(f.uvsize.y, 0.25f);
  EXPECT_EQ(f.origin.x + f.origin.y + f.origin.z, 0.0f);
  EXPECT_EQ(f.transparency, 1.0f);
  EXPECT_EQ(node->parent, parent.get()) << "on the window's object";

  // The arguments are origin, size, texture origin and texture size, all of one type, so swapped
  // ones would still compile; the differing numbers tell them apart.
  std::unique_ptr<IFPlane> made(objects::CreateIFPlane(core::vec3_t(1, 2, 3), core::vec3_t(4, 5, 0),
                                                       core::vec3_t(0.1f, 0.2f, 0), core::vec3_t(0.3f, 0.4f, 0),
                                                       "cursor", 0.5f));
  EXPECT_EQ(made->parent, nullptr);
  EXPECT_EQ(made->ownerBoneId, 0);
  EXPECT_EQ(made->Fields().origin.z, 3.0f);
  EXPECT_EQ(made->Fields().size.y, 5.0f);
  EXPECT_EQ(made->Fields().uvorigin.y, 0.2f);
  EXPECT_EQ(made->Fields().uvsize.x, 0.3f);
  EXPECT_EQ(made->Fields().transparency, 0.5f);
  EXPECT_EQ(made->Fields().texture_id, static_cast<int32_t>(draw.IdOf("cursor")));
}

}  // namespace
