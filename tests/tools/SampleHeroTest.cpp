// The hero the build wrote into data/ (Hero.XML, included by the play level), read by the
// engine's own level loader: the object "hero" with the bones its controller uses, the
// arms' FreeWalk with every arm state and the event ids the weapons act on, on the frames
// the state table gives; the HUD face "morda" with its fifteen states; and the play
// level loads them without a refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "anim/FreeWalk.h"
#include "FileText.h"
#include "anim/SampleSceneFixture.h"
#include "game/HeroHud.h"
#include "tools/content/Description.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(KORVEL_SOURCE_DIR) / "data";
const fs::path kWalks = fs::path(KORVEL_SOURCE_DIR) / "tools" / "levelgen" / "Walks.txt";

// (event id, frame) pairs of a state, in the order given.
using Events = std::vector<std::pair<int, int>>;

// The states of a table of Walks.txt: their events as written there.
std::vector<Events> TableEvents(const std::string& name) {
  std::vector<content::Entry> entries;
  EXPECT_TRUE(content::ReadDescription(kWalks, entries));
  std::vector<Events> states;
  for (const content::Entry& entry : entries) {
    if (entry.kind != "freewalk" || entry.Text("name") != name) continue;
    std::vector<content::Entry> lines;
    EXPECT_TRUE(content::ParseBody(entry, lines));
    for (const content::Entry& line : lines) {
      if (line.kind != "state") continue;
      Events events;
      for (const std::string& event : line.List("events")) {
        events.emplace_back(std::stoi(event), std::stoi(event.substr(event.find(':') + 1)));
      }
      states.push_back(events);
    }
  }
  return states;
}

// The events of a loaded state as (id, frame): the reader keeps a frame's time half a
// frame toward its middle, so the nearest whole frame is the one written.
Events LoadedEvents(const anim::FreeWalkState& state) {
  Events events;
  for (const anim::FreeWalkEvent& event : state.events) {
    events.emplace_back(event.eventId, static_cast<int>(std::lround(event.timeSec * anim::kFramesPerSec)));
  }
  return events;
}

class SampleHeroTest : public test::SampleSceneTest {
 protected:
  void SetUp() override {
    if (!fs::exists(kData / "Hero.XML") || !fs::exists(kData / "anims" / "hero_arms_rest.eza")) {
      GTEST_SKIP() << "the sample game is not built";
    }
    SetUpSample({"start_level_play.xml", "Hero.XML"});
    Scene().LoadLevel("start_level_play.xml");
  }

  // The first animation link of the object, which must be a FreeWalk.
  const anim::FreeWalkAnimation* WalkOf(const char* name) {
    const scene::GAME_OBJECT* object = Find(name);
    if (!object || !object->GetAniLink() ||
        object->GetAniLink()->GetType() != anim::FreeWalkAnimation::kAnimationClass) {
      return nullptr;
    }
    return static_cast<const anim::FreeWalkAnimation*>(object->GetAniLink());
  }
  // Frames of 25 ms for ms, each followed by the object's walk at the new game time.
  void Run(const char* name, int ms) {
    for (int t = 0; t < ms; t += 25) {
      Frame(25);
      scene::LINK::UpdateTree(Find(name), Scene().GetTime());
    }
  }
  int FrameCount(const anim::FreeWalkState& state) const {
    return static_cast<int>(std::floor(state.Duration() * anim::kFramesPerSec));
  }
};

