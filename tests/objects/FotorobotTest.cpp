// The face composer: which face codes draw a layer, layers drawn in order over each
// other, the table's bounds, a partial facecode element, the round trip of every code
// and image, clones and the references of the table.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "objects/Fotorobot.h"
#include "objects/InterfaceFixture.h"

namespace {

using objects::Fotorobot;

// Builds face composers from XML text, renders them and compares the batches, texture loads and
// releases noted by the fixture's draw recorder. A face keeps two tables that work together:
// textures, indexed by layer and image id, and faceCode, which picks one id for a layer. Read
// fills both, Render turns them into batches, and SaveXML writes them out again. The recorder adds
// up over a test, so a test that renders repeatedly clears it between renders.
class FotorobotTest : public test::InterfaceTest {};

// Layer 1 has two images so that its code has something to choose, and ids 2 and 9 show that an id
// is a table index, not the element's place in the text. Layers 3 to 7 have neither image nor
// code.
const char* const kFace =
    "<fotorobot parent_bone_id=\"1\" >"
    "<position x=\"10\" y=\"20\" z=\"0\"/><size x=\"128\" y=\"128\" z=\"0\"/>"
    "<uvposition x=\"0\" y=\"0\" z=\"0\"/><uvsize x=\"1\" y=\"1\" z=\"0\"/>"
    "<element layer=\"0\" id=\"0\" texturename=\"head\" />"
    "<element layer=\"1\" id=\"0\" texturename=\"eyes0\" /><element layer=\"1\" id=\"1\" texturename=\"eyes1\" />"
    "<element layer=\"2\" id=\"2\" texturename=\"mouth2\" />"
    "<element layer=\"8\" id=\"9\" texturename=\"hair\" />"
    "<facecode layer0=\"0\" layer1=\"1\" layer2=\"2\" layer8=\"9\" />"
    "</fotorobot>";

TEST_F(FotorobotTest, LayersWithAnImageOfTheirCodeAreDrawnInOrder) {
  const auto face = Read<Fotorobot>(kFace);
  face->Render(1);
  ASSERT_EQ(draw.batches.size(), 4u);
  const char* const order[] = {"head", "eyes1", "mouth2", "hair"};
  // Layer 1 has code 1, so eyes1 is drawn and eyes0, though loaded, is not. A blended layer goes
  // over the ones before it, which is why the order counts.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(draw.batches[i].texture, draw.IdOf(order[i])) << i;
  const test::RecordedBatch& first = draw.batches[0];
  EXPECT_TRUE(first.isQuads);
  EXPECT_TRUE(first.isBlending);
  EXPECT_EQ(first.transform.m[12], 100.0f) << "bone 1";
  ASSERT_EQ(first.vertices.size(), 4u);
  // Corner 0 is on the far x side: position 10 plus size 128 gives 138, and u is 0 plus the uvsize
  // of 1.
  EXPECT_EQ(first.vertices[0].x, 138.0f);
  EXPECT_EQ(first.vertices[0].u, 1.0f);
  EXPECT_EQ(first.vertices[2].y, 148.0f);
  EXPECT_EQ(draw.depth, 0);
  EXPECT_FALSE(draw.isTexturing);
}

TEST_F(FotorobotTest, FaceCodesThatHideALayerOrNameNoImage) {
  const struct {
    int32_t code;
    bool isDrawn;
    const char* reason;
  } cases[] = {
      {1, true, "image 1 of layer 1 exists"},
      {0, true, "image 0 too"},
      {-1, false, "-1 hides the layer"},
      {255, false, "255 hides the layer"},
      {3, false, "no image 3 in layer 1: nothing drawn"},
      {9, false, "the last id, empty"},
      {10, false, "past the table"},
      {-2, false, "below the table"},
      {254, false, "far past the table"},
  };
  for (const auto& row : cases) {
    const auto face = Read<Fotorobot>(kFace);
    // With the other layers hidden, layer 1 alone decides whether the count is 1 or 0.
    for (int32_t& code : face->faceCode) code = -1;
    face->faceCode[1] = row.code;
    draw.Clear();
    face->Render(1);
    EXPECT_EQ(draw.batches.size(), row.isDrawn ? 1u : 0u) << row.reason;
  }
  const auto orphan = Read<Fotorobot>(kFace);
  // The codes of kFace stay in place here, so the missing parent alone accounts for the empty
  // list.
  orphan->parent = nullptr;
  draw.Clear();
  orphan->Render(1);
  EXPECT_TRUE(draw.batches.empty()) << "a node without a parent is not drawn";
}

TEST_F(FotorobotTest, ElementsOutsideTheTableOrIncompleteAreIgnored) {
  const auto face = Read<Fotorobot>(
      "<fotorobot>"
      "<element layer=\"9\" id=\"0\" texturename=\"a\" /><element layer=\"-1\" id=\"0\" texturename=\"b\" />"
      "<element layer=\"0\" id=\"10\" texturename=\"c\" /><element layer=\"0\" id=\"-1\" texturename=\"d\" />"
      "<element layer=\"0\" texturename=\"e\" /><element id=\"0\" texturename=\"f\" />"
      "<element layer=\"0\" id=\"0\" />"
      "<element layer=\"8\" id=\"9\" texturename=\"last\" /><element layer=\"0\" id=\"0\" texturename=\"first\" />"
      "</fotorobot>");
  // A refused element must not even load its texture, since no table entry would hold the
  // reference to give back.
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) EXPECT_EQ(draw.loadCount.count(name), 0u) << name;
  EXPECT_EQ(face->textures[8][9], draw.IdOf("last"));
  EXPECT_EQ(face->textures[0][0], draw.IdOf("first"));
  // Counting over the whole table finds an image that landed in a wrong entry, for instance by
  // clamping layer 9 to 8.
  int used = 0;
  for (const auto& layer : face->textures) {
    for (const uint32_t texture : layer) used += texture != objects::kNoFaceTexture;
  }
  EXPECT_EQ(used, 2);
}

