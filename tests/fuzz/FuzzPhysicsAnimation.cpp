// Arbitrary text as a physics_animation element on an object whose bone 0 comes from the
// input, over a floor box in a room: the object is stepped 60 times (frames of a fuzzed
// length, so the kinematic states follow their bone too), its state switched, hit,
// stopped, saved (the text must parse again and a clone must write the same), cloned
// onto a second object and destroyed before its clone, which steps on alone and goes
// last. Every handle must come back. The first 16 bytes steer the run, the rest is the
// element. Seeds in corpus/PhysicsAnimation.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzNodeServices.h"
#include "physics/PhysicsAnimation.h"
#include "physics/PhysicsWorld.h"
#include "physics/RigidBody.h"
#include "scene/FakeObjectGeometry.h"
#include "scene/Scene.h"

namespace {

constexpr size_t kControlSize = 16;
constexpr int kSteps = 60;

// The control bytes, read in turn; zeros once they run out.
struct Control {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // 0 .. 63: zero sizes, sizes under the sphere path's 10 and far above it.
  float Size() { return static_cast<float>(Byte() % 64); }
  uint32_t FrameMs() {
    static const uint32_t kValues[] = {0, 16, 33, 34, 70, 1000};
    return kValues[Byte() % (sizeof kValues / sizeof kValues[0])];
  }
  core::vec3_t Direction() {
    static const core::vec3_t kValues[] = {{1, 0, 0}, {0, 0, -1}, {0.3f, -0.2f, 1}, {0, 0, 0}, {-5, 7, -9}, {1e30f, 0, 1}};
    return kValues[Byte() % (sizeof kValues / sizeof kValues[0])];
  }
};

// A static box whose top is z = 0, 2000 wide each way, in room 0.
void AddFloor(scene::Scene& scene, test::FakeGeometry& geometry) {
  auto* floor = new scene::GAME_OBJECT;
  floor->SetName("floor");
  (void)floor->MakeBones(1);
  const core::vec3_t half(2000, 2000, 50);
  (void)floor->SetBonePosition(0, {0, 0, -50});
  (void)floor->SetBoneBBox(0, half.Len(), half);
  floor->UpdateBones(1);
  floor->superclass = 1;
  scene.Add(floor, 0);
  floor->room = 0;
  (void)scene.areas.GetRoom(0).AddEntry(floor);
  auto* node = new test::FakeOccluderNode;
  floor->Attach(node);
  floor->flags |= scene::kObjectHasOccluders;
  scene::OccluderBox box;
  box.halfSize = half;
  box.matrix.Identity();
  box.isEnabled = 1;
  geometry.boxes[node] = {box};
}

// An object in the dynamic list with bone 0 at position and a bone box of half size
// half and the given radius (none at all for boneCount 0).
scene::GAME_OBJECT* AddObject(scene::Scene& scene, int boneCount, core::vec3_t position, core::vec3_t half,
                              float radius) {
  auto* object = new scene::GAME_OBJECT;
  object->SetName("prop");
  (void)object->MakeBones(boneCount);
  if (boneCount > 0) {
    (void)object->SetBonePosition(0, position);
    (void)object->SetBoneBBox(0, radius, half);
    object->UpdateBones(1);
  }
  scene.Add(object, scene::kListDynamic);
  return object;
}

void CheckParses(const std::string& saved) {
  platform::XmlDocument again;
  if (!again.Parse(saved) || !again.Root()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Control control{data, size < kControlSize ? size : kControlSize};
  const std::string text(reinterpret_cast<const char*>(data) + control.size, size - control.size);
  platform::XmlDocument document;
  if (!document.Parse(text) || !document.Root()) return 0;

  FuzzNodeServices services;  // every node and body must give its handle back
  test::FakeGeometry geometry;
  scene::InstallObjectGeometry(&geometry);
  {
    uint32_t clockMs = 1000;
    scene::SceneHooks hooks;
    hooks.clockMs = [&clockMs] { return clockMs; };
    scene::Scene scene(hooks);
    scene.areas.CreateDefaultRoom();
    AddFloor(scene, geometry);
    physics::PhysicsWorld world(&scene);
    physics::PhysicsLinkContext links{.world = &world, .scene = &scene};
    physics::InstallPhysicsLinkContext(&links);

    const int boneCount = control.Byte() % 3;  // 0 (no bone to place by) .. 2
    const core::vec3_t half(control.Size(), control.Size(), control.Size());
    const float radius = control.Size();
    const float height = static_cast<float>(control.Byte());
    scene::GAME_OBJECT* object = AddObject(scene, boneCount, {0, 0, height}, half, radius);
    auto* link = new physics::PhysicsAnimation(object);
    object->AppendAniLink(link);
    link->LoadXML(*document.Root());
    const uint8_t newState = control.Byte() % 4;  // 3 keeps the state read
    if (newState < 3) link->SetState(newState);
    const uint32_t frameMs = control.FrameMs();
    const int hitPoint = control.Byte() % 20 - 2;  // -2 .. 17: outside on both sides
    const core::vec3_t direction = control.Direction();
    const float strength = static_cast<float>(control.Byte() % 100);
    const uint8_t switches = control.Byte();

    for (int step = 0; step < kSteps; ++step) {
      clockMs += frameMs;
      scene.Frame();  // the frame time of the kinematic states; posted messages go out
      (void)world.ProcessPhysics(step == 0);
      link->Update(static_cast<uint32_t>(step + 1));
      if (step == 20) link->Hit(direction, hitPoint, strength, (switches & 1) != 0);
      if (step == 30 && (switches & 2)) link->StopBody();
      if (step == 40 && (switches & 4)) link->SetState(switches >> 5);
    }
    const std::string saved = link->SaveXML();
    CheckParses(saved);

    // The clone goes onto an object of its own; the original, its master, goes first.
    std::unique_ptr<scene::ANILINK> copy(link->Clone());
    if (copy->SaveXML() != saved) __builtin_trap();
    scene::GAME_OBJECT* second = AddObject(scene, boneCount, {100, 0, height}, half, radius);
    second->AppendAniLink(copy.release());
    scene.DeleteObjectNow(object);
    for (int step = 0; step < kSteps / 4; ++step) {
      clockMs += frameMs;
      scene.Frame();
      (void)world.ProcessPhysics(false);
      second->GetAniLink()->Update(static_cast<uint32_t>(kSteps + step));
    }
    CheckParses(second->GetAniLink()->SaveXML());
    scene.DeleteObjectNow(second);
    physics::InstallPhysicsLinkContext(nullptr);
  }
  scene::InstallObjectGeometry(nullptr);
  return 0;
}
