// FreeWalk at run time on an injected clock: requests and their results, the schedule
// of allowed frames, cross-fades, events and their messages, the blend of layers, the
// root's motion and heading, and the clock far from its start.
#include <chrono>
#include <cmath>

#include "FreeWalkFixture.h"

namespace {

using test::FreeWalkTest;

// Layer 0: walk (0) with events 7 at frame 0 and 120 at frame 15, stand (1), long (2, a
// 2 s clip with event 9 at frame 0) and lift (3). 0 -> 1 at frame 15 over 6 frames,
// 0 -> 2 at once over 3 frames, 0 -> 3 without allowed frames, 2 -> any in place.
const char kWalker[] =
    "<FreeWalkAnimation driven_layer=\"0\" driven_chanel=\"0\">"
    "<can_add_rotate state_id=\"0\" max_speed=\"100\"/>"
    "<layer activestate=\"0\"><chanel id=\"1\"/><chanel id=\"2\"/>"
    "<state id=\"0\"><animation name=\"walk.eza\"/><event frame=\"0\" event_id=\"7\"/>"
    "<event frame=\"15\" event_id=\"120\"/></state>"
    "<state id=\"1\"><animation name=\"stand.eza\"/></state>"
    "<state id=\"2\"><animation name=\"long.eza\"/><event frame=\"0\" event_id=\"9\"/></state>"
    "<state id=\"3\"><animation name=\"lift.eza\"/></state>"
    "<transaction from_id=\"0\" to_id=\"1\" duration=\"6\"><allowed_frames from=\"15\" to=\"0\"/></transaction>"
    "<transaction from_id=\"0\" to_id=\"2\" duration=\"3\"><allowed_frames from=\"-1\" to=\"0\"/></transaction>"
    "<transaction from_id=\"0\" to_id=\"3\" duration=\"3\"/>"
    "<transaction from_id=\"2\" to_id=\"-1\" inplace=\"0\" duration=\"3\"/>"
    "</layer></FreeWalkAnimation>";

TEST_F(FreeWalkTest, RequestsGiveEveryResult) {
  ASSERT_TRUE(ReadObject(kWalker)) << LogText();
  anim::FreeWalkAnimation& walk = Walk();
  Frame(10);  // starts the clock at 0
  struct Row {
    // Across the rows and the checks below: -1 for a layer that does not exist, 0 for a state that
    // is missing or can't be reached, 1 for accepted, 2 for already active, 3 for busy
    // cross-fading, 4 for a start frame outside the clip.
    int result;
    int actual;
    const char* why;
  };
  // The calls run while the list is built, in order from top to bottom, so each row sees what the
  // rows above it did. The refusals come first because they must leave the layer as it was; moving
  // the row that schedules state 1 would change the meaning of those after it.
  const Row rows[] = {
      {-1, walk.SetTargetState(1, 1), "no layer 1"},
      {-1, walk.ForceTransition(-1, 1, 0, 0), "no layer -1"},
      {2, walk.SetTargetState(0, 0), "already active"},
      {0, walk.SetTargetState(0, 9), "no state 9"},
      {0, walk.SetTargetState(0, -1), "no state -1"},
      {0, walk.SetTargetState(0, 3), "a transaction without allowed frames"},
      {4, walk.ForceTransition(0, 2, -1, 5), "start frame below 0"},
      {4, walk.ForceTransition(0, 2, 61, 5), "start frame past the 2 s clip"},
      {2, walk.ForceTransition(0, 0, 0, 5), "forcing the active state"},
      {0, walk.ForceTransition(0, 8, 0, 5), "forcing no state"},
      {1, walk.SetTargetState(0, 1), "scheduled at frame 15"},
      {1, walk.SetTargetState(0, 1), "already pending"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.actual, row.result) << row.why;
  EXPECT_EQ(walk.Layer(0).pendingState, 1);
  // Frames count 30 a second, so the 2 s clip ends at frame 60, the last start allowed. Forcing
  // also takes the place of the request for state 1 that is still waiting.
  EXPECT_EQ(walk.ForceTransition(0, 2, 60, 10), 1) << "the clip's last frame, cross-fading at once";
  // The forced fade lasts 10 frames, a third of a second; after 100 ms it is still running, after
  // 400 ms it is over.
  Frame(100);
  EXPECT_EQ(walk.SetTargetState(0, 1), 3) << "refused while cross-fading";
  EXPECT_EQ(walk.Layer(0).pendingState, 2);
  Frame(300);  // past the end
  EXPECT_EQ(walk.GetActiveState(0), 2);
  EXPECT_EQ(walk.GetActiveState(1), -1);
  EXPECT_EQ(walk.SetTargetState(0, 0), 1) << "an in-place transaction is accepted";
  EXPECT_TRUE(walk.Layer(0).isInPlace);
  EXPECT_EQ(walk.Layer(0).pendingState, -1) << "and schedules nothing";
}

TEST_F(FreeWalkTest, AllowedFramesScheduleTheTransition) {
  ASSERT_TRUE(ReadObject(kWalker)) << LogText();
  anim::FreeWalkAnimation& walk = Walk();
  anim::FreeWalkLayer& layer = walk.Layer(0);
  Frame(10);
  // The first frame only starts the clock, so the layer time is the sum of the later frames alone.
  Frame(500);  // layer time 0.5: frame 15 exactly
  ASSERT_EQ(walk.SetTargetState(0, 1), 1);
  // The walk lasts 1 s, so frame 15 comes round again at 0.5 + 1 = 1.5; six frames of fade add
  // 0.2.
  EXPECT_NEAR(layer.transitionStart, 1.5, 1e-9) << "the current frame is allowed only on its next pass";
  EXPECT_NEAR(layer.transitionEnd, 1.7, 1e-9);

  // A request while only scheduled replaces the target; -1 starts at the beginning of
  // the current frame.
  Frame(10);  // 0.51: frame 15.3
  ASSERT_EQ(walk.SetTargetState(0, 2), 1);
  EXPECT_EQ(layer.pendingState, 2);
  // Frame 15.3 began at 15 / 30 = 0.5, slightly in the past, so the fade is already 0.01 s old
  // when it is requested. Three frames later is 0.6.
  EXPECT_NEAR(layer.transitionStart, 0.5, 1e-9);
  EXPECT_NEAR(layer.transitionEnd, 0.6, 1e-9);
  // The offset turns layer time into the target's clip time; taken modulo the target's 2 s, the
  // start of the fade must fall on its beginning.
  EXPECT_NEAR(std::fmod(layer.pendingOffset + layer.transitionStart, 2.0), 0.0, 1e-9) << "target at frame 0";
  Frame(50);
  EXPECT_TRUE(layer.IsCrossFading(layer.time));
  // At 0.56, 0.04 s of the 0.1 s fade are left, so blend is 0.4: it falls as the fade goes on.
  EXPECT_NEAR(layer.blend, (0.6 - 0.56) / 0.1, 1e-5);
  messages.clear();
  // Layer time 0.61 is past the end at 0.6, so this frame completes the switch.
  Frame(50);
  EXPECT_EQ(walk.GetActiveState(0), 2);
  ASSERT_EQ(CountOf(1), 1) << "state entered";
  EXPECT_EQ(messages.back().rparam, 2);
}

TEST_F(FreeWalkTest, ARequestWithoutAllowedFramesLeavesTheLayerAlone) {
  ASSERT_TRUE(ReadObject(kWalker)) << LogText();
  anim::FreeWalkAnimation& walk = Walk();
  Frame(10);
  EXPECT_EQ(walk.SetTargetState(0, 3), 0);
  EXPECT_EQ(walk.Layer(0).pendingState, -1);
  // Three seconds are three loops of the walk, enough for any wrongly scheduled switch to come
  // due.
  for (int i = 0; i < 30; ++i) Frame(100);
  EXPECT_EQ(walk.GetActiveState(0), 0) << "no switch follows a refusal";
  EXPECT_EQ(CountOf(1), 0);

  ASSERT_EQ(walk.SetTargetState(0, 1), 1);
  // Unlike an accepted request, which replaces a waiting target, a refused one must not cancel it.
  EXPECT_EQ(walk.SetTargetState(0, 3), 0);
  EXPECT_EQ(walk.Layer(0).pendingState, 1) << "the earlier request stays";
}

TEST_F(FreeWalkTest, EventsFireOncePerLoopWithTheirMessages) {
  ASSERT_TRUE(ReadObject(kWalker)) << LogText();
  scene::GAME_OBJECT receiver;
  anim::FreeWalkAnimation& walk = Walk();
  // This call also names the object that gets the events with high ids; the height itself plays no
  // part in this test.
  walk.SetGroundHeight(0.0f, &receiver);
  Frame(10);
  EXPECT_TRUE(messages.empty());
  Frame(1005);  // 0 -> 1.005: events at 0.015 and 0.4833, the wrap at 1
  // In order of time: the event of frame 0, the one of frame 15, then the wrap, which is reported
  // with lparam 2.
  ASSERT_EQ(messages.size(), 3u);
  const scene::message& first = messages[0];
  EXPECT_EQ(first.targetname[0], '\0');
  EXPECT_EQ(first.p_target, object->Handle());
  EXPECT_EQ(first.message_id, scene::EN_ANIMATION);
  EXPECT_EQ(first.lparam, 7);
  EXPECT_EQ(first.rparam, 0);
  EXPECT_EQ(first.i[0], 0);
  EXPECT_EQ(first.i[1], 0) << "layer index";
  // The message field is a signed integer, so the link's handle is cast back before comparing.
  EXPECT_EQ(static_cast<uint32_t>(first.i[2]), walk.Handle());
  for (int i = 3; i < 14; ++i) EXPECT_EQ(first.i[i], 0) << i;
  EXPECT_EQ(messages[1].lparam, 120);
  EXPECT_EQ(messages[1].p_target, receiver.Handle()) << "ids of 100 and more go to the receiver";
  EXPECT_EQ(messages[2].lparam, 2);
  EXPECT_EQ(messages[2].p_target, object->Handle()) << "wraps go to the notify object";

  messages.clear();
  // From 1.005 to 3.005. The first event of the second loop, due at 1.015, has not fired yet, so
  // each event and the wrap come exactly twice.
  Frame(2000);  // two loops
  EXPECT_EQ(CountOf(7), 2);
  EXPECT_EQ(CountOf(120), 2);
  EXPECT_EQ(CountOf(2), 2);

  messages.clear();
  walk.SetNotifyObj(nullptr);
  walk.SetGroundHeight(0.0f, nullptr);
  // Again a whole loop, in which both events and the wrap fall due, but neither receiver is set
  // any more.
  Frame(1000);
  EXPECT_TRUE(messages.empty()) << "no receiver, no message";
}

TEST_F(FreeWalkTest, ACompletionFiresOnlyWhatPassedThisFrame) {
  ASSERT_TRUE(ReadObject(kWalker)) << LogText();
  anim::FreeWalkAnimation& walk = Walk();
  Frame(10);
  // Running for 20 s first lets an end 10 s back still lie after the layer's start.
  for (int i = 0; i < 20; ++i) Frame(1000);
  // A length of -300 frames puts the end 10 s before now, five loops of the 2 s clip. Firing all
  // that passed since then would send event 9 five times over.
  ASSERT_EQ(walk.ForceTransition(0, 2, 0, -300), 1) << "an end 10 s ago";
  messages.clear();
  Frame(100);
  EXPECT_EQ(walk.GetActiveState(0), 2);
  EXPECT_EQ(CountOf(9), 1) << "not the five loops since the end";
}

TEST_F(FreeWalkTest, LayersBlendByTheirWeights) {
  const std::string twoLayers =
      "<FreeWalkAnimation><layer><chanel id=\"1\"/><state><animation name=\"stand.eza\"/></state></layer>"
      "<layer><chanel id=\"1\"/><state><animation name=\"lift.eza\"/></state></layer></FreeWalkAnimation>";
  ASSERT_TRUE(ReadObject(twoLayers)) << LogText();
  anim::FreeWalkAnimation& walk = Walk();
  // Without a weight in the element the first layer gets 1 and a later one 0.
  EXPECT_EQ(walk.Layer(0).weight, 1.0f);
  EXPECT_EQ(walk.Layer(1).weight, 0.0f);
  walk.SetLayerWeight(1, 3.0f);
  walk.SetLayerWeight(7, 3.0f);  // ignored
  Frame(10);
  // Bone 1 is at 0 in the first clip and at 100 in the second: (1 * 0 + 3 * 100) / 4 = 75.
  EXPECT_NEAR(BoneAt(1).position.x, 75.0f, 1e-4f) << "a quarter of layer 0, three quarters of layer 1";

  // A negative weight must stop a layer just as zero does; otherwise the sum of weights would go
  // wrong.
  walk.SetLayerWeight(0, -1.0f);
  walk.SetLayerWeight(1, 0.0f);
  // A position neither clip contains, so finding it again shows that the bone was not written.
  object->bones[1].position = {5, 5, 5};
  Frame(10);
  EXPECT_EQ(BoneAt(1).position.x, 5.0f) << "no layer runs";
}

TEST_F(FreeWalkTest, AllWeightsZeroStillWriteTheRoot) {
  ASSERT_TRUE(ReadObject(kWalker)) << LogText();
  anim::FreeWalkAnimation& walk = Walk();
  walk.SetLayerWeight(0, 0.0f);
  object->bones[1].position = {5, 5, 5};
  Frame(10);
  Frame(500);
  EXPECT_EQ(BoneAt(1).position.x, 5.0f) << "channels stand";
  EXPECT_NEAR(BoneAt(0).rotation.w, 1.0f, 1e-6f) << "the root is written";
  // More than half a second has passed, but a layer without weight does not advance.
  EXPECT_EQ(walk.Layer(0).time, -1.0) << "the layer stands before its start";
}

TEST_F(FreeWalkTest, TheRootFollowsTheWalkAndDropsJumps) {
  WriteClip("jump.eza", WalkClip(200000.0f));
  ASSERT_TRUE(ReadObject(kWalker)) << LogText();
  Frame(10);
  // 25 frames of 40 ms are exactly one loop of the walk.
  for (int i = 0; i < 25; ++i) Frame(40);
  EXPECT_NEAR(BoneAt(0).position.x, 100.0f, 1e-2f) << "100 units a loop";

  std::string jumping = kWalker;
  // Both file names have 8 characters, and only the first state's clip is swapped.
  jumping.replace(jumping.find("walk.eza"), 8, "jump.eza");
  // Reading again builds a new object with its own link, so the root starts at the origin once
  // more and the next frame starts a new clock.
  ASSERT_TRUE(ReadObject(jumping)) << LogText();
  Frame(10);
  for (int i = 0; i < 25; ++i) Frame(40);
  EXPECT_EQ(BoneAt(0).position.x, 0.0f) << "2000 units and more a step are jumps";
}

TEST_F(FreeWalkTest, HeadingTurnsTheShorterWay) {
  std::string turning = kWalker;
  // The first closing bracket ends the opening tag of the animation element, so the attribute
  // lands there.
  turning.insert(turning.find('>'), " active_angle=\"170\"");
  ASSERT_TRUE(ReadObject(turning)) << LogText();
  anim::FreeWalkAnimation& walk = Walk();
  EXPECT_EQ(walk.GetHeading(), 170.0f);
  Frame(10);
  walk.SetTargetHeading(190.0f);  // -170
  EXPECT_EQ(walk.TargetHeading(), -170.0f);
  EXPECT_EQ(walk.GetHeading(), 170.0f) << "after the first update only the target moves";
  // From 170 to -170 is 20 degrees upward through 180 but 340 the other way. The walker's
  // max_speed of 100 allows 10 of them in 100 ms.
  Frame(100);  // 10 degrees at 100 a second
  EXPECT_NEAR(walk.GetHeading(), 180.0f, 1e-4f) << "through 180, not through 0";
  Frame(100);
  // The second step reaches the target; this third one checks that the heading stops there instead
  // of turning past it.
  Frame(100);
  EXPECT_NEAR(walk.GetHeading(), -170.0f, 1e-4f);
}

TEST_F(FreeWalkTest, TargetForwardGivesTheHeading) {
  ASSERT_TRUE(ReadObject(kWalker)) << LogText();
  anim::FreeWalkAnimation& walk = Walk();
  // The heading is measured from -y towards +x: (3, 3, 0) lies 135 degrees round. Height does not
  // count, and a direction with only height gives 0; the row before it leaves -90, so that 0
  // cannot be a leftover.
  const struct {
    core::vec3_t direction;
    float heading;
  } rows[] = {
      {{1, 0, 0}, 90.0f},  {{0, 1, 0}, 180.0f}, {{0, -1, 0}, 0.0f},
      {{-1, 0, 0}, -90.0f}, {{0, 0, 5}, 0.0f},   {{3, 3, 0}, 135.0f},
      {{1.0f, 1e-7f, 0}, 90.0f},  // normalised in float: x may round past 1
  };
  for (const auto& row : rows) {
    walk.SetTargetForward(row.direction);
    EXPECT_NEAR(walk.TargetHeading(), row.heading, 1e-3f) << row.direction.x << "," << row.direction.y;
    EXPECT_NEAR(walk.GetHeading(), row.heading, 1e-3f) << "never updated: the heading follows";
  }
  // From the first update on, the heading turns at its limited speed, so a new direction moves
  // only the target at once.
  Frame(10);
  walk.SetTargetForward({0, 1, 0});
  EXPECT_EQ(walk.TargetHeading(), 180.0f);
  EXPECT_NE(walk.GetHeading(), 180.0f);
}

TEST_F(FreeWalkTest, AMillionSecondsOnTheClockStillWalkAHundredALoop) {
  ASSERT_TRUE(ReadObject(kWalker)) << LogText();
  anim::FreeWalkAnimation& walk = Walk();
  Frame(10);
  // Sets the layer's clock directly and leaves the root's integration far behind. At this size
  // floats are 0.0625 s apart, more than one 40 ms frame, so time kept in float would lose the
  // steps.
  walk.Layer(0).time = 1.0e6;
  const auto start = std::chrono::steady_clock::now();
  Frame(40);  // catches up, a bounded number of steps
  // Taken after the catch-up, so whatever way that added does not count towards the loop measured
  // next.
  const float x0 = BoneAt(0).position.x;
  for (int i = 0; i < 25; ++i) Frame(40);
  const double elapsedMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_NEAR(BoneAt(0).position.x - x0, 100.0f, 1.0f);
  // Includes the frame that catches up; walking through a million seconds in small steps would
  // take far longer.
  EXPECT_LT(elapsedMs, 250.0);
  // The root's integration has drawn level with the layer, with no remainder left to carry along.
  EXPECT_NEAR(walk.IntegratedTime(), walk.Layer(0).time, 1e-9);
}

}  // namespace