TEST_F(FotorobotTest, APartialFacecodeElementLeavesTheOtherCodes) {
  const auto face = Read<Fotorobot>("<fotorobot><facecode layer2=\"5\" /></fotorobot>");
  for (int layer = 0; layer < objects::kFaceLayerCount; ++layer) {
    // Code 5 is kept although layer 2 has no image here: codes are not checked against the table
    // when read.
    EXPECT_EQ(face->faceCode[layer], layer == 2 ? 5 : -1) << layer;
  }
  const auto full = Read<Fotorobot>(kFace);
  EXPECT_EQ(full->faceCode[0], 0);
  EXPECT_EQ(full->faceCode[8], 9);
  EXPECT_EQ(full->faceCode[3], -1) << "not named: stays -1";
  EXPECT_EQ(full->ownerBoneId, 1);
}

TEST_F(FotorobotTest, ARoundTripKeepsEveryCodeAndImage) {
  const auto face = Read<Fotorobot>(kFace);
  face->faceCode[4] = 255;
  face->faceCode[5] = 7;  // a code without an image is kept too
  ASSERT_TRUE(face->SetImage(5, 3, "x&\"y"));
  const std::string saved = face->SaveXML();
  EXPECT_EQ(saved.rfind("<fotorobot parent_bone_id=\"1\" >\n\r", 0), 0u) << saved;
  EXPECT_NE(saved.find("<element layer=\"1\" id=\"1\" texturename=\"eyes1\" /><element layer=\"2\""),
            std::string::npos)
      << "no line end between the elements";
  EXPECT_NE(saved.find("texturename=\"x&amp;&quot;y\""), std::string::npos) << "names are escaped";
  EXPECT_NE(saved.find("<facecode layer0=\"0\" layer1=\"1\" layer2=\"2\" layer3=\"-1\" layer4=\"255\" "),
            std::string::npos)
      << saved;
  // Sixteen characters: 2 for the tag end, 12 for the closing tag and 2 for the line end.
  EXPECT_EQ(saved.substr(saved.size() - 16), "/></fotorobot>\n\r");
  const auto back = Read<Fotorobot>(saved);
  EXPECT_EQ(back->ownerBoneId, 1);
  for (int layer = 0; layer < objects::kFaceLayerCount; ++layer) {
    EXPECT_EQ(back->faceCode[layer], face->faceCode[layer]) << layer;
    for (int id = 0; id < objects::kFaceImageCount; ++id) {
      EXPECT_EQ(back->textures[layer][id], face->textures[layer][id]) << layer << " " << id;
    }
  }
  EXPECT_EQ(back->origin.y, 20.0f);
  EXPECT_EQ(back->size.x, 128.0f);
  EXPECT_EQ(back->uvsize.y, 1.0f);
}

TEST_F(FotorobotTest, ACloneSharesTheTableWithAReferenceEachAndGivesThemBack) {
  auto face = Read<Fotorobot>(kFace);
  face->transparency = 0.5f;
  std::unique_ptr<scene::LINK> node(face->Clone());
  ASSERT_EQ(node->GetType(), objects::kLinkTypeFotorobot);
  const auto& copy = static_cast<const Fotorobot&>(*node);
  EXPECT_EQ(copy.parent, nullptr);
  EXPECT_EQ(copy.ownerBoneId, 0);
  EXPECT_EQ(copy.transparency, 0.5f);
  EXPECT_EQ(copy.faceCode[8], 9);
  EXPECT_EQ(copy.textures[1][1], face->textures[1][1]);
  EXPECT_EQ(copy.size.x, 128.0f);
  // One load comes from reading the element and one from the clone, eyes0 included, although the
  // code of its layer does not pick it.
  for (const char* name : {"head", "eyes0", "eyes1", "mouth2", "hair"}) EXPECT_EQ(draw.loadCount[name], 2) << name;
  // From here on copy refers to a destroyed node and must not be used.
  node.reset();
  face.reset();
  EXPECT_EQ(draw.released.size(), 10u) << "both give back one reference on each of five textures";
}

}  // namespace
