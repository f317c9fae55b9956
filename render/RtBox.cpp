// The render-target box: reading and writing its element, its target, the mirror plane
// and the listed objects. What the box's target draws is BeginScene's (RenderTarget.cpp);
// when its picture is made and how it is projected, DrawLod's (MeshDraw.cpp).
#include "render/RtBox.h"

#include "core/Log.h"
#include "platform/Window.h"
#include "platform/Xml.h"
#include "render/GlTable.h"
#include "render/RenderDevice.h"
#include "render/RenderTarget.h"
#include "scene/Frustum.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace render {
namespace {

// "Ошибка при создании динамической текстуры"
constexpr const char* kNoSurface =
    "\xce\xf8\xe8\xe1\xea\xe0 \xef\xf0\xe8 \xf1\xee\xe7\xe4\xe0\xed\xe8\xe8 \xe4\xe8\xed\xe0\xec\xe8\xf7\xe5\xf1\xea\xee\xe9 "
    "\xf2\xe5\xea\xf1\xf2\xf3\xf0\xfb";

const scene::POSITION_NODE* OwnerOf(const scene::LINK& node) {
  const scene::LINK* parent = node.parent;
  if (!parent || parent->GetType() != scene::kLinkTypeGameNode) return nullptr;
  return static_cast<const scene::POSITION_NODE*>(parent);
}

scene::LINK* ConstructRtBox(scene::GAME_OBJECT& parent) { return new RtBox(&parent); }

// The node stays on its object whatever the element held: a box without a target still
// answers the meshes that name it (they draw without the picture).
bool ReadRtBox(scene::LINK& node, const platform::XmlNode& element, int /*listKind*/) {
  (void)static_cast<RtBox&>(node).LoadXML(element);
  return true;
}

}  // namespace

RtBox::RtBox(LINK* parentNode) : LINK(parentNode) {}

RtBox::~RtBox() = default;

std::string RtBox::SaveXML() const {
  std::string text = "<rt_box size=\"" + std::to_string(size);
  if (clip) text += "\" clip=\"" + std::to_string(int(clip));
  if (objectNames.empty()) return text + "\"/>\n\r";
  text += "\">\n\r<objects>\n\r";
  for (const std::string& name : objectNames) text += "<object name=\"" + platform::EscapeXml(name) + "\"/>\n\r";
  return text + "</objects>\n\r</rt_box>\n\r";
}

bool RtBox::LoadXML(const platform::XmlNode& element) {
  const scene::POSITION_NODE* owner = OwnerOf(*this);
  const char* ownerName = owner ? owner->name : "";
  size = kDefaultBoxSize;
  int clipValue = 0;
  (void)scene::ReadIntAttribute(element, "size", size);
  (void)scene::ReadIntAttribute(element, "clip", clipValue);
  clip = clipValue > 0 ? 1 : 0;
  renderTarget.reset();
  objectNames.clear();
  isResolved = false;

  bool isMade = true;
  if (size > 0) {
    RenderTarget* const previous = CurrentTarget();
    const std::string targetName = std::string(ownerName) + "_render_target";
    renderTarget = std::make_unique<RenderTarget>(targetName.c_str());
    renderTarget->box = this;
    renderTarget->pbuffer->width = size;
    renderTarget->pbuffer->height = size;
    if (!renderTarget->pbuffer->Create()) {
      renderTarget.reset();
      WriteLog(kNoSurface);
      isMade = false;
    } else {
      // The reflected view turns the winding round; the surface's own context keeps it.
      gl.FrontFace(GL_CW);
      ComputePlane();
    }
    if (previous) {
      previous->pbuffer->MakeCurrent();
    } else if (RenderDevice* device = Targets().device) {
      device->MakeWindowCurrent();
    } else {
      (void)platform::MakeGLContextCurrent(platform::WindowGLContext());
    }
  }
  if (!isMade) return false;

  const bool isCut = scene::ReadObjectNames(element, kMaxBoxObjects, objectNames);
  if (renderTarget && !objectNames.empty()) renderTarget->isSecondaryView = true;
  if (isCut) WriteLogParams("rt_box of %s: more than %d objects listed, the rest left out", ownerName, kMaxBoxObjects);
  return true;
}

// The face's corners P0 = T - X - Y, P1 = T + X - Y, P2 = T + X + Y of bone 0's frame.
// The mirror looks along the bone's z axis, (P1 - P0) x (P2 - P0) for an orthonormal
// bone; the eye must lie on that side for the mirror to be drawn.
void RtBox::ComputePlane() {
  const scene::POSITION_NODE* owner = OwnerOf(*this);
  if (!owner || owner->bones.empty()) return;
  const float* m = owner->bones[0].world.m;
  const core::vec3_t t(m[12], m[13], m[14]);
  const core::vec3_t x(m[0], m[1], m[2]);
  const core::vec3_t y(m[4], m[5], m[6]);
  const core::vec3_t p0(t.x - x.x - y.x, t.y - x.y - y.y, t.z - x.z - y.z);
  const core::vec3_t p1(t.x + x.x - y.x, t.y + x.y - y.y, t.z + x.z - y.z);
  const core::vec3_t p2(t.x + x.x + y.x, t.y + x.y + y.y, t.z + x.z + y.z);
  const scene::Plane face = scene::PlaneFromPoints(p0, p1, p2);
  plane[0] = face.a;
  plane[1] = face.b;
  plane[2] = face.c;
  plane[3] = face.d;
  reflection.Identity();
  reflection.Reflect(plane);
}

void RtBox::Update(uint32_t /*timeMs*/) {
  ComputePlane();
  if (isResolved || objectNames.empty()) return;
  isResolved = true;
  if (const scene::Scene* scene = Targets().scene) scene->FindObjectHandles(objectNames, objectHandles);
}

int RtBox::ListedObjects(scene::GAME_OBJECT** out, int capacity) const {
  const scene::NodeServices& services = scene::Services();
  int count = 0;
  for (size_t i = 0; i < objectNames.size() && count < capacity; ++i) {
    if (scene::GAME_OBJECT* object = services.GameObjectFromHandle(objectHandles[i])) out[count++] = object;
  }
  return count;
}

bool RtBox::IsListed(const scene::GAME_OBJECT& object) const {
  const uint32_t handle = object.Handle();
  if (handle == 0) return false;
  for (size_t i = 0; i < objectNames.size(); ++i) {
    if (objectHandles[i] == handle) return true;
  }
  return false;
}

void RegisterRtBoxKind(scene::NodeServices& services) {
  services.RegisterNodeKind("rt_box", scene::NodeKind{ConstructRtBox, ReadRtBox});
}

}  // namespace render