// The HUD objects the hero places: three icons starting out of sight and the slot bar,
// whose chain holds the six planes of the slots; its atlas has every weapon's cell, dim
// and highlighted, where HudIconTable looks.
TEST_F(SampleHeroTest, ThePlayLevelHasTheHudObjectsAndTheIconAtlas) {
  for (const char* name : {"ammo", "grenade", "key", "weapons"}) {
    const auto& list = Scene().InterfaceObjects();
    EXPECT_NE(std::find_if(list.begin(), list.end(), [&](const scene::GAME_OBJECT* o) { return o->name == std::string(name); }),
              list.end())
        << name << " in the interface list";
  }
  int slotNodes = 0;
  for (const scene::LINK* node = Find("weapons")->GetChild(); node; node = node->GetChild()) ++slotNodes;
  EXPECT_EQ(slotNodes, 6);

  const std::string tga = ReadText(kData / "textures" / "hud_icons.tga");
  ASSERT_EQ(tga.size(), 18u + 256 * 256 * 4);
  // Rows bottom up: row 0 is t = 0. The alpha of the pixel at (u, t).
  const auto alphaAt = [&](float u, float t) {
    const int x = static_cast<int>(u * 256), y = static_cast<int>(t * 256);
    return static_cast<uint8_t>(tga[18 + (static_cast<size_t>(y) * 256 + x) * 4 + 3]);
  };
  for (int id = game::kWeaponFists; id < game::kWeaponCount; ++id) {
    const core::vec3_t at = game::HudIconTable[id];
    EXPECT_EQ(alphaAt(at.x + 0.08f, at.y - 0.045f), 255) << "weapon " << id;
    EXPECT_EQ(alphaAt(at.x + game::HighlightShift(id) + 0.08f, at.y - 0.045f), 255) << "weapon " << id << " lit";
  }
  EXPECT_EQ(alphaAt(0.1f, 0.1f), 0) << "ground";
}

TEST_F(SampleHeroTest, ThePlayLevelTakesTheHeroFromItsIncludeWithoutARefusal) {
  const scene::GAME_OBJECT* hero = Find("hero");
  ASSERT_NE(hero, nullptr) << LogText();
  ASSERT_NE(Find("morda"), nullptr) << LogText();
  for (const char* word : {"refused", "animation", "skipped", "Hero.XML"}) {
    EXPECT_EQ(LogText().find(word), std::string::npos) << word << "\n" << LogText();
  }
  EXPECT_EQ(hero->superclass, 2);
  EXPECT_EQ(hero->objectClass, 1);
  ASSERT_NE(State("hero"), nullptr);
  EXPECT_STREQ(State("hero")->name, "_player") << "the hero's controller comes of its scriptname";
}

TEST_F(SampleHeroTest, TheHeroHasTheBonesItsControllerUses) {
  const scene::GAME_OBJECT* hero = Find("hero");
  ASSERT_NE(hero, nullptr) << LogText();
  ASSERT_GE(hero->BoneCount(), 27);
  // The eye on the body at the eye offset, looking ahead (pitch 90 within 20 .. 175).
  EXPECT_EQ(hero->bones[1].parentIndex, 0);
  EXPECT_NEAR(hero->bones[1].position.z, 156.0f, 1e-3f);
  EXPECT_NEAR(hero->bones[1].position.x, 0.2663f, 1e-3f);
  EXPECT_NEAR(hero->bones[1].position.y, 2.5158f, 1e-3f);
  const core::Quaternion& eye = hero->bones[1].rotation;
  EXPECT_NEAR(2.0f * std::atan2(eye.x, eye.w) * 57.29578f, 90.0f, 1e-2f);
  EXPECT_EQ(hero->bones[2].parentIndex, 0) << "the aim point moves with the body";
  // Where the view models hang: below the eye, so they follow the view.
  for (const int carrier : {6, 26}) {
    int bone = carrier;
    while (bone > 1) bone = hero->bones[static_cast<size_t>(bone)].parentIndex;
    EXPECT_EQ(bone, 1) << "bone " << carrier << " hangs below the eye";
  }
}

