// The police kinds' kits as the build wrote them into data/: the police kinds' axes (x
// up, y forward, z to his left) meet the walker's heading and root motion, the eyes sit
// in the head, the policeman of the police level and the SWAT of the gunmen level load
// with the engine's readers, and their walkers post the strikes' and shots' events.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FileText.h"
#include "anim/LinkFixture.h"
#include "anim/FreeWalk.h"
#include "core/Quaternion.h"
#include "core/ResourceList.h"
#include "platform/Xml.h"
#include "scene/Bone.h"
#include "tools/content/Figure.h"

namespace {

namespace fs = std::filesystem;
using core::vec3_t;

const fs::path kData = fs::path(KORVEL_SOURCE_DIR) / "data";
const fs::path kFigures = fs::path(KORVEL_SOURCE_DIR) / "tools" / "eza" / "Figures.txt";

// The axes the police kinds give the monster base, in bone 0's frame.
const vec3_t kUpAxis(1, 0, 0), kSideAxis(0, 0, 1), kForwardAxis(0, 1, 0);

class PoliceKitTest : public test::AnimationLinkTest {
 protected:
  void SetUp() override {
    if (!fs::exists(kData / "start_level_police.xml") || !fs::exists(kData / "anims" / "police_stand.eza")) {
      GTEST_SKIP() << "the sample game is not built";
    }
    AnimationLinkTest::SetUp();
    core::ResetResourceList(0);
    core::GetResourceList().SetGameFolder(kData.string());
    core::AddPath(kData.string());
  }
  void TearDown() override {
    AnimationLinkTest::TearDown();  // the links give their clips back first
    core::ResetResourceList(0);
  }

  // The element of the level object called name.
  const platform::XmlNode* LevelObject(const char* name, const char* levelFile = "start_level_police.xml") {
    EXPECT_TRUE(level.Parse(ReadText(kData / levelFile))) << level.ErrorText();
    const platform::XmlNode* found = nullptr;
    std::function<void(const platform::XmlNode*)> walk = [&](const platform::XmlNode* node) {
      for (; node && !found; node = node->NextSibling()) {
        if (!node->IsElement()) continue;
        if (node->Name() == "object" && node->Attribute("name") && std::string(node->Attribute("name")) == name) {
          found = node;
          return;
        }
        walk(node->FirstChild());
      }
    };
    walk(level.Root());
    return found;
  }
  // police1 (or another level object) read by the engine as the game reads a level
  // object's position.
  bool LoadPoliceman(const char* name = "police1", const char* levelFile = "start_level_police.xml") {
    const platform::XmlNode* police = LevelObject(name, levelFile);
    const platform::XmlNode* position = police ? police->FirstChildElement("position") : nullptr;
    if (!position) return false;
    object = std::make_unique<scene::GAME_OBJECT>();
    object->SetName(name);
    return object->LoadPosition(*position) && object->GetAniLink() &&
           object->GetAniLink()->GetType() == anim::FreeWalkAnimation::kAnimationClass;
  }
  // The root's rotation at the clip's start under a heading, as the walker sets it.
  core::Quaternion RootRotation(const char* clipName, float headingDeg) {
    const int index = table.GetOrLoad(clipName);
    EXPECT_GE(index, 0) << clipName << "\n" << LogText();
    anim::PoseChannel root;
    if (index >= 0) table.Clip(index)->Sample(0, 0.0f, root, true);
    core::Quaternion heading, turned;
    heading.FromEuler(0.0f, 0.0f, headingDeg);
    heading.Multiply(root.rotation, turned);
    return turned;
  }

