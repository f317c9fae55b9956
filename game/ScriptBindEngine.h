// The script API's bindings on the engine-wide objects and the free functions: the
// scene, the camera and the sound manager (each behind its object variable), the
// interface and object factories, input and key bindings, console variables, math and
// the log. Like ScriptBindObjects.h, the bodies of rows of the binding table
// (ScriptApiTable.cpp, the only includer).
#pragma once

#include <cmath>

#include "DadU/Src/Error.h"
#include "DadU/Src/Format.h"
#include "DadU/Src/Native.h"
#include "DadU/Src/ScriptSpace.h"
#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "core/KeyBindings.h"
#include "core/Log.h"
#include "core/Random.h"
#include "game/Arsenal.h"
#include "game/ScriptObjects.h"
#include "game/ScriptVariables.h"
#include "objects/AviPlane.h"
#include "objects/HitEffects.h"
#include "objects/InterfacePlane.h"
#include "objects/TextWindow.h"
#include "render/RenderDevice.h"
#include "scene/Message.h"
#include "scene/Scene.h"
#include "sound/Sound.h"

namespace game::bind {

using Scene = ScriptEngineObject<scene::Scene, kHandleKindScene>;
using Camera = ScriptEngineObject<render::RenderDevice, kHandleKindCamera>;
using Sound = ScriptEngineObject<sound::SoundManager, kHandleKindSound>;
using Object = ScriptGameObject;
using Link = ScriptLink;

// The free functions ------------------------------------------------------------------

inline void WriteLog(scText text) {
  // A scText can carry a null pointer, so the call is skipped instead of handing null to the log.
  // The bindings below deal with null text either this way or by passing an empty string in its
  // place.
  if (text.text) core::WriteLog(text.text);
}
// These wrappers work in radians, as the standard functions do, and pass results through
// unaltered. Sqrt of a negative number therefore hands the script a NaN.
inline double Sin(double x) { return std::sin(x); }
inline double Cos(double x) { return std::cos(x); }
// An argument outside -1 to 1 gives NaN, so a script should clamp a dot product that rounding may
// have pushed to something like 1.0000001.
inline double Acos(double x) { return std::acos(x); }
// The order is y first, then x: Atan2(1, 0) is about 1.5708, while Atan2(0, 1) is 0.
inline double Atan2(double y, double x) { return std::atan2(y, x); }
inline double Fabs(double x) { return std::fabs(x); }
inline double Sqrt(double x) { return std::sqrt(x); }
inline int32_t Rand() { return core::Random(); }

inline uint32_t TextWindowCreate(scText text, scText fontName, vec3_t pos, vec3_t size, int32_t charSize,
                                 int32_t align) {
  // Scripts handle objects as 32-bit words, so the native pointer goes through WordOfNode before
  // it is returned; the other creating functions do the same.
  return WordOfNode(objects::TextWindowCreate(text.text ? text.text : "", fontName.text ? fontName.text : "", pos,
                                              size, charSize, align));
}
inline uint32_t TextWindowCreateTransp(scText text, scText fontName, vec3_t pos, vec3_t size, int32_t charSize,
                                       int32_t align, vec3_t colour, float transparency) {
  return WordOfNode(objects::TextWindowCreateTransp(text.text ? text.text : "", fontName.text ? fontName.text : "",
                                                    pos, size, charSize, align, colour, transparency));
}
inline uint32_t CreateIFPlane(vec3_t position, vec3_t size, vec3_t uvPosition, vec3_t uvSize, scText texture,
                              float transparency) {
  return WordOfNode(
      objects::CreateIFPlane(position, size, uvPosition, uvSize, texture.text ? texture.text : "", transparency));
}
inline uint32_t CreateAVIPlane(vec3_t pos, vec3_t size, vec3_t uvPos, vec3_t uvSize, bool isKeyed, scText name,
                               int32_t repeat) {
  return WordOfNode(objects::CreateAVIPlane(pos, size, uvPos, uvSize, isKeyed, name.text ? name.text : "", repeat));
}
inline uint32_t CreateGameObject(int32_t boneCount, scText scriptName, vec3_t pos, vec3_t size) {
  return WordOfNode(scene::CreateGameObject(boneCount, scriptName.text ? scriptName.text : "", pos, size));
}
// Writes through the variable's own pointer instead of looking it up by name, so m_gamespeed must
// already be set up when a script calls this.
inline void GameSpeed(float speed) { core::cvar::m_gamespeed->floatValue = speed; }

inline void PutMarkAtDirection(vec3_t start, vec3_t direction, int32_t kind, float dist, float size, float speed) {
  objects::PutMarkAtDirection(start, direction, kind, dist, size, speed);
}
inline void SaveConfig() {
  // With no current console nothing is saved. The result of SaveConfig is dropped, so the script
  // cannot tell whether the save worked.
  if (core::Console* console = core::Console::Current()) (void)console->SaveConfig(".");
}
// The game:: prefix is needed: inside this namespace the bare name would find this very function,
// and the call would recurse without end.
inline void SetUpWeapons(bool isFreeHand) { game::SetUpWeapons(isFreeHand); }

inline double vecdist(vec3_t a, vec3_t b) {
  // Each first operand is widened before the subtraction, so differences and squares are computed
  // in double and large coordinates lose less precision. For (1, 2, 3) and (4, 6, 3) the
  // differences are -3, -4 and 0, and the distance is 5.
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Console variables: exactly that name, of the right type, else nothing.
inline core::ConsoleEntry* Entry(scText name, core::EntryType type) {
  // No console, a null name, an unknown name and a wrong type all end as nullptr, so the callers
  // need a single test. The type check has to stay, because the callers go straight to floatValue
  // or stringValue.
  core::Console* const console = core::Console::Current();
  core::ConsoleEntry* const entry = console && name.text ? console->FindEntry(name.text) : nullptr;
  return entry && entry->type == type ? entry : nullptr;
}
inline double GetVarFloat(scText name) {
  const core::ConsoleEntry* entry = Entry(name, core::EntryType::Float);
  // A result of 0 can mean either a missing variable or one whose value is 0; the script cannot
  // tell them apart.
  return entry ? entry->floatValue : 0.0;
}
inline void SetVarFloat(scText name, float value) {
  if (core::ConsoleEntry* entry = Entry(name, core::EntryType::Float)) {
    entry->floatValue = value;
    // The flag is set on every successful write, even when the new value equals the old one.
    entry->modified = true;
  }
}
inline void SetVarString(scText name, scText text) {
  if (core::ConsoleEntry* entry = Entry(name, core::EntryType::String)) {
    // Null text clears the variable to an empty string; it does not leave the old value in place.
    entry->stringValue = text.text ? text.text : "";
    entry->modified = true;
  }
}
// 1 when the value is exactly 0, else 0 (a NaN gives 0 too).
inline double ToggleVarFloat(scText name) {
  core::ConsoleEntry* entry = Entry(name, core::EntryType::Float);
  if (!entry) return 0.0;
  // The old value is not remembered: 0.5 becomes 0, and a second toggle gives 1, not 0.5. The new
  // value is returned, so 0 comes back both after switching off and when the variable is missing.
  entry->floatValue = entry->floatValue == 0.0f ? 1.0f : 0.0f;
  entry->modified = true;
  return entry->floatValue;
}

// Input -------------------------------------------------------------------------------

inline bool KeyPressed(int32_t action, bool prev) { return core::KeyPressed(action, prev); }
// An action never has more than two keys: binding a third unbinds both first.
inline void KeyBind(int32_t key, int32_t action) {
  // -1 stands for no key, so it is the starting value of both and the test below can tell how many
  // keys the action has.
  int key1 = -1, key2 = -1;
  core::FindKeysByAction(action, key1, key2);
  // With keys 30 and 31 on an action, binding 32 leaves 32 alone. With just 30 bound, binding 31
  // keeps both. Binding 30 again while 30 and 31 are both set unbinds the two and restores only
  // 30.
  if (key1 != -1 && key2 != -1) {
    (void)core::SetKeyBinding(key1, core::kNoAction);
    (void)core::SetKeyBinding(key2, core::kNoAction);
  }
  (void)core::SetKeyBinding(key, action);
}
inline void FindKeysByAction(int32_t action, scPointer<int32_t> key1, scPointer<int32_t> key2) {
  // A slot without a key reaches the script as -1. The lookup runs on native ints first, and each
  // result is stored only if the script gave a pointer for it, so a script that wants one key may
  // pass null for the other.
  int first = -1, second = -1;
  core::FindKeysByAction(action, first, second);
  if (!key1.IsNull()) key1.Store(first);
  if (!key2.IsNull()) key2.Store(second);
}
// The name is native text, so the script gets the word of a copy made in the KeyName result slot,
// not the native pointer.
inline uint32_t GetKeyName(int32_t key) { return CopyToResultText(ResultText::KeyName, core::GetKeyName(key)); }

// SCENE -------------------------------------------------------------------------------

// GetSaveText writes the slot's text and its zero: at most this many bytes.
constexpr uint32_t kSaveTextBytes = 33;

// From here down each binding tests self.object first: when the script's variable has no engine
// object behind it, the call does nothing or returns 0.
inline int32_t SceneGetTime(Scene self) { return self.object ? static_cast<int32_t>(self.object->GetTime()) : 0; }
inline uint32_t SceneCreateTextWindow(Scene self, Object parent, scText text, int32_t x, int32_t y, int32_t dx,
                                      int32_t dy, int32_t charSize, int32_t align, scText scriptName) {
  if (!self.object) return 0;
  return WordOfNode(self.object->CreateTextWindow(parent.node, text.text ? text.text : "", x, y, dx, dy, charSize,
                                                  align, scriptName.text ? scriptName.text : ""));
}
inline uint32_t SceneFindObjectByName(Scene self, scText name) {
  // A null name returns 0 without a search, instead of being looked up as an empty string.
  return self.object && name.text ? WordOfNode(self.object->FindObjectByName(name.text)) : 0;
}
inline uint32_t SceneCreateTextWindowi(Scene self, int32_t textId, int32_t x, int32_t y, int32_t dx, int32_t dy,
                                       int32_t charSize, int32_t align, scText scriptName) {
  if (!self.object) return 0;
  return WordOfNode(self.object->CreateTextWindowi(textId, x, y, dx, dy, charSize, align,
                                                   scriptName.text ? scriptName.text : ""));
}
// The window's plane, which scripts write in place; the window object when the plane
// kind is missing.
inline uint32_t SceneCreateIFWindow(Scene self, Object parent, vec3_t position, vec3_t size, vec3_t uvPosition,
                                    vec3_t uvSize, scText texture, scText scriptName) {
  if (!self.object) return 0;
  scene::GAME_OBJECT* const window =
      self.object->CreateIFWindow(parent.node, position, size, uvPosition, uvSize, texture.text ? texture.text : "",
                                  scriptName.text ? scriptName.text : "");
  // Must come before the plane search, which starts from the window.
  if (!window) return 0;
  scene::LINK* const plane = scene::FirstNodeOfType(window, objects::kLinkTypeInterfacePlane);
  return WordOfNode(plane ? plane : window);
}
inline uint32_t SceneCreateAviWindow(Scene self, vec3_t position, vec3_t size, vec3_t uvPosition, vec3_t uvSize,
                                     bool isKeyed, scText aviName, scText scriptName) {
  if (!self.object) return 0;
  // Returns the word of the created window itself, with no search for a plane as in
  // SceneCreateIFWindow.
  return WordOfNode(self.object->CreateAviWindow(position, size, uvPosition, uvSize, isKeyed,
                                                 aviName.text ? aviName.text : "",
                                                 scriptName.text ? scriptName.text : ""));
}
inline void ScenePostMessage(Scene self, scRef<scene::message> m) {
  if (!self.object) return;
  // The message is read out of script memory into a native copy. The copy is not stored back, so
  // the script does not see changes made to it while it is posted.
  scene::message copy = m.Load();
  (void)self.object->PostMessage(copy);
}
inline void SceneDelete(Scene self, int32_t clType) {
  if (self.object) self.object->Delete(clType);
}
inline void SceneLoad(Scene self, scText name) {
  if (self.object && name.text) self.object->Load(name.text);
}
inline void SceneDeleteObject(Scene self, Link node) {
  if (self.object && node.node) self.object->DeleteObject(node.node);
}
inline void SceneAdd(Scene self, Object object, int32_t objectClass) {
  if (self.object && object.node) self.object->Add(object.node, objectClass);
}
inline void SceneSetCursorType(Scene self, int32_t type) {
  if (self.object) self.object->SetCursorType(type);
}
inline int32_t SceneGetCursorType(Scene self) { return self.object ? self.object->GetCursorType() : 0; }
inline uint32_t SceneCloneObject(Scene self, scText name, int32_t addDynamic) {
  return self.object && name.text ? WordOfNode(self.object->CloneObject(name.text, addDynamic)) : 0;
}
inline void SceneSetCamObject(Scene self, Object object) {
  // Unlike SceneAdd, this passes a null node on, so SetCamObject itself has to cope with it.
  if (self.object) self.object->SetCamObject(object.node);
}
inline int32_t SceneIsValidDynamicObject(Scene self, Object object) {
  // A null object counts as not valid and gives 0 without asking the scene.
  return self.object && object.node && self.object->IsValidDynamicObject(object.node) ? 1 : 0;
}
inline uint32_t SceneGetRayCollision(Scene self, vec3_t pos, vec3_t dir, scRef<vec3_t> point, scRef<int32_t> bone,
                                     scRef<int32_t> triangle, Object ignored, float maxDist) {
  if (!self.object) return 0;
  // The script's current values are loaded first, so whatever GetRayCollision leaves untouched is
  // stored back unchanged instead of as garbage.
  vec3_t hitPoint = point.Load();
  int boneNumber = bone.Load();
  int triangleNumber = triangle.Load();
  scene::GAME_OBJECT* const hit =
      self.object->GetRayCollision(pos, dir, hitPoint, boneNumber, triangleNumber, ignored.node, maxDist);
  // Stored whether or not something was hit; the script should judge a hit by the returned word,
  // not by these values.
  point.Store(hitPoint);
  bone.Store(boneNumber);
  triangle.Store(triangleNumber);
  return WordOfNode(hit);
}
inline int32_t SceneGetSlotCount(Scene self) { return self.object ? self.object->GetSlotCount() : 0; }
inline void SceneSetActiveSlot(Scene self, int32_t slot, bool isShotLoaded) {
  if (self.object) self.object->SetActiveSlot(slot, isShotLoaded);
}
// The text goes to a script buffer of the script's choosing: all 33 bytes must lie in
// the space, else nothing is written.
inline void SceneGetSaveText(Scene self, uint32_t out) {
  // A zero address is ignored quietly, while a buffer that does not fit is refused with a message
  // below.
  if (!self.object || out == 0) return;
  // The whole range is checked, not just its start: a buffer beginning 32 bytes before the end of
  // the space fails, because the 33rd byte would fall outside.
  if (!scSpace_IsValid(out, kSaveTextBytes)) {
    scRefuse_Call("GetSaveText: %u bytes at %u lie outside the script space", kSaveTextBytes, out);
    return;
  }
  // Zero-filled so that the bytes after a short text are zeros and no stale stack contents reach
  // the script.
  char text[kSaveTextBytes] = {};
  self.object->GetSaveText(text);
  // All 33 bytes are copied whatever the text's length, so even a three-letter text overwrites the
  // full size of the script's buffer.
  std::memcpy(scSpace_Host(out), text, kSaveTextBytes);
}
inline void SceneCallLoad(Scene self) {
  if (self.object) self.object->CallLoad();
}
inline void SceneCallSave(Scene self) {
  if (self.object) self.object->CallSave();
}

// SOUND -------------------------------------------------------------------------------

inline void SoundGroupSolo(Sound self, int32_t group) {
  if (self.object) self.object->GroupSolo(group);
}
inline void SoundGroupUnsolo(Sound self) {
  if (self.object) self.object->GroupUnsolo();
}
inline void SoundGroupVolume(Sound self, int32_t group, float volume) {
  if (self.object) self.object->GroupVolume(group, volume);
}
inline void SoundMasterVolume(Sound self, float volume) {
  if (self.object) self.object->MasterVolume(volume);
}
// A sound's owner is its object's node, as the scene's sound host expects.
inline int32_t SoundCreateSource(Sound self, Object owner, scText fileName, int32_t group, int32_t flags,
                                 int32_t loopDelayMs, vec3_t position, float volume) {
  // A null file name returns 0 and creates no source.
  if (!self.object || !fileName.text) return 0;
  return self.object->CreateSource(static_cast<const scene::LINK*>(owner.node), fileName.text, group, flags,
                                   loopDelayMs, position, volume);
}
inline void SoundPlaySource(Sound self, int32_t source, bool fromStart) {
  if (self.object) self.object->PlaySource(source, fromStart);
}
inline void SoundStopSource(Sound self, int32_t source) {
  if (self.object) self.object->StopSource(source);
}
inline void SoundDeleteSource(Sound self, int32_t source) {
  if (self.object) self.object->DeleteSource(source);
}
inline void SoundSetEnvironment(Sound self, int32_t environment) {
  if (self.object) self.object->SetEnvironment(environment);
}

// CAMERA ------------------------------------------------------------------------------

inline void CameraRotateAD(Camera self, vec3_t axis, vec3_t pivot, float angleDeg) {
  if (self.object) self.object->RotateAD(axis, pivot, angleDeg);
}
inline void CameraMoveFVD(Camera self, float distance) {
  if (self.object) self.object->MoveFVD(distance);
}
inline void CameraSetCamera(Camera self, Object object) {
  // SetCamera takes the object itself, not a pointer, so a null node has to be stopped here before
  // it is dereferenced.
  if (self.object && object.node) self.object->SetCamera(*object.node);
}
inline void CameraPlaceCamera(Camera self, float fovDeg, vec3_t position, vec3_t anglesDeg) {
  // Angles go through unconverted, in degrees, whereas the Sin and Cos bindings take radians; a
  // script mixing the two must convert.
  if (self.object) self.object->PlaceCamera(fovDeg, position, anglesDeg);
}
inline double CameraGetCamera(Camera self, scRef<vec3_t> position, scRef<vec3_t> anglesDeg) {
  // Without a camera the script's position and angles keep their old contents, and the returned 0
  // is the only sign.
  if (!self.object) return 0.0;
  vec3_t where, angles;
  // GetCamera fills native locals, which are then stored to the script's variables; their earlier
  // values are not read, unlike in SceneGetRayCollision.
  const double fovDeg = self.object->GetCamera(where, angles);
  position.Store(where);
  anglesDeg.Store(angles);
  return fovDeg;
}

}  // namespace game::bind
