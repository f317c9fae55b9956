// Visibility through rooms and portals: fixtures of a few rooms with objects where each
// portal rule shows, the narrowing of a frustum to a portal, and the plain object cull.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Projection.h"
#include "RandomLevel.h"
#include "core/TempFolder.h"
#include "scene/AreaManager.h"
#include "scene/BoundingVolumes.h"
#include "scene/GameObject.h"

namespace {

using core::vec3_t;
using scene::GAME_OBJECT;

// A view along x (sign +1 or -1) from eye: a square cone of 30 degrees.
scene::Frustum ViewAlongX(const vec3_t& eye, float sign) {
  core::Matrix4x4 m;
  // Columns: x = (0, 1, 0), y = (-sign, 0, 0) (the cone looks down -y), z = (0, 0, sign).
  const float columns[16] = {0, 1, 0, 0, -sign, 0, 0, 0, 0, 0, sign, 0, eye.x, eye.y, eye.z, 1};
  // The matrix is column by column, with the eye in elements 12 to 14. The sign in the z column
  // keeps the axes right-handed both ways: x cross y is (0, 0, sign).
  std::copy(columns, columns + 16, m.m);
  scene::Frustum frustum;
  frustum.FromCone(m, 30, 1000);
  return frustum;
}

// Rooms of 100 along x, from x = 0, with portals both ways between neighbours unless a
// test sets its own.
class VisibilityTest : public test::TempFolderTest {
 protected:
  // Each room is a cube of 100, and its portals face into the room that owns them. Without portals
  // the rooms are only bounds, and the test adds the faces it needs.
  void MakeRooms(int roomCount, bool hasPortals = true) {
    area.CreateRooms(roomCount);
    for (int i = 0; i < roomCount; ++i) {
      const float x0 = 100.0f * static_cast<float>(i);
      scene::Room& room = area.GetRoom(i);
      room.bounds = test::BoxPlanes(vec3_t(x0, 0, 0), vec3_t(x0 + 100, 100, 100));
      // Targets count from 1 while room indexes count from 0, so the room before index i is target
      // i and the one after it is target i + 2. Room index 1 has a portal at x = 100 to target 1
      // and one at x = 200 to target 3.
      if (hasPortals && i > 0) AddFacePortal(i, x0, i, 0, 100, {1, 0, 0});
      if (hasPortals && i + 1 < roomCount) AddFacePortal(i, x0 + 100, i + 2, 0, 100, {-1, 0, 0});
    }
  }
  // A portal of room on the face x, between y0 and y1, into target (1-based).
  void AddFacePortal(int roomIndex, float x, int target, float y0, float y1, vec3_t inward) {
    // The corners go round the edge of the face, so they form a rectangle and not a crossed shape.
    // The height runs over the whole 0 to 100.
    test::AddPortal(area.GetRoom(roomIndex), target, {x, y0, 0}, {x, y1, 0}, {x, y1, 100}, {x, y0, 100}, inward);
  }
  // A static object belongs to a room's entries, so tests add it before they call BuildIndexes.
  GAME_OBJECT* AddStatic(int roomIndex, vec3_t position, float half = 2) {
    objects.push_back(test::MakeBoxObject(position, vec3_t(), vec3_t(), vec3_t(half, half, half)));
    EXPECT_TRUE(area.GetRoom(roomIndex).AddEntry(objects.back().get()));
    return objects.back().get();
  }
  // A dynamic object is entered in no room; the test hands it to the collection in a separate
  // list.
  GAME_OBJECT* MakeDynamic(vec3_t position) {
    objects.push_back(test::MakeBoxObject(position, vec3_t(), vec3_t(), vec3_t(2, 2, 2)));
    return objects.back().get();
  }
  // The capacity must not exceed the 64 places of the local array. The dynamics go in as the
  // caller's own storage, so the places the collection sets to null show up in the test's vector.
  std::vector<GAME_OBJECT*> Collect(const scene::Frustum& frustum, int roomIndex, int capacity = 64,
                                    std::vector<GAME_OBJECT*>* dynamics = nullptr) {
    GAME_OBJECT* out[64] = {};
    const int count =
        area.CollectVisible(frustum, out, capacity, roomIndex, dynamics ? static_cast<int>(dynamics->size()) : 0,
                            dynamics ? dynamics->data() : nullptr);
    std::vector<GAME_OBJECT*> result(out, out + count);
    for (GAME_OBJECT* object : result) {
      // The collection leaves isCollected set on what it returned. The flag is checked and then
      // cleared here, so that a test can collect the same objects again.
      EXPECT_EQ(object->isCollected, 1);
      object->isCollected = 0;
    }
    return result;
  }

