// Flares: reading over the defaults (size 10, no_rotate only when above 0), the element
// written back (no_rotate lost), the clone, the disabled flare's visibility and the
// r_flares switch of the queueing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "objects/Flare.h"
#include "platform/Xml.h"
#include "render/RenderTarget.h"
#include "scene/GameObject.h"
#include "scene/NodeFixture.h"

namespace {

using objects::Flare;

class FlareTest : public test::NodeTest {
 protected:
  void TearDown() override {
    render::SetCurrentTarget(nullptr);
    NodeTest::TearDown();
  }
  std::unique_ptr<Flare> Read(const std::string& text) {
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse(text)) << document.ErrorText();
    auto flare = std::make_unique<Flare>();
    EXPECT_TRUE(flare->LoadXml(*document.Root()));
    return flare;
  }
};

TEST_F(FlareTest, SizeDefaultsToTenAndNoRotateNeedsAPositiveValue) {
  struct Case {
    const char* attributes;
    float size;
    bool isNoRotate;
    const char* reason;
  } cases[] = {
      {"", 10.0f, false, "nothing given"},
      {"size=\"2.5\"", 2.5f, false, "a size"},
      {"no_rotate=\"0\"", 10.0f, false, "no_rotate 0"},
      {"no_rotate=\"-1\"", 10.0f, false, "no_rotate negative"},
      {"no_rotate=\"1\"", 10.0f, true, "no_rotate 1"},
      {"no_rotate=\"2\"", 10.0f, true, "any positive value"},
  };
  for (const Case& c : cases) {
    const auto flare = Read(std::string("<flare ") + c.attributes + "/>");
    EXPECT_EQ(flare->size, c.size) << c.reason;
    EXPECT_EQ(flare->noRotate != 0, c.isNoRotate) << c.reason;
    EXPECT_TRUE(flare->GetEnabled()) << c.reason;
  }
  EXPECT_EQ(Flare().size, 10.0f) << "a flare made without an element";
  EXPECT_EQ(Flare().GetType(), render::kLinkTypeFlare);
}

TEST_F(FlareTest, TheElementIsWrittenBackWithoutNoRotate) {
  const auto flare = Read(
      "<flare owner_bone_id=\"3\" size=\"4\" texture=\"lamp&amp;glow\" no_rotate=\"1\">"
      "<position y=\"5\"/><color r=\"0.5\" a=\"0.75\"/></flare>");
  const std::string saved =
      "<flare owner_bone_id=\"3\" size=\"4.0000\" texture=\"lamp&amp;glow\" >"
      "<position x=\"0.0000\" y=\"5.0000\" z=\"0.0000\" />\n\r"
      "<color r=\"0.5000\" g=\"1.0000\" b=\"1.0000\" a=\"0.7500\" />\n\r"
      "</flare>\n\r";
  EXPECT_EQ(flare->SaveXML(), saved);
  const auto again = Read(flare->SaveXML());
  EXPECT_EQ(again->SaveXML(), saved);
  EXPECT_EQ(again->noRotate, 0) << "no_rotate is not written, so it is lost";
  EXPECT_EQ(again->colour[3], 0.75f);
  EXPECT_EQ(Read("<flare/>")->SaveXML(),
            "<flare owner_bone_id=\"0\" size=\"10.0000\" ><position x=\"0.0000\" y=\"0.0000\" z=\"0.0000\" />\n\r"
            "<color r=\"1.0000\" g=\"1.0000\" b=\"1.0000\" a=\"1.0000\" />\n\r</flare>\n\r")
      << "no texture attribute without a name";
}

TEST_F(FlareTest, TheCloneKeepsTheLookAndResetsTheState) {
  auto flare = Read("<flare owner_bone_id=\"2\" size=\"6\" texture=\"glow\" no_rotate=\"1\"><position z=\"1\"/>"
                    "<color b=\"0.25\"/></flare>");
  flare->SetEnabled(false);
  flare->visibility = 0.5f;
  std::unique_ptr<Flare> copy(static_cast<Flare*>(flare->Clone()));
  EXPECT_EQ(copy->parent, nullptr);
  EXPECT_EQ(copy->ownerBoneId, 0) << "the owner bone is not copied";
  EXPECT_EQ(copy->size, 6.0f);
  EXPECT_EQ(copy->textureName, "glow");
  EXPECT_EQ(copy->localPosition.z, 1.0f);
  EXPECT_EQ(copy->colour[2], 0.25f);
  EXPECT_TRUE(copy->GetEnabled());
  EXPECT_EQ(copy->visibility, 0.0f);
  EXPECT_EQ(copy->noRotate, 0);
}

TEST_F(FlareTest, ADisabledFlareIsHiddenAtItsNextUpdateAndFadesBackOnceEnabled) {
  Flare flare;
  flare.visibility = 0.7f;
  flare.Update(10);
  EXPECT_EQ(flare.visibility, 0.7f) << "enabled: the renderer's fade stands";
  flare.SetEnabled(false);
  EXPECT_FALSE(flare.GetEnabled());
  flare.Update(20);
  EXPECT_EQ(flare.visibility, 0.0f);
  flare.SetEnabled(true);
  flare.Update(30);
  EXPECT_EQ(flare.visibility, 0.0f) << "enabled again it starts from nothing";
}

TEST_F(FlareTest, RFlaresZeroQueuesNothingAndTheDeferredPassDraws) {
  core::Console console(root.string());
  scene::GAME_OBJECT owner;
  auto* flare = new Flare(&owner);
  owner.Attach(flare);
  struct Case {
    float flares;
    int queued;
    const char* reason;
  } cases[] = {
      {1.0f, 1, "on"},
      {0.0f, 0, "off"},
      {0.5f, 1, "any value but 0 is on"},
  };
  for (const Case& c : cases) {
    render::RenderTarget target{"test_target"};
    render::SetCurrentTarget(&target);
    core::cvar::r_flares->floatValue = c.flares;
    flare->Render(10);
    EXPECT_EQ(target.deferredCount, c.queued) << c.reason;
    // In the transparent pass the flare is drawn, never queued again.
    target.isDeferredPass = true;
    flare->Render(10);
    EXPECT_EQ(target.deferredCount, c.queued) << c.reason;
    render::SetCurrentTarget(nullptr);
  }
}

}  // namespace
