// Arbitrary bytes as a spline file, and arbitrary text as a "splineanimation" or
// "uv_animation" element run on an object with a mesh node over fake materials. The
// first two bytes give the spline's length (little-endian, cut to what there is); the
// spline bytes are parsed directly, walked with parameters of every kind, and written as
// "fuzz.spl", which an element may name; the rest is the element. The links are
// updated with clocks and game times of every size, saved, cloned and destroyed; every
// spline and material reference they took must be given back. Seeds in corpus/SplineLinks.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "anim/Animation.h"
#include "anim/FakeMeshMaterials.h"
#include "anim/Spline.h"
#include "anim/SplineAnimation.h"
#include "anim/UVAnimation.h"
#include "core/HandleTable.h"
#include "core/ResourceList.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace {

char folder[] = "/tmp/korvel-fuzz-splines-XXXXXX";
const char* const kFiles[] = {"fuzz.spl", "water01.tga", "water02.tga"};

void RemoveFolder() {
  for (const char* name : kFiles) std::remove((std::string(folder) + "/" + name).c_str());
  rmdir(folder);
}

void WriteFile(const char* name, const uint8_t* data, size_t size) {
  FILE* file = std::fopen((std::string(folder) + "/" + name).c_str(), "wb");
  if (!file || std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

void MakeFolder() {
  static const bool isMade = [] {
    if (!mkdtemp(folder)) std::abort();
    const uint8_t byte = 'x';
    WriteFile("water01.tga", &byte, 1);
    WriteFile("water02.tga", &byte, 1);
    core::GetResourceList().SetGameFolder(folder);
    (void)core::AddPath(folder);
    std::atexit(RemoveFolder);
    return true;
  }();
  (void)isMade;
}

class MeshNode : public scene::LINK {
 public:
  int GetType() const override { return scene::kLinkTypeMesh; }
};

void WalkSpline(const anim::Spline& spline) {
  const float kParameters[] = {0.0f, 0.5f, -0.25f, 3.999f, 1e9f, -1e9f, NAN, INFINITY, 999.5f};
  for (const float u : kParameters) {
    (void)spline.EvaluatePoint(u);
    for (const float speed : {1.0f, -250.0f, 1e30f, NAN}) {
      float moved = u;
      core::vec3_t position, ahead, up;
      if (spline.Advance(moved, position, ahead, up, speed) && !(moved >= 0.0f && moved < float(spline.SegmentCount()))) {
        __builtin_trap();  // a moved parameter is always inside the path
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MakeFolder();
  if (size < 2) return 0;
  const size_t splineSize = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
  const uint8_t* splineBytes = data + 2;
  {
    anim::Spline spline;
    if (spline.Parse({splineBytes, splineSize}, "fuzz")) WalkSpline(spline);
    WalkSpline(spline);  // a refused file leaves the placeholder
  }
  WriteFile("fuzz.spl", splineBytes, splineSize);
  const std::string text(reinterpret_cast<const char*>(splineBytes + splineSize), size - 2 - splineSize);
  platform::XmlDocument document;
  if (!document.Parse(text) || !document.Root()) return 0;

  HandleTable handles;
  scene::NodeServices services(&handles);
  scene::InstallNodeServices(&services);
  anim::SplineTable splines;
  test::FakeMeshMaterials materials;
  const int water = materials.Add("water00", "water00", 1);
  materials.subMeshes = {water, materials.Add("x", "x", 1), materials.Add("", "", 1)};
  uint32_t clockMs = 100, timeMs = 0;
  anim::AnimationContext context{.splines = &splines, .frameClockMs = [&] { return clockMs; }};
  context.materials = &materials;
  anim::InstallAnimationContext(&context);
  {
    auto object = std::make_unique<scene::GAME_OBJECT>();
    (void)object->MakeBones(1 + data[0] % 3);
    object->Attach(new MeshNode);
    const std::string& kind = document.Root()->Name();
    scene::ANILINK* link = nullptr;
    if (kind == "splineanimation") {
      auto* spline = new anim::SplineAnimation(object.get());
      spline->LoadXML(*document.Root());
      link = spline;
    } else if (kind == "uv_animation") {
      auto* uv = new anim::UVAnimation(object.get());
      uv->LoadXML(*document.Root());
      link = uv;
    }
    if (link) {
      object->AppendAniLink(link);
      std::unique_ptr<scene::ANILINK> copy(link->Clone());
      copy->owner = object.get();
      const uint32_t kSteps[] = {0, 1, 16, 333, 1000, 0x7FFFFFFF, 0xFFFFFFF0, 5};
      for (int step = 0; step < 16; ++step) {
        const uint32_t delta = kSteps[(step + data[1]) % 8];
        clockMs += delta;
        timeMs += delta;
        scene::LINK::UpdateTree(object.get(), timeMs);
        copy->Update(timeMs);
        for (const scene::Bone& bone : object->bones) {
          if (!std::isfinite(bone.position.x) || !std::isfinite(bone.position.y) || !std::isfinite(bone.position.z)) {
            __builtin_trap();
          }
        }
      }
      (void)link->SaveXML();
      (void)copy->SaveXML();
    }
  }
  anim::InstallAnimationContext(nullptr);
  for (int i = 0; i < splines.Count(); ++i) {
    if (splines.GetSlot(i)->referenceCount != 0) __builtin_trap();
  }
  for (const auto& [id, material] : materials.materials) {
    if (material.references != (id == water || material.name == "x" || material.name.empty() ? 1 : 0)) {
      __builtin_trap();
    }
  }
  scene::InstallNodeServices(nullptr);
  return 0;
}
