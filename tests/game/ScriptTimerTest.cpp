// Script timers: when they fire over (interval, repeat count) and the frame step, the
// ids they carry, and timers made through GAME_OBJECT.CreateTimer on a running scene.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "GameFixture.h"
#include "game/ScriptTimer.h"

namespace {

using game::ScriptTimer;

// Both members hold frame times and not due times: a timer due at 1100 on a 16 ms step is recorded
// at 1112.
struct Firing {
  std::vector<uint32_t> times;  // of the EM_TIME messages
  uint32_t removedAt = 0;       // the frame the timer went in; 0 while it lives
};

// A timer made at nowMs on an object updated every stepMs from nowMs + stepMs until
// endMs, as the tree update does.
Firing RunTimer(uint32_t nowMs, int32_t intervalMs, int32_t repeatCount, uint32_t stepMs, uint32_t endMs) {
  Firing firing;
  uint32_t timeMs = nowMs;
  int32_t id = 0;
  // The hook takes the place of the scene's posting, so no scene is needed. It reads timeMs and id
  // by reference, and id gets its value before the first update can fire the timer.
  game::SetTimerPost([&](scene::message& m) {
    EXPECT_EQ(m.message_id, scene::EM_TIME);
    EXPECT_EQ(m.rparam, id);
    EXPECT_EQ(m.lparam, 0);
    firing.times.push_back(timeMs);
  });
  auto object = std::make_unique<scene::GAME_OBJECT>();
  // Once attached, the timer belongs to the object, which drops it when it has run out. Its id is
  // therefore read now and the pointer is not used after attaching.
  auto* timer = new ScriptTimer(nowMs, intervalMs, repeatCount);
  id = timer->Id();
  object->AttachAnimation(timer);
  // The counter has 64 bits because the last row ends near 2^32. There the step from 4294967200
  // gives 4294967300, which ends the loop; in 32 bits it would wrap to 4 and run on.
  for (uint64_t t = uint64_t{nowMs} + stepMs; t <= endMs; t += stepMs) {
    timeMs = static_cast<uint32_t>(t);
    scene::LINK::UpdateTree(object.get(), timeMs);
    if (!object->GetAniLink() && firing.removedAt == 0) firing.removedAt = timeMs;
  }
  // The hook refers to locals of this function, so it must be taken out before they go.
  game::SetTimerPost(nullptr);
  return firing;
}

TEST(ScriptTimerTest, FiresByIntervalRepeatCountAndFrameStep) {
  struct Row {
    uint32_t nowMs;
    int32_t intervalMs, repeatCount;
    uint32_t stepMs, endMs;
    std::vector<uint32_t> times;
    uint32_t removedAt;
    const char* reason;
  };
  // The first firing needs a frame at or after the due time, the later ones a frame more than one
  // interval after the last. With interval 20 and step 10 the timer fires at 1020, not at 1040,
  // which is exactly 20 later, but at 1050. Removal follows the same rule, so the timer that fired
  // at 1100 goes at 1250 and not at 1200.
  const Row rows[] = {
      {1000, 100, 1, 16, 1300, {1112}, 1224, "the first frame at or after 1100; gone more than 100 ms later"},
      {1000, 100, 1, 50, 1300, {1100}, 1250, "a frame exactly at the due time fires"},
      {1000, 20, -1, 10, 1100, {1020, 1050, 1080}, 0, "each period starts at the frame it fired in"},
      {1000, 20, -1, 50, 1200, {1050, 1100, 1150, 1200}, 0, "slower frames: once a frame"},
      {1000, 20, 3, 50, 1300, {1050, 1100, 1150}, 1200, "three messages, gone at the next due time"},
      {1000, 0, 2, 16, 1100, {1016, 1032}, 1048, "interval 0: once a frame"},
      {1000, 100, 0, 16, 1300, {}, 1112, "count 0: nothing, gone at its due time"},
      {1000, -2, 1, 16, 1100, {1016}, 1032, "due before its creation: the first update"},
      {0, -5, 1, 16, 100, {16}, 32, "a negative interval at game time 0 fires at once"},
      {0, -1000, 3, 16, 100, {16, 32, 48}, 64, "a negative period fires once a frame"},
      {0, INT32_MIN, 1, 16, 100, {16}, 32, "the most negative interval"},
      {0, INT32_MAX, 1, 1000, 5000, {}, 0, "the longest interval"},
      {4294967000u, 100, 1, 100, 4294967295u, {4294967100u}, 0, "due near the end of the clock"},
  };
  for (const Row& row : rows) {
    const Firing firing = RunTimer(row.nowMs, row.intervalMs, row.repeatCount, row.stepMs, row.endMs);
    EXPECT_EQ(firing.times, row.times) << row.reason;
    EXPECT_EQ(firing.removedAt, row.removedAt) << row.reason;
  }
}

TEST(ScriptTimerTest, IdsAreNeverZeroOrMinusOneAndUniqueAmongLiveTimers) {
  std::vector<std::unique_ptr<ScriptTimer>> timers;
  // All the timers are kept alive together, because ids need to differ only among live ones.
  for (int i = 0; i < 1000; ++i) timers.push_back(std::make_unique<ScriptTimer>(0, 10, 1));
  std::set<int32_t> ids;
  for (const auto& timer : timers) {
    EXPECT_NE(timer->Id(), 0);
    EXPECT_NE(timer->Id(), -1);
    ids.insert(timer->Id());
  }
  EXPECT_EQ(ids.size(), timers.size());
  EXPECT_EQ(ScriptTimer::FromLink(timers[5].get()), timers[5].get());
  scene::ANILINK other;
  EXPECT_EQ(ScriptTimer::FromLink(&other), nullptr) << "another kind of link is no timer";
  const scene::ANILINK* gone = timers[5].get();
  timers[5].reset();
  // The timer is already destroyed, so FromLink has to answer from the address alone, without
  // reading the object behind it.
  EXPECT_EQ(ScriptTimer::FromLink(gone), nullptr);
}

TEST(ScriptTimerTest, ClonesToNothingAndWritesNothing) {
  ScriptTimer timer(0, 10, -1);
  EXPECT_EQ(timer.SaveXML(), "");
  std::unique_ptr<scene::ANILINK> copy(timer.Clone());
  // Clone has to return a link and not null, even though there is no timer in it.
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ScriptTimer::FromLink(copy.get()), nullptr) << "a bare link, no running timer";
  EXPECT_EQ(timer.GetType(), 0);
}