  // Each state's clip has a track for every bone, track n for bone n.
  void ExpectEveryClipDrivesEveryBone(const anim::FreeWalkLayer& layer, int boneCount) {
    for (const anim::FreeWalkState& state : layer.states) {
      ASSERT_FALSE(state.clips.empty());
      ASSERT_GE(state.clips[0].clip, 0) << "state " << state.id;
      const anim::EzaAnimation& clip = *table.Clip(state.clips[0].clip);
      ASSERT_EQ(clip.TrackCount(), boneCount) << "state " << state.id;
      for (int i = 0; i < clip.TrackCount(); ++i) {
        EXPECT_EQ(clip.Track(i).id, static_cast<uint32_t>(i)) << "state " << state.id << ": track n drives bone n";
      }
    }
  }
  // The object's occluder boxes in order, box n for body part n on that part's bone.
  static void ExpectBoxesOnPartBones(const platform::XmlNode* object, const std::vector<int>& partBones) {
    const platform::XmlNode* occluder = object ? object->FirstChildElement("occluder") : nullptr;
    ASSERT_NE(occluder, nullptr);
    size_t index = 0;
    for (const platform::XmlNode* box = occluder->FirstChildElement("box"); box; box = box->NextSiblingElement("box")) {
      ASSERT_LT(index, partBones.size());
      EXPECT_EQ(std::stoi(box->Attribute("occluder_id")), static_cast<int>(index)) << "a box's place is its part";
      EXPECT_EQ(std::stoi(box->Attribute("bone_id")), partBones[index]) << "part " << index;
      ++index;
    }
    EXPECT_EQ(index, partBones.size());
  }

