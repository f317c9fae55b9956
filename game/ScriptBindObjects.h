// The script API's bindings on objects: vectors, game objects, animation links, scene
// nodes of each kind, materials and the save stream. Each is the body behind one row
// of the binding table (ScriptApiTable.cpp, its only includer); the thunk made from its
// signature has already resolved and checked every object it takes
// (game/ScriptObjects.h), so a null object here is one the script passed as 0, and the
// binding answers 0 for it.
#pragma once

#include <cmath>
#include <cstring>

#include "DadU/Src/Error.h"
#include "DadU/Src/Native.h"
#include "DadU/Src/ScriptSpace.h"
#include "anim/FreeWalk.h"
#include "game/MonsterScript.h"
#include "game/ScriptController.h"
#include "game/ScriptObjects.h"
#include "game/ScriptVariables.h"
#include "objects/FaceTrack.h"
#include "objects/Flare.h"
#include "objects/InterfacePlane.h"
#include "objects/LightSource.h"
#include "objects/ParticleEmitter.h"
#include "objects/TextWindow.h"
#include "physics/RagdollAnimation.h"
#include "render/LightNodes.h"
#include "render/Material.h"
#include "render/InterfaceLod.h"
#include "render/ZLod3.h"
#include "scene/SerialStream.h"

namespace game::bind {

using Vec = scRef<vec3_t>;
using Object = ScriptGameObject;
using Link = ScriptLink;
using AniLink = ScriptAniLink<scene::ANILINK, kAnyType>;
using FreeAni = ScriptAniLink<anim::FreeWalkAnimation, anim::FreeWalkAnimation::kAnimationClass>;
using RagdollAni = ScriptAniLink<physics::RAGDOLL_ANI, 4>;
using FacePlayer = ScriptEngineObject<objects::FACE_ANI, kHandleKindFacePlayer>;
using Emitter = ScriptNode<objects::PART_EMITTER, objects::kLinkTypeParticleEmitter>;
using Light = ScriptNode<objects::LightSource, render::kLinkTypeLight>;
using FlareNode = ScriptNode<objects::Flare, render::kLinkTypeFlare>;
using TextWindow = ScriptNode<objects::TEXT_WINDOW, objects::kLinkTypeTextWindow>;
using Stream = ScriptEngineObject<scene::SerialStream, kHandleKindSerialStream>;
using Monster = ScriptEngineObject<ScriptMonster, kHandleKindMonster>;

// vec3_t -------------------------------------------------------------------------------

inline void Vec3Assign(Vec self, float x, float y, float z) { self.Store(vec3_t(x, y, z)); }
// Works on one loaded copy of the vector, so script space is read once; (3, 4, 0) gives sqrt(9 +
// 16 + 0) = 5.
inline float Vec3Len(Vec self) {
  const vec3_t v = self.Load();
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
// Scales the vector in place to length 1: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
inline void Vec3Normalize(Vec self) {
  const vec3_t v = self.Load();
  // The length is taken from the same copy that is divided below, so the three quotients share one
  // divisor.
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Without this return the divisions would be 0 / 0 and the script would get NaN components.
  if (length == 0.0f) return;  // a zero vector stays zero
  self.Store(vec3_t(v.x / length, v.y / length, v.z / length));
}
inline void Vec3Fmul(Vec self, float f) {
  // Loaded and stored whole: the script's vector changes only once all three products are known. A
  // factor of 0 is allowed here and gives a zero vector.
  const vec3_t v = self.Load();
  self.Store(vec3_t(v.x * f, v.y * f, v.z * f));
}

// GAME_OBJECT --------------------------------------------------------------------------

inline bool SetBonePosition(Object self, int32_t bone, vec3_t position) {
  // False stands both for a null object and for a node that refuses the bone, so the script cannot
  // tell the two apart. The && keeps a null node from being called; the other bone setters follow
  // the same pattern.
  return self.node && self.node->SetBonePosition(bone, position);
}
inline bool SetBoneRotation(Object self, int32_t bone, vec3_t eulerDeg) {
  return self.node && self.node->SetBoneRotation(bone, eulerDeg);
}
inline bool SetBoneScale(Object self, int32_t bone, vec3_t scale) {
  return self.node && self.node->SetBoneScale(bone, scale);
}
inline bool SetBoneCenter(Object self, int32_t bone, vec3_t centre) {
  return self.node && self.node->SetBoneCenter(bone, centre);
}
inline bool GetBonePosition(Object self, int32_t bone, Vec position) {
  // The node writes to a host copy, not to script space. The copy starts with the script's own
  // values, so a component the node leaves alone goes back unchanged.
  vec3_t value = position.Load();
  // Both ways of failing leave before the Store, so on false the script's vector still holds what
  // it held before the call.
  if (!self.node || !self.node->GetBonePosition(bone, value)) return false;
  position.Store(value);
  return true;
}
inline bool GetBoneRotation(Object self, int32_t bone, Vec rotation) {
  vec3_t value = rotation.Load();
  // Same rule as GetBonePosition: nothing is stored unless the node reports success.
  if (!self.node || !self.node->GetBoneRotation(bone, value)) return false;
  rotation.Store(value);
  return true;
}
inline void MoveBoneLocal(Object self, int32_t bone, vec3_t delta) {
  if (self.node) self.node->MoveBoneLocal(bone, delta);
}
inline bool GetBoneBBox(Object self, int32_t bone, scRef<double> radius, Vec box) {
  // Both results are loaded up front because the node takes them by reference, as host variables
  // of its own parameter types.
  double radiusValue = radius.Load();
  vec3_t boxValue = box.Load();
  // One test covers both outputs: the script sees a new radius and a new box together, or neither
  // of them.
  if (!self.node || !self.node->GetBoneBBox(bone, radiusValue, boxValue)) return false;
  radius.Store(radiusValue);
  box.Store(boxValue);
  return true;
}
inline bool SetBoneBBox(Object self, int32_t bone, double radius, vec3_t box) {
  return self.node && self.node->SetBoneBBox(bone, radius, box);
}
inline void ObjectAttach(Object self, Link node) {
  // Both ends must be present. Passing 0 as the node does not detach anything, the call is simply
  // skipped; ObjectDetach is the way to undo an attachment.
  if (self.node && node.node) self.node->Attach(node.node);
}
inline void ObjectDetach(Object self) {
  if (self.node) self.node->Detach();
}
inline void Selectable(Object self, bool isSelectable) {
  if (self.node) self.node->Selectable(isSelectable);
}
inline int32_t CreateTimer(Object self, int32_t intervalMs, int32_t repeatCount) {
  // The answer is 0 when there is no object; interval and repeat count go to the node as the
  // script gave them.
  return self.node ? self.node->CreateTimer(intervalMs, repeatCount) : 0;
}
inline void AttachAnimation(Object self, AniLink link) {
  if (self.node && link.link) self.node->AttachAnimation(link.link);
}
inline void Align(Object self, Object other) {
  // Either object being 0 makes this a no-op, and the script gets no sign of it.
  if (self.node && other.node) self.node->Align(other.node);
}
// The monster controller's handle, for a controller of kind 1 only.
inline uint32_t GetAI(Object self) {
  // Null as long as no monster operations are installed; the test below then answers 0 instead of
  // calling through it.
  const MonsterScriptOps* ops = MonsterScript();
  const scene::ObjectController* controller = self.node ? self.node->GetAI() : nullptr;
  // The kind of the controller is not tested in this function, so that answer rests on handleOf.
  return ops && controller ? ops->handleOf(controller) : 0;
}
inline uint32_t GetObjectName(Object self) {
  // The script gets the word CopyToResultText returns for the copied name, not the host pointer of
  // the name itself.
  return self.node ? CopyToResultText(ResultText::ObjectName, self.node->GetObjectName()) : 0;
}
inline void GetBoneVector(Object self, int32_t bone, int32_t param, Vec result) {
  // There is no return value to report a null object: the script's result vector just stays as it
  // was.
  if (!self.node) return;
  vec3_t value = result.Load();
  self.node->GetBoneVector(bone, param, value);
  // Stored without a success test, unlike GetBonePosition. Since value began as the script's own
  // vector, a node call that writes nothing makes this store put the same numbers back.
  result.Store(value);
}

// FREE_ANI, RAGDOLL_ANI, FACE_ANI ------------------------------------------------------

inline int32_t SetTargetState(FreeAni self, int32_t layer, int32_t state) {
  // Layer and state are passed on unchecked, so their ranges are for the animation to judge.
  return self.link ? self.link->SetTargetState(layer, state) : 0;
}
inline void SetNotifyObj(FreeAni self, Object object) {
  // Only the animation is tested here. An object passed as 0 goes through as a null node, so
  // SetNotifyObj has to accept null. Its result is dropped because the binding returns nothing.
  if (self.link) (void)self.link->SetNotifyObj(object.node);
}
inline void SetTargetForward(FreeAni self, vec3_t direction) {
  if (self.link) self.link->SetTargetForward(direction);
}
inline void SetPhysicsState(RagdollAni self, int32_t state) {
  if (self.link) self.link->SetPhysicsState(state);
}
inline int32_t FaceSetTrack(FacePlayer self, scText name) {
  // The name is a second thing that can be null, and it is tested before SetTrack sees it; 0 is
  // the answer in both cases.
  return self.object && name.text ? self.object->SetTrack(name.text) : 0;
}
inline void FacePlay(FacePlayer self, float timer) {
  if (self.object) self.object->Play(timer);
}
inline void FaceStop(FacePlayer self) {
  if (self.object) self.object->Stop();
}

// LINK and ANILINK ---------------------------------------------------------------------

inline void LinkAttach(Link self, Link node) {
  if (self.node && node.node) self.node->Attach(node.node);
}
inline void LinkDetach(Link self) {
  if (self.node) self.node->Detach();
}
// The child travels as a script word. A script can hand that word back as a node argument, where
// it is resolved and checked again.
inline uint32_t LinkGetChild(Link self) { return self.node ? WordOfNode(self.node->GetChild()) : 0; }
// An animation link is not a scene node, so it has its own conversion; mixing up WordOfNode and
// WordOfAniLink would give the script a word of the wrong sort.
inline uint32_t LinkGetAniLink(Link self) { return self.node ? WordOfAniLink(self.node->GetAniLink()) : 0; }
inline void LinkDelete(Link self) {
  if (self.node) self.node->Delete();
}
inline int32_t LinkGetObjectClass(Link self) { return self.node ? self.node->GetObjectClass() : 0; }
inline void LinkSetVisible(Link self, int32_t isVisible) {
  if (self.node) self.node->SetVisible(isVisible);
}
inline void AniLinkAttach(AniLink self, AniLink link) {
  // As with LinkAttach, a 0 on either side skips the call and leaves existing attachments alone.
  if (self.link && link.link) self.link->Attach(link.link);
}
inline void AniLinkDetach(AniLink self) {
  if (self.link) self.link->Detach();
}
inline void AniLinkDelete(AniLink self) {
  if (self.link) self.link->Delete();
}
inline int32_t AniLinkGetAnimationClass(AniLink self) { return self.link ? self.link->GetAnimationClass() : 0; }
inline uint32_t AniLinkGetChild(AniLink self) { return self.link ? WordOfAniLink(self.link->GetChild()) : 0; }

// AI ----------------------------------------------------------------------------------
// A monster handle comes only from GetAI, so the operations are installed whenever a
// script holds one.

inline void AiSetMonsterPos(Monster self, vec3_t position) {
  if (self.object) MonsterScript()->setPosition(self.object, position);
}
inline void AiSetMonsterRot(Monster self, float angle) {
  if (self.object) MonsterScript()->setSightAngle(self.object, angle);
}
inline void AiSetMonsterWalkRadius(Monster self, float radius) {
  if (self.object) MonsterScript()->setWalkRadius(self.object, radius);
}
inline void AiSwitchMonsterAI(Monster self, int32_t isOn) {
  if (self.object) MonsterScript()->switchAI(self.object, isOn);
}
inline void AiSetMonsterState(Monster self, int32_t state) {
  if (self.object) MonsterScript()->setState(self.object, state);
}
// A null monster answers 0, which a script cannot tell from a monster whose state is 0.
inline int32_t AiGetMonsterState(Monster self) { return self.object ? MonsterScript()->getState(self.object) : 0; }

// PART_EMITTER, LIGHT_SOURCE, FLARE ----------------------------------------------------

inline void EmitterReset(Emitter self) {
  if (self.node) self.node->Reset();
}
inline void EmitterSetNeedPart(Emitter self, int32_t needPart) {
  if (self.node) self.node->SetNeedPart(needPart);
}
inline void LightSetPosition(Light self, vec3_t position) {
  if (self.node) self.node->SetPosition(position);
}
inline void LightSetDirection(Light self, vec3_t direction) {
  if (self.node) self.node->SetDirection(direction);
}
inline void LightSetColor(Light self, float r, float g, float b, float a) {
  if (self.node) self.node->SetColor(r, g, b, a);
}
inline void LightSetRadius(Light self, float radius) {
  if (self.node) self.node->SetRadius(radius);
}
inline void LightSetSpreadAngle(Light self, float angle) {
  if (self.node) self.node->SetSpreadAngle(angle);
}
inline void LightGetPosition(Light self, Vec out) {
  // A null light leaves the script's vector untouched instead of zeroing it.
  if (!self.node) return;
  vec3_t value;
  self.node->GetPosition(value);
  out.Store(value);
}
inline void LightGetDirection(Light self, Vec out) {
  if (!self.node) return;
  vec3_t value;
  self.node->GetDirection(value);
  out.Store(value);
}
inline void LightGetColor(Light self, scRef<float> r, scRef<float> g, scRef<float> b) {
  if (!self.node) return;
  // The light fills host floats, which are then stored one by one through the script references.
  // Starting at zero means a channel GetColor does not write reaches the script as 0.
  // LightSetColor takes a fourth component, but this getter has no place for it.
  float red = 0.0f, green = 0.0f, blue = 0.0f;
  self.node->GetColor(red, green, blue);
  r.Store(red);
  g.Store(green);
  b.Store(blue);
}
// A null light gives 0.0, the same as a light whose radius is 0; LightGetSpreadAngle does
// likewise.
inline double LightGetRadius(Light self) { return self.node ? self.node->GetRadius() : 0.0; }
inline double LightGetSpreadAngle(Light self) { return self.node ? self.node->GetSpreadAngle() : 0.0; }
inline void FlareSetEnabled(FlareNode self, bool isOn) {
  if (self.node) self.node->SetEnabled(isOn);
}
inline bool FlareGetEnabled(FlareNode self) { return self.node && self.node->GetEnabled(); }

// MATERIAL and LOD ---------------------------------------------------------------------

// A material travels as a handle of its id: the manager keeps its records for good, but
// a whole clear resets them, so the record is looked up again at every use.
uint32_t MaterialHandle(int id);
// Reverse of MaterialHandle, used by the material argument reader at the end of this header. Use
// the pointer within the binding call and do not keep it.
render::MATERIAL* MaterialOfHandle(uint32_t handle);

// A type of its own, so that a binding's signature selects the Arg reader written for materials
// below.
struct ScriptMaterial {
  render::MATERIAL* material;
};

inline void MaterialGetUVShift(ScriptMaterial self, Vec out) {
  if (!self.material) return;
  vec3_t value;
  self.material->GetUVShift(value);
  out.Store(value);
}
inline void MaterialSetUVShift(ScriptMaterial self, vec3_t shift) {
  if (self.material) self.material->SetUVShift(shift);
}

// Holds the mesh as ZLod3, the type to which the reader below casts both kinds of mesh node.
struct ScriptMesh {
  render::ZLod3* mesh;
};

inline int32_t LodGetMaterialsCount(ScriptMesh self) { return self.mesh ? self.mesh->GetMaterialsCount() : 0; }
// Answers 0 both for a null mesh and for a submesh without a material; otherwise the handle is
// built from the record's slot index, never from its address.
inline uint32_t LodGetMaterial(ScriptMesh self, int32_t subMesh) {
  if (!self.mesh) return 0;
  const render::MATERIAL* material = self.mesh->GetMaterial(subMesh);
  return material ? MaterialHandle(material->ownSlotIndex) : 0;
}
inline int32_t LodGetMatID(ScriptMesh self, int32_t subMesh) { return self.mesh ? self.mesh->GetMatID(subMesh) : 0; }
inline void LodSetMatID(ScriptMesh self, int32_t subMesh, int32_t id) {
  if (self.mesh) self.mesh->SetMatID(subMesh, id);
}
inline int32_t LodCreateMaterial(ScriptMesh self, scText name) {
  // Needs both a mesh and a name; with either missing nothing is created and the answer is 0.
  return self.mesh && name.text ? self.mesh->CreateMaterial(name.text) : 0;
}
inline void LodFreeMaterial(ScriptMesh self, int32_t id) {
  if (self.mesh) self.mesh->FreeMaterial(id);
}

// SERIAL_STREAM ------------------------------------------------------------------------

// TransferData(char* p_data, int datasize): the script chooses both, so a range that
// leaves the script space is refused before anything moves; a negative or overflowing
// size is the stream's to refuse.
inline void TransferData(Stream self, uint32_t data, int32_t size) {
  if (!self.object) return;
  // The size > 0 test must come first: cast to unsigned, -1 would become 4294967295. For 16 bytes
  // at 100 the range checked is 100 to 115.
  if (size > 0 && !scSpace_IsValid(data, static_cast<uint32_t>(size))) {
    scRefuse_Call("TransferData: %d bytes at %u lie outside the script space", size, data);
    // Leaves before the stream is touched, so a refused call transfers no part of the range.
    return;
  }
  // A positive size has passed the range check, so scSpace_Host is asked only for a valid address,
  // and the stream works directly on script memory without a copy. For zero or less the stream
  // gets a null pointer with the size unchanged.
  self.object->TransferData(size > 0 ? reinterpret_cast<char*>(scSpace_Host(data)) : nullptr, size);
}

// IFPlane and TEXT_WINDOW --------------------------------------------------------------

using Plane = ScriptNode<objects::IFPlane, objects::kLinkTypeInterfacePlane>;

inline void PlaneSetEnable(Plane self, bool isEnabled) {
  if (self.node) self.node->SetEnable(isEnabled);
}
inline void TextSetActive(TextWindow self, bool value) {
  if (self.node) self.node->SetActive(value);
}
inline void TextSetTransparency(TextWindow self, float value) {
  if (self.node) self.node->SetTransparency(value);
}
inline void TextSetEnable(TextWindow self, bool value) {
  if (self.node) self.node->SetEnable(value);
}
inline void TextSetText(TextWindow self, scText text) {
  // A null text is swapped for a literal, so SetText is called in any case and never with a null
  // pointer. FaceSetTrack and LodCreateMaterial skip the call instead.
  if (self.node) self.node->SetText(text.text ? text.text : "");
}
inline void TextSetColor(TextWindow self, vec3_t colour) {
  if (self.node) self.node->SetColor(colour);
}
inline double TextGetCharSize(TextWindow self) { return self.node ? self.node->GetCharSize() : 0.0; }
inline double TextGetTransparency(TextWindow self) { return self.node ? self.node->GetTransparency() : 0.0; }

}  // namespace game::bind

namespace scnative {

template <>
struct Arg<game::bind::ScriptMaterial> {
  // A material takes one 32-bit word in the argument block, the width of the handle MaterialHandle
  // makes.
  static constexpr int32_t kSize = 4;
  static bool Read(const uint8_t* at, game::bind::ScriptMaterial* value) {
    // The resolver passed here turns the word into a record on each call, so the binding body
    // works on a pointer looked up for that call.
    return game::ReadObjectWord(at, &value->material, game::bind::MaterialOfHandle, "material");
  }
};

// LOD is any mesh node: the world's and the interface's.
template <>
struct Arg<game::bind::ScriptMesh> {
  // Written by hand because ScriptNode accepts a single link type, while a mesh argument may be
  // either of two.
  static constexpr int32_t kSize = 4;
  static bool Read(const uint8_t* at, game::bind::ScriptMesh* value) {
    return game::ReadObjectWord(at, &value->mesh, [](uint32_t word) -> render::ZLod3* {
      scene::LINK* const node = game::NodeOfWord(word);
      // The node is tested before its type is read, since the word may resolve to nothing.
      const bool isMesh = node && (node->GetType() == scene::kLinkTypeMesh ||
                                   node->GetType() == render::kLinkTypeInterfaceMesh);
      // static_cast checks nothing at run time, so the type test above is what makes it valid; any
      // other node, such as a light, comes out as null.
      return isMesh ? static_cast<render::ZLod3*>(node) : nullptr;
    }, "mesh node");
  }
};

}  // namespace scnative