TEST_F(SampleHeroTest, TheArmsHaveEveryStateAndTheEventsOnTheirAuthoredFrames) {
  const anim::FreeWalkAnimation* arms = WalkOf("hero");
  ASSERT_NE(arms, nullptr) << LogText();
  ASSERT_GE(arms->LayerCount(), 1);
  const anim::FreeWalkLayer& layer = arms->Layer(0);
  ASSERT_EQ(layer.states.size(), 116u) << "states 0 .. 115";
  EXPECT_EQ(layer.activeState, 0) << "nothing in the hands until a weapon is shown";
  EXPECT_EQ(arms->DrivenChannel(), -1) << "the arms move no root: the hero places bone 0 itself";
  std::set<int> channels;
  for (const anim::PoseChannel& channel : layer.channels) channels.insert(channel.boneId);
  for (int bone = 0; bone < 27; ++bone) {
    EXPECT_EQ(channels.count(bone), bone >= 3 ? 1u : 0u) << "bone " << bone << ": the hero turns 0 and 1 itself";
  }

  const std::vector<Events> table = TableEvents("hero_arms");
  ASSERT_EQ(table.size(), layer.states.size());
  for (size_t s = 0; s < layer.states.size(); ++s) {
    EXPECT_EQ(layer.states[s].id, static_cast<int>(s));
    EXPECT_EQ(LoadedEvents(layer.states[s]), table[s]) << "state " << s;
  }

  // The event ids each weapon acts on in each of its states.
  const std::map<int, std::set<int>> kActed = {
      {4, {10, 11}},   {5, {9, 10}},     {6, {10}},       {7, {10, 11, 12}},
      {9, {10}},       {15, {9, 10, 11}}, {18, {7, 8, 9, 10, 11}}, {24, {8, 9, 10}},
      {25, {15, 16}},  {26, {10}},       {32, {10, 11}},  {33, {10, 11}},
      {34, {10}},      {39, {10}},       {40, {10}},      {45, {10}},
      {46, {10, 11}},  {51, {10, 11}},   {52, {10, 11}},  {57, {9, 10, 11}},
      {58, {9, 10, 11}}, {64, {10}},     {65, {10}},      {70, {10, 11, 15}},
      {71, {10, 11, 15}}, {76, {8, 10}}, {77, {8, 9, 10}}, {78, {10}},
      {82, {10}},      {83, {10}},       {85, {10}},      {89, {10}},
      {90, {10}},      {95, {10, 12}},   {98, {10, 12}},  {99, {10}},
      {103, {9}},      {105, {9, 11}},   {109, {10}},     {110, {10, 11, 12, 13, 14, 15, 16, 17, 18}},
      {111, {9}},      {112, {10}},      {113, {10, 11}}, {114, {10}},
  };
  for (const auto& [state, ids] : kActed) {
    std::set<int> found;
    for (const anim::FreeWalkEvent& event : layer.states[static_cast<size_t>(state)].events) found.insert(event.eventId);
    EXPECT_EQ(found, ids) << "state " << state;
  }
  // Within each state the events come in clip time, each inside its clip and past the
  // two frames of cross-fade into the state, whose events are never posted.
  for (const anim::FreeWalkState& state : layer.states) {
    for (const auto& [id, frame] : LoadedEvents(state)) {
      EXPECT_LT(frame, FrameCount(state)) << "state " << state.id << " event " << id;
      EXPECT_GT(frame, 2) << "state " << state.id << " event " << id;
    }
  }
  // The minigun's spin-down starts where the spin-up was: up to frame (18 - 11) x 4.5.
  EXPECT_GT(FrameCount(layer.states[112]), 31);
  // Each put-away ends in state 0, where the next weapon is shown; each draw in its rest.
  const std::map<int, int> kDrawRest = {{1, 10},  {11, 20}, {21, 28}, {29, 35},  {36, 41},  {42, 47},
                                        {48, 53}, {54, 59}, {61, 66}, {67, 72},  {73, 79},  {80, 84},
                                        {86, 91}, {92, 97}, {99, 106}, {107, 115}};
  for (const auto& [draw, rest] : kDrawRest) {
    EXPECT_EQ(layer.states[static_cast<size_t>(draw)].forceTransaction, rest) << "draw " << draw;
    EXPECT_EQ(layer.states[static_cast<size_t>(draw + 2)].forceTransaction, 0) << "put-away " << draw + 2;
  }
}