  platform::XmlDocument level;
};

vec3_t Turned(const core::Quaternion& q, const vec3_t& v) {
  scene::Bone bone{};
  bone.rotation = q;
  bone.scale = {1, 1, 1};
  bone.Update(1, core::Matrix4x4());
  vec3_t out;
  bone.world.RotateVector(out, v);
  return out;
}

void ExpectNear(const vec3_t& got, const vec3_t& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// Where the walker is steered (SetTargetForward), the front ray looks, the plus side ray
// points to his left, up is up, and his run carries him forward; in every clip.
TEST_F(PoliceKitTest, TheKindsAxesFollowTheWalkersHeading) {
  const struct {
    float x, y;
  } directions[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {0.6f, -0.8f}, {-0.28f, 0.96f}};
  for (const auto& d : directions) {
    anim::FreeWalkAnimation walk;
    walk.SetTargetForward({d.x, d.y, 0.0f});
    const float heading = walk.GetHeading();
    for (const char* clip : {"anims\\police_stand.eza", "anims\\police_run.eza", "anims\\police_strike1.eza",
                             "anims\\swat_stand.eza", "anims\\swat_run.eza", "anims\\swat_burst.eza",
                             "anims\\swat_dodge_hold.eza"}) {
      const std::string what = std::string(clip) + " toward " + std::to_string(d.x) + "," + std::to_string(d.y);
      const core::Quaternion q = RootRotation(clip, heading);
      ExpectNear(Turned(q, kUpAxis), {0, 0, 1}, what + ": up");
      ExpectNear(Turned(q, kForwardAxis), {d.x, d.y, 0}, what + ": forward");
      ExpectNear(Turned(q, kSideAxis), {-d.y, d.x, 0}, what + ": the plus side is his left");
    }
    // The runs' root motion, turned by the heading as the walker turns it: ahead only.
    for (const char* clip : {"anims\\police_run.eza", "anims\\swat_run.eza"}) {
      const int run = table.GetOrLoad(clip);
      ASSERT_GE(run, 0) << clip;
      vec3_t moved;
      table.Clip(run)->RootDisplacement(0, 0.3f, 0.1f, moved);
      core::Quaternion turn;
      turn.FromEuler(0.0f, 0.0f, heading);
      const vec3_t ahead = Turned(turn, moved);
      EXPECT_NEAR(ahead.x * d.x + ahead.y * d.y, 60.0f, 0.1f) << clip << ": 300 a second for 0.2 s";
      EXPECT_NEAR(ahead.x * -d.y + ahead.y * d.x, 0.0f, 0.1f) << clip << ": no sideways drift";
    }
  }
  EXPECT_EQ(LogText(), "");
}

// Eye height is half bone 0's box along its x: standing, the eye is at 180, inside the
// head's box, above the neck.
TEST_F(PoliceKitTest, TheEyeSitsInTheHead) {
  content::Figure police;
  ASSERT_TRUE(content::ReadFigure(kFigures, "police", police));
  ASSERT_EQ(police.bones.size(), 53u);
  const content::FigureBone& root = police.bones[0];
  const float eyeHeight = root.HalfSize().x;
  const float eye = root.Centre().x + eyeHeight;  // the box's centre, then eyeHeight straight up
  EXPECT_FLOAT_EQ(eye, 180.0f);
  const content::FigureBone& head = police.bones[4];
  const float headLow = police.RestPosition(4).x + head.low.x;
  EXPECT_GT(eye, headLow);
  EXPECT_LT(eye, police.RestPosition(4).x + head.high.x);
  EXPECT_GT(headLow, police.RestPosition(3).x) << "the head above the neck";
  EXPECT_NEAR(police.RestPosition(48).x + police.bones[48].low.x, 0.0f, 1e-4f) << "the soles on bone 0's ground";
  // The bones the police kinds name hang where their names say.
  EXPECT_EQ(police.bones[4].parent, 3);
  EXPECT_EQ(police.bones[29].parent, 28) << "the grip on the right hand";
  for (const int wrist : {6, 26}) {
    const vec3_t w = police.RestPosition(wrist);
    const vec3_t forearm = police.RestPosition(wrist + 1);
    EXPECT_NEAR(w.x, forearm.x + police.bones[static_cast<size_t>(wrist + 1)].low.x, 1e-4f)
        << "wrist " << wrist << " where its forearm ends";
    EXPECT_NEAR(w.z, forearm.z, 1e-4f);
  }
  EXPECT_GT(police.RestPosition(6).z, 0.0f) << "left is +z";
  EXPECT_LT(police.RestPosition(26).z, 0.0f);
}

// The policeman of the level: 53 bones, a walker with states 0 to 14 whose clips load
// and drive every bone, occluder boxes numbered as the body parts on the parts' bones.
TEST_F(PoliceKitTest, ThePolicemanLoadsWithTheEnginesReaders) {
  ASSERT_TRUE(LoadPoliceman()) << LogText();
  EXPECT_EQ(object->bones.size(), 53u);
  anim::FreeWalkAnimation& walk = static_cast<anim::FreeWalkAnimation&>(*object->GetAniLink());
  ASSERT_EQ(walk.LayerCount(), 1);
  const anim::FreeWalkLayer& layer = walk.Layer(0);
  ASSERT_EQ(layer.states.size(), 15u);
  ExpectEveryClipDrivesEveryBone(layer, 53);
  EXPECT_EQ(layer.states[13].events.size(), 1u);
  EXPECT_EQ(layer.states[14].events.size(), 1u);
  EXPECT_EQ(walk.GetHeading(), -90.0f) << "facing -x, toward the hero's start";

  ExpectBoxesOnPartBones(LevelObject("police1"), {4, 2, 1, 0, 7, 8, 27, 28, 46, 47, 48, 50, 51, 52});
}

// What the police kinds ask for by name is in the level or the game folder: the pool
// objects they clone, the part meshes by mesh name in "police_parts", the voices through
// the level's "sounds" path; and every mesh and clip the level names is there.
TEST_F(PoliceKitTest, EverythingThePoliceKindsNameIsThere) {
  ASSERT_NE(LevelObject("police1"), nullptr);
  std::set<std::string> pool, parts, paths;
  std::function<void(const platform::XmlNode*, bool, const char*)> walk = [&](const platform::XmlNode* node,
                                                                               bool isPool, const char* owner) {
    for (; node; node = node->NextSibling()) {
      if (!node->IsElement()) continue;
      const char* name = node->Attribute("name");
      if (node->Name() == "object" && isPool) pool.insert(name);
      if (node->Name() == "PATH") paths.insert(node->Attribute("path"));
      if (node->Name() == "lod3") {
        const std::string mesh = node->Attribute("meatname");
        EXPECT_TRUE(fs::exists(kData / ("meshes/" + mesh.substr(mesh.find('\\') + 1)))) << mesh;
        if (owner && std::string(owner) == "police_parts") parts.insert(mesh);
      }
      if (node->Name() == "animation") {
        EXPECT_GE(table.GetOrLoad(name), 0) << name;
      }
      walk(node->FirstChild(), isPool || node->Name() == "pool_objects",
           node->Name() == "object" ? name : owner);
    }
  };
  walk(level.Root(), false, nullptr);
  for (const char* name : {"police_parts", "police_baton", "police_head1", "police_head2", "police_head4", "gib1",
                           "part_blood_fountain", "particles_blood", "item_probe"}) {
    EXPECT_EQ(pool.count(name), 1u) << name;
  }
  for (const char* variant : {"1", "2", "4"}) {
    for (const char* part : {"Police_head", "Police_left_hand", "Police_right_hand", "Police_neck"}) {
      EXPECT_EQ(parts.count(std::string("meshes\\") + part + variant + ".meat3"), 1u) << part << variant;
    }
  }
  EXPECT_EQ(parts.count("meshes\\Police_left_hand_cut.meat3"), 1u);
  EXPECT_EQ(parts.count("meshes\\Police_right_hand_cut.meat3"), 1u);
  EXPECT_EQ(paths.count("sounds"), 1u);
  for (const char* voice : {"01_Police_ache", "01_police_mochi__pidora", "01_Police_zahodi_sleva",
                            "01_Police_zajac_mutant", "bullet_hit_meat", "bullet_hit_meat2", "bullet_hit_meat3"}) {
    EXPECT_TRUE(fs::exists(kData / "sounds" / (std::string(voice) + ".ogg"))) << voice;
  }
  EXPECT_TRUE(fs::exists(kData / "scripts" / "probe_police.scv"));
}

// Both strikes post event 11 at their authored frames (6 and 9: 5.5 and 8.5 thirtieths of
// a second in), after the state's entry (1), and go back to standing at their clip's end.
TEST_F(PoliceKitTest, TheStrikesPostTheirHitEventAtTheAuthoredFrame) {
  ASSERT_TRUE(LoadPoliceman()) << LogText();
  anim::FreeWalkAnimation& walk = static_cast<anim::FreeWalkAnimation&>(*object->GetAniLink());
  const struct {
    int state;
    float hitSec, clipSec;
  } strikes[] = {{13, 5.5f / 30, 0.8f}, {14, 8.5f / 30, 1.2f}};
  Frame(10);
  for (const auto& strike : strikes) {
    SCOPED_TRACE(strike.state);
    ASSERT_EQ(walk.ForceTransition(0, strike.state, 0, 0), anim::kRequestAccepted);
    messages.clear();
    int enteredAt = -1, hitAt = -1, hitCount = 0;
    for (int ms = 0; ms < 2000; ms += 5) {
      if (enteredAt >= 0 && walk.GetActiveState(0) == 0) break;
      Frame(5);
      for (const scene::message& m : messages) {
        if (m.message_id != scene::EN_ANIMATION) continue;
        if (m.lparam == 1 && m.rparam == strike.state) enteredAt = ms;
        if (m.lparam == 11) {
          EXPECT_EQ(m.rparam, strike.state);
          hitAt = ms;
          ++hitCount;
        }
      }
      messages.clear();
    }
    ASSERT_GE(enteredAt, 0);
    EXPECT_EQ(hitCount, 1);
    EXPECT_NEAR((hitAt - enteredAt) / 1000.0f, strike.hitSec, 0.006f);
    EXPECT_EQ(walk.GetActiveState(0), 0) << "back to standing after the clip";
  }
  EXPECT_EQ(LogText(), "");
}

// The SWAT's figure in the police kinds' frame: the eye at 180 inside his head (bone 3),
// the rifle's grip (bone 28) on his right hand, the hands' bones as his hit table names
// them.
TEST_F(PoliceKitTest, TheSwatsEyeSitsInHisHeadAndHisGripInHisRightHand) {
  content::Figure swat;
  ASSERT_TRUE(content::ReadFigure(kFigures, "swat", swat));
  ASSERT_EQ(swat.bones.size(), 52u);
  const content::FigureBone& root = swat.bones[0];
  const float eye = root.Centre().x + root.HalfSize().x;
  EXPECT_FLOAT_EQ(eye, 180.0f);
  EXPECT_GT(eye, swat.RestPosition(3).x + swat.bones[3].low.x);
  EXPECT_LT(eye, swat.RestPosition(3).x + swat.bones[3].high.x);
  EXPECT_EQ(swat.bones[28].parent, 27) << "the grip on the right hand";
  EXPECT_EQ(swat.bones[27].parent, 26) << "the right hand on its forearm";
  EXPECT_EQ(swat.bones[7].parent, 6) << "the left hand on its forearm";
  EXPECT_GT(swat.RestPosition(7).z, 0.0f) << "left is +z";
  EXPECT_LT(swat.RestPosition(27).z, 0.0f);
  for (const int foot : {47, 51}) {
    EXPECT_NEAR(swat.RestPosition(foot).x + swat.bones[static_cast<size_t>(foot)].low.x, 0.0f, 1e-4f)
        << "the soles on bone 0's ground";
  }
}

// The SWAT of the gunmen level: 52 bones, a walker with states 0 to 52 whose clips load
// and drive every bone, occluder boxes numbered as his body parts on the parts' bones.
TEST_F(PoliceKitTest, TheSwatLoadsWithTheEnginesReaders) {
  if (!fs::exists(kData / "start_level_gunmen.xml")) GTEST_SKIP() << "the sample game is not built";
  ASSERT_TRUE(LoadPoliceman("swat1", "start_level_gunmen.xml")) << LogText();
  EXPECT_EQ(object->bones.size(), 52u);
  anim::FreeWalkAnimation& walk = static_cast<anim::FreeWalkAnimation&>(*object->GetAniLink());
  ASSERT_EQ(walk.LayerCount(), 1);
  const anim::FreeWalkLayer& layer = walk.Layer(0);
  ASSERT_EQ(layer.states.size(), 53u);
  ExpectEveryClipDrivesEveryBone(layer, 52);
  EXPECT_EQ(walk.GetHeading(), -90.0f);

  ExpectBoxesOnPartBones(LevelObject("swat1", "start_level_gunmen.xml"), {3, 1, 6, 7, 26, 27, 45, 46, 47, 49, 50, 51});
}

// A firing state requested from aiming, as the kinds request it (a cross-fade of 4
// frames, whose events are never posted), posts its shots (event 11) and aims again.
TEST_F(PoliceKitTest, AFiringStateRequestedFromAimingShootsAndAimsAgain) {
  if (!fs::exists(kData / "start_level_gunmen.xml")) GTEST_SKIP() << "the sample game is not built";
  const struct {
    const char* name;
    int aim, fire, shots;
    const char* why;
  } rows[] = {
      {"gunman1", 8, 16, 1, "the pistol policeman's shot"},
      {"swat1", 1, 36, 3, "the SWAT's burst in the first stance"},
      {"swat1", 29, 31, 3, "the SWAT's burst in the second stance"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    ASSERT_TRUE(LoadPoliceman(row.name, "start_level_gunmen.xml")) << LogText();
    anim::FreeWalkAnimation& walk = static_cast<anim::FreeWalkAnimation&>(*object->GetAniLink());
    Frame(10);
    ASSERT_EQ(walk.ForceTransition(0, row.aim, 0, 0), anim::kRequestAccepted);
    Frame(10);
    ASSERT_EQ(walk.GetActiveState(0), row.aim);
    ASSERT_EQ(walk.SetTargetState(0, row.fire), anim::kRequestAccepted);
    messages.clear();
    bool isEntered = false;
    int shots = 0;
    for (int ms = 0; ms < 3000; ms += 5) {
      if (isEntered && walk.GetActiveState(0) == row.aim) break;
      Frame(5);
      for (const scene::message& m : messages) {
        if (m.message_id != scene::EN_ANIMATION) continue;
        if (m.lparam == 1 && m.rparam == row.fire) isEntered = true;
        if (m.lparam == 11 && m.rparam == row.fire) ++shots;
      }
      messages.clear();
    }
    EXPECT_TRUE(isEntered);
    EXPECT_EQ(shots, row.shots);
    EXPECT_EQ(walk.GetActiveState(0), row.aim) << "aiming again after the clip";
  }
  EXPECT_EQ(LogText(), "");
}

}  // namespace