  scene::AreaManager area;
  std::vector<std::unique_ptr<GAME_OBJECT>> objects;
};

TEST_F(VisibilityTest, NoRoomsSeeNothing) {
  // The array is left unset, since with no rooms nothing may be written or read.
  GAME_OBJECT* out[4];
  EXPECT_EQ(area.CollectVisible(ViewAlongX(vec3_t(0, 0, 0), 1), out, 4, 0, 0, nullptr), 0);
}

TEST_F(VisibilityTest, ThreeRoomsInARowAreSeenThroughBothPortals) {
  MakeRooms(3);
  GAME_OBJECT* a = AddStatic(0, {50, 50, 50});
  GAME_OBJECT* b = AddStatic(1, {150, 50, 50});
  GAME_OBJECT* c = AddStatic(2, {250, 50, 50});
  // At x = 150 the view is 140 long and reaches about 37.5 to each side of y = 50. This box lies
  // 43 to 47 away from the axis, so it is left out although its room is visited.
  AddStatic(1, {150, 5, 50});  // beside the view
  area.BuildIndexes(-1);
  EXPECT_EQ(Collect(ViewAlongX({10, 50, 50}, 1), 0), (std::vector<GAME_OBJECT*>{a, b, c}));
}

TEST_F(VisibilityTest, PortalsAreFollowedOnlyFromTheirFrontAndInsideTheView) {
  MakeRooms(3);
  GAME_OBJECT* a = AddStatic(0, {50, 50, 50});
  // This object and the two behind it stand straight ahead of an eye at x = 100. An empty result
  // there can only mean that the portal was not followed.
  GAME_OBJECT* nearPortal = AddStatic(1, {120, 50, 50});
  GAME_OBJECT* b = AddStatic(1, {150, 50, 50});
  GAME_OBJECT* c = AddStatic(2, {250, 50, 50});
  area.BuildIndexes(-1);
  struct Row {
    vec3_t eye;
    float sign;
    // The walk starts in the room it is given and does not look up the eye: the second row starts
    // in room 0 while the eye stands at x = 160, inside room 1.
    int roomIndex;
    std::vector<GAME_OBJECT*> expected;
    const char* reason;
  };
  const Row rows[] = {
      {{90, 50, 50}, -1, 0, {a}, "looking away: the portal is outside the view"},
      {{160, 50, 50}, -1, 0, {a}, "the eye behind room 0's portal: not followed, though the portal is in view"},
      {{100, 50, 50}, 1, 0, {}, "the eye in the portal's plane: not followed"},
      {{99.5f, 50, 50}, 1, 0, {nearPortal, b, c}, "just in front of it: followed"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Collect(ViewAlongX(row.eye, row.sign), row.roomIndex), row.expected) << row.reason;
}

TEST_F(VisibilityTest, AnObjectReachedThroughTwoPortalsIsCollectedOnce) {
  // The default portals are left out because the shared face is split here into two portals that
  // meet at y = 50.
  MakeRooms(2, false);
  AddFacePortal(0, 100, 2, 0, 50, {-1, 0, 0});
  AddFacePortal(0, 100, 2, 50, 100, {-1, 0, 0});
  // The box spans y from 45 to 55, so it shows through the lower and the upper portal. The second
  // visit must not add it again.
  GAME_OBJECT* across = AddStatic(1, {150, 50, 50}, 5);
  area.BuildIndexes(-1);
  EXPECT_EQ(Collect(ViewAlongX({10, 50, 50}, 1), 0), (std::vector<GAME_OBJECT*>{across}));
}

// Taken objects are set to null in the list, so a later room cannot take them again.
TEST_F(VisibilityTest, DynamicObjectsAreTakenOnceByTheFirstRoomTheirSphereReaches) {
  MakeRooms(3);
  area.BuildIndexes(-1);
  GAME_OBJECT* inFirst = MakeDynamic({50, 50, 50});
  GAME_OBJECT* onBoundary = MakeDynamic({100, 50, 50});
  GAME_OBJECT* inLast = MakeDynamic({250, 50, 50});
  GAME_OBJECT* behindEye = MakeDynamic({5, 50, 50});
  GAME_OBJECT* outsideRooms = MakeDynamic({150, 50, 500});
  // The order of the list matters for the result. Room 0 goes through it and takes onBoundary
  // before inFirst; inLast comes earlier in the list but waits until the walk reaches room 2. The
  // leading null must be skipped.
  std::vector<GAME_OBJECT*> dynamics = {nullptr, inLast, onBoundary, behindEye, inFirst, outsideRooms};
  const std::vector<GAME_OBJECT*> seen = Collect(ViewAlongX({10, 50, 50}, 1), 0, 64, &dynamics);
  EXPECT_EQ(seen, (std::vector<GAME_OBJECT*>{onBoundary, inFirst, inLast}));
  // An object that is not taken stays in the list: behindEye lies in room 0 but out of view, and
  // outsideRooms lies in none of the rooms.
  EXPECT_EQ(dynamics, (std::vector<GAME_OBJECT*>{nullptr, nullptr, nullptr, behindEye, nullptr, outsideRooms}));
}

// Portals here lead round in circles, and only the walk's own bookkeeping can end it. A room
// already on the current path must not be entered again.
TEST_F(VisibilityTest, CyclicPortalDataEnds) {
  MakeRooms(2, false);
  AddFacePortal(0, 100, 2, 0, 100, {-1, 0, 0});
  // Room 1 looks back into room 0 through a face that also faces the eye, room 0 into
  // itself, and five portals lead nowhere.
  AddFacePortal(1, 150, 1, 0, 100, {-1, 0, 0});
  AddFacePortal(0, 90, 1, 0, 100, {-1, 0, 0});
  AddFacePortal(0, 80, 0, 0, 100, {-1, 0, 0});
  AddFacePortal(0, 70, 3, 0, 100, {-1, 0, 0});
  // Turning a target into an index subtracts one, so the range must be tested before the
  // subtraction.
  AddFacePortal(0, 75, INT_MIN, 0, 100, {-1, 0, 0});  // minus one would overflow
  AddFacePortal(0, 85, INT_MAX, 0, 100, {-1, 0, 0});
  AddFacePortal(0, 65, -1, 0, 100, {-1, 0, 0});
  GAME_OBJECT* a = AddStatic(0, {50, 50, 50});
  // This object stands behind the portal that leads back to room 0, so room 1's own objects are
  // still collected in full.
  GAME_OBJECT* b = AddStatic(1, {180, 50, 50});
  area.BuildIndexes(-1);
  EXPECT_EQ(Collect(ViewAlongX({10, 50, 50}, 1), 0), (std::vector<GAME_OBJECT*>{a, b}));
  // The path marks have to be off again when the walk is over, as a mark left behind would stay in
  // the room for the next collection.
  EXPECT_FALSE(area.GetRoom(0).isOnWalkPath);
  EXPECT_FALSE(area.GetRoom(1).isOnWalkPath);
}

TEST_F(VisibilityTest, CollectionStopsAtTheCapacityAndSaysSoOnce) {
  MakeRooms(3);
  GAME_OBJECT* first = AddStatic(0, {50, 50, 50});
  GAME_OBJECT* second = AddStatic(0, {60, 50, 50});
  AddStatic(1, {150, 50, 50});
  AddStatic(2, {250, 50, 50});
  area.BuildIndexes(-1);
  const scene::Frustum view = ViewAlongX({10, 50, 50}, 1);
  const std::vector<GAME_OBJECT*> seen = Collect(view, 0, 2);
  ASSERT_EQ(seen.size(), 2u);
  // Only the set of two is compared, by the smaller and the larger pointer, because the order
  // inside a room is that of its index and not of adding.
  EXPECT_EQ(std::min(seen[0], seen[1]), std::min(first, second));
  EXPECT_EQ(std::max(seen[0], seen[1]), std::max(first, second));
  // Four objects are visible, so a capacity of exactly four is filled without anything being
  // dropped.
  EXPECT_EQ(Collect(view, 0, 4).size(), 4u) << "room enough: no line";
  EXPECT_EQ(Collect(view, 0, 3).size(), 3u);
  // The call with capacity 3 dropped an object too, yet the log holds only the line of the first
  // overflow.
  EXPECT_EQ(LogText(), "More than 2 visible objects; the rest are not drawn.\n");
}

// PortalFrustum is compared with a plain clip of the portal rectangle: the narrowed side planes
// must enclose the clipped polygon and touch it.
TEST(PortalFrustum, NarrowsToTheVisibleCornersOfThePortal) {
  // A fixed seed gives the same 400 trials on each run, so a trial number in a failure can be
  // found again.
  core::SeedRandom(5);
  int narrowedCount[2] = {0, 0};  // cones, views
  for (int trial = 0; trial < 400; ++trial) {
    core::Matrix4x4 m;
    m.Rotate(test::RandomFloat(-180, 180), 0, 0, 1);
    m.Rotate(test::RandomFloat(-180, 180), 1, 0, 0);
    const vec3_t eye = test::RandomVector(-50, 50);
    m.m[12] = eye.x;
    m.m[13] = eye.y;
    m.m[14] = eye.z;
    // Odd trials: a view as the renderer makes it, looking down -z of m; even ones a cone
    // down -y of m, also wider than 90 degrees.
    const bool isView = trial % 2 == 1;
    scene::Frustum frustum;
    if (isView) {
      core::Matrix4x4 view;
      // The view matrix is the inverse of the eye's placement. FromMatrix then has to recover
      // planes and apex from the product, while FromCone gets the placement directly.
      m.InverseRigid(view);
      core::Matrix4x4 viewProjection;
      test::Perspective(test::RandomFloat(30, 100), test::RandomFloat(0.5f, 2), 1, 200).Multiply(view, viewProjection);
      frustum.FromMatrix(viewProjection);
    } else {
      frustum.FromCone(m, test::RandomFloat(30, 120), 200);
    }
    // A rectangle ahead of the eye.
    const vec3_t axis = isView ? vec3_t(-m.m[8], -m.m[9], -m.m[10]) : vec3_t(-m.m[4], -m.m[5], -m.m[6]);
    const float along = test::RandomFloat(5, 150);
    // The offset of up to 60 on each axis moves some rectangles partly or wholly out of the view,
    // so both results occur.
    const vec3_t offset = test::RandomVector(-60, 60);
    const vec3_t centre(eye.x + axis.x * along + offset.x, eye.y + axis.y * along + offset.y,
                        eye.z + axis.z * along + offset.z);
    vec3_t u = test::RandomVector(-1, 1);
    vec3_t v;
    // Two cross products with the axis make u and v perpendicular to it and to each other. The
    // corners therefore go round in the same direction in each trial, whatever the random start
    // was.
    u.Cross(v, axis);
    v.normalize();
    v.Cross(u, axis);
    u.normalize();
    u.ScaleAssign(test::RandomFloat(2, 80));
    v.ScaleAssign(test::RandomFloat(2, 80));
    const vec3_t quad[4] = {{centre.x - u.x - v.x, centre.y - u.y - v.y, centre.z - u.z - v.z},
                            {centre.x + u.x - v.x, centre.y + u.y - v.y, centre.z + u.z - v.z},
                            {centre.x + u.x + v.x, centre.y + u.y + v.y, centre.z + u.z + v.z},
                            {centre.x - u.x + v.x, centre.y - u.y + v.y, centre.z - u.z + v.z}};

    // Clipping a convex polygon by a plane adds at most one corner, so four corners and five
    // planes need at most 9 of the 16 places.
    vec3_t buffers[2][16];
    std::copy(quad, quad + 4, buffers[0]);
    int count = 4;
    int source = 0;
    for (int k = 0; k < 5 && count > 0; ++k) {
      count = scene::ClipPolygonByPlane(frustum.planes[k].Normal(), frustum.planes[k].d, buffers[1 - source], 16,
                                        buffers[source], count);
      // The buffers change roles after each plane, so buffers[source] holds the newest polygon,
      // also after the loop.
      source = 1 - source;
    }
    scene::Frustum narrowed{};
    // The odd value shows below whether a refused portal left the output alone.
    narrowed.apex = vec3_t(12345, 0, 0);
    const bool isNarrowed = scene::PortalFrustum(frustum, narrowed, quad);
    // The portal is refused exactly when the clip leaves no corner.
    ASSERT_EQ(isNarrowed, count > 0) << "trial " << trial;
    if (!isNarrowed) {
      EXPECT_EQ(narrowed.apex.x, 12345.0f) << "not written";
      continue;
    }
    ++narrowedCount[isView ? 1 : 0];
    // Planes 4 and 5 do not depend on the portal and are carried over; only the four side planes
    // are made anew.
    for (int k = 4; k < 6; ++k) {
      EXPECT_EQ(narrowed.planes[k].a, frustum.planes[k].a);
      EXPECT_EQ(narrowed.planes[k].d, frustum.planes[k].d);
    }
    EXPECT_EQ(narrowed.apex.x, frustum.apex.x);
    EXPECT_EQ(narrowed.apex.z, frustum.apex.z);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(scene::PlaneValue(narrowed.planes[k], eye), 0.0f, 1e-3f) << "side plane through the apex";
      // Two bounds make the side plane tight. No clipped point may lie outside it, and the nearest
      // one must lie on it; a plane that is too wide passes the first check and fails the second.
      float nearest = 1e9f;
      for (int i = 0; i < count; ++i) {
        const float value = scene::PlaneValue(narrowed.planes[k], buffers[source][i]);
        EXPECT_GT(value, -2e-3f) << "trial " << trial << ": clipped point " << i << " outside side plane " << k;
        nearest = std::min(nearest, value);
      }
      EXPECT_LT(nearest, 2e-3f) << "trial " << trial << ": side plane " << k << " touches a clipped point";
    }
  }
  // Half of the 400 trials are cones and half are views. The minimum keeps the test from passing
  // with nearly all portals refused.
  EXPECT_GT(narrowedCount[0], 60);
  EXPECT_GT(narrowedCount[1], 60);
}

TEST(CullObjectList, StopsAtTheCapacityAndSkipsNulls) {
  std::vector<std::unique_ptr<GAME_OBJECT>> objects;
  // The eye stands at x = 10, so the object at -30 is behind it and the other three are ahead.
  for (float x : {20.0f, 30.0f, -30.0f, 40.0f}) {
    objects.push_back(test::MakeBoxObject({x, 50, 50}, {}, {}, {1, 1, 1}));
  }
  GAME_OBJECT* list[5] = {nullptr, objects[0].get(), objects[1].get(), objects[2].get(), objects[3].get()};
  GAME_OBJECT* out[4] = {};
  const scene::Frustum view = ViewAlongX({10, 50, 50}, 1);
  EXPECT_EQ(scene::CullObjectList(view, out, list, 5, 2), 2);
  EXPECT_EQ(out[0], objects[0].get());
  EXPECT_EQ(out[1], objects[1].get());
  // The same objects are returned a second time, as this cull keeps no record of what it has
  // already given out.
  EXPECT_EQ(scene::CullObjectList(view, out, list, 5, 4), 3) << "the one behind the eye is left out";
  EXPECT_EQ(out[2], objects[3].get());
  EXPECT_EQ(objects[0]->isCollected, 0) << "no flags set";
}

}  // namespace