TEST_F(SampleHeroTest, TheFaceHasFifteenStatesWithItsEvents) {
  const scene::GAME_OBJECT* face = Find("morda");
  ASSERT_NE(face, nullptr) << LogText();
  const anim::FreeWalkAnimation* walk = WalkOf("morda");
  ASSERT_NE(walk, nullptr) << LogText();
  const anim::FreeWalkLayer& layer = walk->Layer(0);
  ASSERT_EQ(layer.states.size(), 15u);
  const std::vector<Events> table = TableEvents("morda");
  ASSERT_EQ(table.size(), 15u);
  for (size_t s = 0; s < layer.states.size(); ++s) {
    const Events events = LoadedEvents(layer.states[s]);
    EXPECT_EQ(events, table[s]) << "state " << s;
    std::set<int> ids;
    for (const auto& [id, frame] : events) ids.insert(id);
    // Event 10 lets the hero pick the next face; the dead faces (13, 14) freeze at 11,
    // which comes first.
    const std::set<int> expected = s >= 13 ? std::set<int>{10, 11} : std::set<int>{10};
    EXPECT_EQ(ids, expected) << "state " << s;
    if (s >= 13) {
      EXPECT_EQ(events.front().first, 11) << "state " << s;
    }
  }
}

// The arms run as the weapon switch needs: from empty hands a draw plays out into its
// rest, an action waits for its clip's end and returns to rest, a put-away plays out into
// state 0; walk and rest change at once.
TEST_F(SampleHeroTest, TheArmsDrawActPutAwayAndRestAsTheSwitchNeeds) {
  scene::GAME_OBJECT* hero = Find("hero");
  ASSERT_NE(hero, nullptr) << LogText();
  auto& arms = static_cast<anim::FreeWalkAnimation&>(*hero->GetAniLink());
  Run("hero", 100);
  EXPECT_EQ(arms.GetActiveState(0), 0);
  EXPECT_EQ(arms.SetTargetState(0, 92), anim::kRequestAccepted) << "fists drawn from empty hands";
  Run("hero", 200);
  EXPECT_EQ(arms.GetActiveState(0), 92);
  Run("hero", 600);
  EXPECT_EQ(arms.GetActiveState(0), 97) << "the draw ends in the rest";
  EXPECT_EQ(arms.SetTargetState(0, 93), anim::kRequestAccepted);
  Run("hero", 150);
  EXPECT_EQ(arms.GetActiveState(0), 93) << "walking at once";
  EXPECT_EQ(arms.SetTargetState(0, 96), anim::kRequestAccepted);
  Run("hero", 150);
  ASSERT_EQ(arms.GetActiveState(0), 96);
  EXPECT_EQ(arms.SetTargetState(0, 94), anim::kRequestAccepted) << "a put-away asked for mid-punch";
  Run("hero", 150);
  EXPECT_EQ(arms.GetActiveState(0), 96) << "the punch plays out first";
  Run("hero", 600);
  EXPECT_EQ(arms.GetActiveState(0), 94);
  Run("hero", 600);
  EXPECT_EQ(arms.GetActiveState(0), 0) << "the put-away ends with nothing in the hands";

  // The face turns in the screen's plane and stays where the level put it.
  scene::GAME_OBJECT* face = Find("morda");
  ASSERT_NE(face, nullptr);
  auto& walk = static_cast<anim::FreeWalkAnimation&>(*face->GetAniLink());
  EXPECT_EQ(walk.SetTargetState(0, 3), anim::kRequestAccepted);
  Run("morda", 400);
  EXPECT_EQ(walk.GetActiveState(0), 3);
  EXPECT_EQ(face->bones[0].position.x, 80.0f);
  EXPECT_EQ(face->bones[0].position.y, 688.0f);
  EXPECT_EQ(face->bones[0].position.z, 5.0f);
}

}  // namespace