class SceneTimerTest : public test::GameTest {};

// Both timers post EM_TIME to the same object, so the script can tell them apart only by the id
// that CreateTimer returned.
TEST_F(SceneTimerTest, TwoTimersOnOneObjectPostTheirOwnIdsAndDumpStateListsThem) {
  WriteGameFile("two.scv",
                "#include korvel\n#include journal\n"
                "export ON_CREATE;\nexport ON_TIME;\n"
                "int fast; int slow;\n"
                "void ON_CREATE() { fast = CreateTimer(self, 20, 2); slow = CreateTimer(self, 50, 1); }\n"
                "void ON_TIME(int id) { if (id == fast) Note(\"fast\"); if (id == slow) Note(\"slow\"); }\n");
  LoadLevelText(Scripted("t", "two.scv"));
  Frame(16);  // EM_CREATE at 16: due 36 and 66
  std::string line;
  game::AppendObjectState(line, *Find("t"));
  // The ids are not known beforehand, so the line is checked around them. After its id, each timer
  // lists due time, interval and repeat count, and a comma parts the two.
  EXPECT_TRUE(line.starts_with(" class=0 superclass=0 controller=ScriptController script=two timers=")) << line;
  EXPECT_NE(line.find(":36:20:2,"), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with(":66:50:1")) << line;
  // The frames run from 32 to 112. The fast timer fires at 48, is not yet past 68 at 64, and fires
  // again at 80; at 112 it goes without a message, its two being spent.
  for (int frame = 0; frame < 6; ++frame) Frame(16);
  EXPECT_EQ(TakeJournal(), "fast|fast|slow") << "fast at 48 and 80, slow at 80";
}

}  // namespace
