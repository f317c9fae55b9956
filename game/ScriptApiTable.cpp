// The binding table of the script API: the three header texts, row by row in their
// order, and what each declared name is bound to. One place to add a script function:
// its declaration and its binding sit on one row, so they cannot drift apart, and the
// tests hold every row's parameter block against its thunk.
//
// Rows keep the order of the texts (every name declared before its use); `order` is
// the row's place among the registrations, which scripts of old rely on. The DIK_
// constants come from the platform's key table, one per key it names.
#include <algorithm>
#include <string>
#include <vector>

#include "DadU/Src/Format.h"
#include "DadU/Src/Host.h"
#include "DadU/Src/Native.h"
#include "core/Shell.h"
#include "core/ShellExecute.h"
#include "game/ScriptApi.h"
#include "game/ScriptBindEngine.h"
#include "game/ScriptBindObjects.h"
#include "game/ScriptVariables.h"
#include "platform/InputDevices.h"
#include "scene/Message.h"

namespace game {
namespace {

// Makes a row that only adds text to a header: MakeHeaderText copies it as it stands and
// RegisterScriptApi passes it by. A struct with member functions is spread over several rows, with
// its opening in one Text row, a row per member function and the closing in another, so those rows
// must stay together and in that order.
constexpr ScriptApiRow Text(ScriptHeader header, const char* text) {
  return {header, RowBinding::Text, text, nullptr, 0, nullptr};
}
// The row marks only a place. MakeHeaderText writes the key constants there from the platform's
// table and doesn't read the declaration field for this kind.
constexpr ScriptApiRow KeyCodes(ScriptHeader header) { return {header, RowBinding::KeyCodes, "", nullptr, 0, nullptr}; }
// Works like KeyCodes, but the constants come from the SCENE_MESSAGE_IDS list. The table puts it
// after struct message and before GAME_OBJECT in the korvel text.
constexpr ScriptApiRow MessageIds(ScriptHeader header) {
  return {header, RowBinding::MessageIds, "", nullptr, 0, nullptr};
}
// The only kind whose bind function RegisterScriptApi calls, and the call is direct, so bind must
// be a real function. The name is passed to bind at that point and must match the declaration: a
// member declared as Len inside struct vec3_t is registered as "vec3_t.Len". The order needs a
// value that no other Bound row has.
constexpr ScriptApiRow Bound(ScriptHeader header, const char* declaration, const char* name, int order,
                             void (*bind)(const char*, const ScriptApiTargets&)) {
  return {header, RowBinding::Bound, declaration, name, order, bind};
}
// The declaration goes into the header text just as a Bound row's does, so scripts can see the
// name. The order of 0 and the null bind are never used, because RegisterScriptApi picks rows by
// kind before it looks at either.
constexpr ScriptApiRow DeclaredOnly(ScriptHeader header, const char* declaration, const char* name) {
  return {header, RowBinding::DeclaredOnly, declaration, name, 0, nullptr};
}
// The name here serves readers of the table only: RegisterShellScriptFunctions spells its two
// names itself. A renamed or added Shell row therefore needs the same change there, or the
// declared name has nothing behind it.
constexpr ScriptApiRow Shell(ScriptHeader header, const char* declaration, const char* name) {
  return {header, RowBinding::Shell, declaration, name, 0, nullptr};
}

// Registrars of the three kinds of bound rows.
template <auto F>
void Fn(const char* name, const ScriptApiTargets&) {
  (void)scRegister_Function<F>(name);
}
// The address getter is a template argument, so every instance has the plain signature that a
// row's bind pointer needs. It also puts off the address lookup: the table is a compile-time
// constant and holds just the function, while the variables are placed at run time.
template <uint32_t (*Address)()>
void Var(const char* name, const ScriptApiTargets&) {
  // Address() runs here, at registration, and the symbol gets that one value. If the script
  // variables move to another place, the symbols must be registered again.
  scRegister_Symbol(name, Address(), scSymbolKind::Variable);
}
// An engine object behind an object variable: its handle stands for it. A missing
// object registers handle 0, so its members refuse every call.
void ObjectVariable(const char* name, void* object, uint8_t kind) {
  // The target pointer is read now and not looked up again, so an engine object made or replaced
  // after registration isn't picked up until RegisterScriptApi runs again. The kind stored beside
  // the pointer is what a later Resolve has to ask for, as MaterialOfHandle does with its own
  // kind.
  const uint32_t handle = object ? scGet_HandleTable().Add(object, kind) : 0;
  (void)scRegister_ObjectVariable(name, handle, 4);
}
void SceneVariable(const char* name, const ScriptApiTargets& targets) {
  ObjectVariable(name, targets.scene, kHandleKindScene);
}
// Registered as 133, after its CAMERA members at 128 to 132, while scene (46) and sound (104) come
// before theirs. So neither an object variable nor its members can count on the other being
// registered first.
void CameraVariable(const char* name, const ScriptApiTargets& targets) {
  ObjectVariable(name, targets.camera, kHandleKindCamera);
}
void SoundVariable(const char* name, const ScriptApiTargets& targets) {
  ObjectVariable(name, targets.sound, kHandleKindSound);
}

// Each getter in this group is a function without arguments because Var takes it as a template
// argument. With no variable block it passes null on to VariableAddress instead of reading through
// a null pointer. The array name gives the address of its first element, so no & is needed here,
// unlike for the single values below.
uint32_t KeysAddress() { return VariableAddress(Variables() ? Variables()->input.keys : nullptr); }
uint32_t PrevKeysAddress() { return VariableAddress(Variables() ? Variables()->input.prevkeys : nullptr); }
// The script reads and writes as many bytes as its declaration says, so the field must have the
// size and layout of the int that the mousex row declares. The same goes for the other single
// values below.
uint32_t MouseXAddress() { return VariableAddress(Variables() ? &Variables()->input.mousex : nullptr); }
uint32_t MouseYAddress() { return VariableAddress(Variables() ? &Variables()->input.mousey : nullptr); }
uint32_t SaveEnabledAddress() { return VariableAddress(Variables() ? &Variables()->saveEnabled : nullptr); }
uint32_t MenuEnabledAddress() { return VariableAddress(Variables() ? &Variables()->menuEnabled : nullptr); }
// The one variable here that scripts see as unsigned int; a change of the field's type has to be
// made in its row's declaration too.
uint32_t GameDifficultyAddress() { return VariableAddress(Variables() ? &Variables()->gameDifficulty : nullptr); }
uint32_t PlayerHealthAddress() { return VariableAddress(Variables() ? &Variables()->playerHealth : nullptr); }
uint32_t PlayerForceGunAddress() { return VariableAddress(Variables() ? &Variables()->playerForceGun : nullptr); }

// Add a script function as one row at a place where its types are already declared: LINK comes
// after ANILINK because it returns one, and message after LINK. The Bound orders run from 1 to 155
// without a gap or a repeat, so the next new one is 156, wherever its row stands. Changing an old
// order changes the registration sequence. Rows of different headers could be mixed, as
// MakeHeaderText filters them, but the sequence within one header is its text. Both SERIAL_STREAM
// and SerialStream bind TransferData to the same function.
constexpr ScriptApiRow kRows[] = {
    Text(ScriptHeader::Korvel, "struct vec3_t {\n  float x;\n  float y;\n  float z;\n"),
    Bound(ScriptHeader::Korvel, "  import void Assign(float x, float y, float z);\n",
          "vec3_t.Assign", 11, &Fn<bind::Vec3Assign>),
    Bound(ScriptHeader::Korvel, "  import float Len();\n",
          "vec3_t.Len", 12, &Fn<bind::Vec3Len>),
    Bound(ScriptHeader::Korvel, "  import void normalize();\n",
          "vec3_t.normalize", 13, &Fn<bind::Vec3Normalize>),
    Bound(ScriptHeader::Korvel, "  import void fmul(float f);\n",
          "vec3_t.fmul", 14, &Fn<bind::Vec3Fmul>),
    Text(ScriptHeader::Korvel, "};\n"),
    Text(ScriptHeader::Korvel, "struct IFPlane {\n  int vptr;\n  int uptr;\n  int nptr;\n  int lptr;\n  int gptr;\n  int mptr;\n  int zptr;\n  int visible;\n  int texture_id;\n  vec3_t size;\n  vec3_t origin;\n  vec3_t uvorigin;\n  vec3_t uvsize;\n  vec3_t color;\n  vec3_t clamp;\n  float transparency;\n  int enabled;\n  int additive;\n  int fogged;\n"),
    Bound(ScriptHeader::Korvel, "  import void SetEnable(bool en);\n",
          "IFPlane.SetEnable", 114, &Fn<bind::PlaneSetEnable>),
    Text(ScriptHeader::Korvel, "};\n"),
    Text(ScriptHeader::Korvel, "struct ANILINK {\n"),
    Bound(ScriptHeader::Korvel, "  import void Attach(ANILINK* link);\n",
          "ANILINK.Attach", 76, &Fn<bind::AniLinkAttach>),
    Bound(ScriptHeader::Korvel, "  import void Detach();\n",
          "ANILINK.Detach", 77, &Fn<bind::AniLinkDetach>),
    Bound(ScriptHeader::Korvel, "  import void Delete();\n",
          "ANILINK.Delete", 78, &Fn<bind::AniLinkDelete>),
    Bound(ScriptHeader::Korvel, "  import int GetAnimationClass();\n",
          "ANILINK.GetAnimationClass", 79, &Fn<bind::AniLinkGetAnimationClass>),
    Bound(ScriptHeader::Korvel, "  import ANILINK* GetChild();\n",
          "ANILINK.GetChild", 80, &Fn<bind::AniLinkGetChild>),
    Text(ScriptHeader::Korvel, "};\n"),
    Text(ScriptHeader::Korvel, "struct LINK {\n"),
    Bound(ScriptHeader::Korvel, "  import void Attach(LINK* link);\n",
          "LINK.Attach", 69, &Fn<bind::LinkAttach>),
    Bound(ScriptHeader::Korvel, "  import void Detach();\n",
          "LINK.Detach", 70, &Fn<bind::LinkDetach>),
    Bound(ScriptHeader::Korvel, "  import LINK* GetChild();\n",
          "LINK.GetChild", 71, &Fn<bind::LinkGetChild>),
    Bound(ScriptHeader::Korvel, "  import ANILINK* GetAniLink();\n",
          "LINK.GetAniLink", 72, &Fn<bind::LinkGetAniLink>),
    Bound(ScriptHeader::Korvel, "  import void Delete();\n",
          "LINK.Delete", 73, &Fn<bind::LinkDelete>),
    Bound(ScriptHeader::Korvel, "  import int GetObjectClass();\n",
          "LINK.GetObjectClass", 74, &Fn<bind::LinkGetObjectClass>),
    Bound(ScriptHeader::Korvel, "  import void SetVisible(int visible);\n",
          "LINK.SetVisible", 75, &Fn<bind::LinkSetVisible>),
    Text(ScriptHeader::Korvel, "};\n"),
    Text(ScriptHeader::Korvel, "struct AI {\n"),
    Bound(ScriptHeader::Korvel, "  import void SetMonsterPos(vec3_t pos);\n",
          "AI.SetMonsterPos", 15, &Fn<bind::AiSetMonsterPos>),
    Bound(ScriptHeader::Korvel, "  import void SetMonsterRot(float angle);\n",
          "AI.SetMonsterRot", 16, &Fn<bind::AiSetMonsterRot>),
    Bound(ScriptHeader::Korvel, "  import void SetMonsterWalkRadius(float radius);\n",
          "AI.SetMonsterWalkRadius", 17, &Fn<bind::AiSetMonsterWalkRadius>),
    Bound(ScriptHeader::Korvel, "  import void SwitchMonsterAI(int on);\n",
          "AI.SwitchMonsterAI", 18, &Fn<bind::AiSwitchMonsterAI>),
    Bound(ScriptHeader::Korvel, "  import void SetMonsterState(int state);\n",
          "AI.SetMonsterState", 19, &Fn<bind::AiSetMonsterState>),
    Bound(ScriptHeader::Korvel, "  import int GetMonsterState();\n",
          "AI.GetMonsterState", 20, &Fn<bind::AiGetMonsterState>),
    Text(ScriptHeader::Korvel, "};\n"),
    Text(ScriptHeader::Korvel, "struct message {\n  char targetname[32];\n  LINK* p_target;\n  int message_id;\n  int lparam;\n  int rparam;\n  int i[14];\n};\n"),
    MessageIds(ScriptHeader::Korvel),
    Text(ScriptHeader::Korvel, "struct GAME_OBJECT {\n"),
    Bound(ScriptHeader::Korvel, "  import bool SetBonePosition(int bone_id, vec3_t pos);\n",
          "GAME_OBJECT.SetBonePosition", 21, &Fn<bind::SetBonePosition>),
    Bound(ScriptHeader::Korvel, "  import bool SetBoneRotation(int bone_id, vec3_t rot);\n",
          "GAME_OBJECT.SetBoneRotation", 22, &Fn<bind::SetBoneRotation>),
    Bound(ScriptHeader::Korvel, "  import bool SetBoneScale(int bone_id, vec3_t scale);\n",
          "GAME_OBJECT.SetBoneScale", 23, &Fn<bind::SetBoneScale>),
    Bound(ScriptHeader::Korvel, "  import bool SetBoneCenter(int bone_id, vec3_t center);\n",
          "GAME_OBJECT.SetBoneCenter", 24, &Fn<bind::SetBoneCenter>),
    Bound(ScriptHeader::Korvel, "  import bool GetBonePosition(int bone_id, vec3_t& pos);\n",
          "GAME_OBJECT.GetBonePosition", 25, &Fn<bind::GetBonePosition>),
    Bound(ScriptHeader::Korvel, "  import bool GetBoneRotation(int bone_id, vec3_t& rot);\n",
          "GAME_OBJECT.GetBoneRotation", 26, &Fn<bind::GetBoneRotation>),
    Bound(ScriptHeader::Korvel, "  import void MoveBoneLocal(int bone_id, vec3_t delta);\n",
          "GAME_OBJECT.MoveBoneLocal", 27, &Fn<bind::MoveBoneLocal>),
    Bound(ScriptHeader::Korvel, "  import bool GetBoneBBox(int bone_id, double& radius, vec3_t& bbox);\n",
          "GAME_OBJECT.GetBoneBBox", 28, &Fn<bind::GetBoneBBox>),
    Bound(ScriptHeader::Korvel, "  import bool SetBoneBBox(int bone_id, double radius, vec3_t bbox);\n",
          "GAME_OBJECT.SetBoneBBox", 29, &Fn<bind::SetBoneBBox>),
    Bound(ScriptHeader::Korvel, "  import void Attach(LINK* link);\n",
          "GAME_OBJECT.Attach", 30, &Fn<bind::ObjectAttach>),
    Bound(ScriptHeader::Korvel, "  import void Detach();\n",
          "GAME_OBJECT.Detach", 31, &Fn<bind::ObjectDetach>),
    Bound(ScriptHeader::Korvel, "  import void Selectable(bool sel);\n",
          "GAME_OBJECT.Selectable", 32, &Fn<bind::Selectable>),
    Bound(ScriptHeader::Korvel, "  import int CreateTimer(int interv, int repeatcount = 1);\n",
          "GAME_OBJECT.CreateTimer", 33, &Fn<bind::CreateTimer>),
    Bound(ScriptHeader::Korvel, "  import void AttachAnimation(ANILINK* link);\n",
          "GAME_OBJECT.AttachAnimation", 34, &Fn<bind::AttachAnimation>),
    Bound(ScriptHeader::Korvel, "  import void Align(GAME_OBJECT* object);\n",
          "GAME_OBJECT.Align", 35, &Fn<bind::Align>),
    Bound(ScriptHeader::Korvel, "  import AI* GetAI();\n",
          "GAME_OBJECT.GetAI", 36, &Fn<bind::GetAI>),
    Bound(ScriptHeader::Korvel, "  import char* GetObjectName();\n",
          "GAME_OBJECT.GetObjectName", 37, &Fn<bind::GetObjectName>),
    Bound(ScriptHeader::Korvel, "  import void GetBoneVector(int bone_id, int param, vec3_t& res);\n",
          "GAME_OBJECT.GetBoneVector", 38, &Fn<bind::GetBoneVector>),
    Text(ScriptHeader::Korvel, "};\n"),
    Text(ScriptHeader::Korvel, "struct SKEL_ANI {\n"),
    DeclaredOnly(ScriptHeader::Korvel, "  import void SetFrameRate(float rate);\n", "SKEL_ANI.SetFrameRate"),
    DeclaredOnly(ScriptHeader::Korvel, "  import float GetFrameRate();\n", "SKEL_ANI.GetFrameRate"),
    DeclaredOnly(ScriptHeader::Korvel, "  import int GetFrames();\n", "SKEL_ANI.GetFrames"),
    DeclaredOnly(ScriptHeader::Korvel, "  import int GetCurFrame();\n", "SKEL_ANI.GetCurFrame"),
    DeclaredOnly(ScriptHeader::Korvel, "  import int GetLastTime();\n", "SKEL_ANI.GetLastTime"),
    DeclaredOnly(ScriptHeader::Korvel, "  import int GetFrameTime();\n", "SKEL_ANI.GetFrameTime"),
    DeclaredOnly(ScriptHeader::Korvel, "  import int GetHalf();\n", "SKEL_ANI.GetHalf"),
    DeclaredOnly(ScriptHeader::Korvel, "  import void SetNotifyObj(GAME_OBJECT* object);\n", "SKEL_ANI.SetNotifyObj"),
    Text(ScriptHeader::Korvel, "};\n"),
    Text(ScriptHeader::Korvel, "struct FREE_ANI {\n"),
    Bound(ScriptHeader::Korvel, "  import int SetTargetState(int layer, int state);\n",
          "FREE_ANI.SetTargetState", 39, &Fn<bind::SetTargetState>),
    Bound(ScriptHeader::Korvel, "  import void SetNotifyObj(GAME_OBJECT* object);\n",
          "FREE_ANI.SetNotifyObj", 40, &Fn<bind::SetNotifyObj>),
    Bound(ScriptHeader::Korvel, "  import void SetTargetForward(vec3_t forward);\n",
          "FREE_ANI.SetTargetForward", 41, &Fn<bind::SetTargetForward>),
    Text(ScriptHeader::Korvel, "};\n"),
    Text(ScriptHeader::Korvel, "struct FACE_ANI {\n"),
    Bound(ScriptHeader::Korvel, "  import int SetTrack(char* name);\n",
          "FACE_ANI.SetTrack", 43, &Fn<bind::FaceSetTrack>),
    Bound(ScriptHeader::Korvel, "  import void Play(float timer);\n",
          "FACE_ANI.Play", 44, &Fn<bind::FacePlay>),
    Bound(ScriptHeader::Korvel, "  import void Stop();\n",
          "FACE_ANI.Stop", 45, &Fn<bind::FaceStop>),
    Text(ScriptHeader::Korvel, "};\n"),
    Text(ScriptHeader::Korvel, "struct RAGDOLL_ANI {\n"),
    Bound(ScriptHeader::Korvel, "  import void SetPhysicsState(int state);\n",
          "RAGDOLL_ANI.SetPhysicsState", 42, &Fn<bind::SetPhysicsState>),
    Text(ScriptHeader::Korvel, "};\n"),
    Text(ScriptHeader::Korvel, "struct SCENE {\n"),
    Bound(ScriptHeader::Korvel, "  import int GetTime();\n",
          "SCENE.GetTime", 47, &Fn<bind::SceneGetTime>),
    Bound(ScriptHeader::Korvel, "  import LINK* CreateTextWindow(GAME_OBJECT* parent, char* text, int x, int y, int dx, int dy, int charsize, int align, char* scriptname);\n",
          "SCENE.CreateTextWindow", 48, &Fn<bind::SceneCreateTextWindow>),
    Bound(ScriptHeader::Korvel, "  import GAME_OBJECT* FindObjectByName(char* name);\n",
          "SCENE.FindObjectByName", 49, &Fn<bind::SceneFindObjectByName>),
    Bound(ScriptHeader::Korvel, "  import LINK* CreateTextWindowi(int textid, int x, int y, int dx, int dy, int charsize, int align, char* scriptname);\n",
          "SCENE.CreateTextWindowi", 50, &Fn<bind::SceneCreateTextWindowi>),
    Bound(ScriptHeader::Korvel, "  import LINK* CreateIFWindow(GAME_OBJECT* parent, vec3_t position, vec3_t size, vec3_t uvposition, vec3_t uvsize, char* texturename, char* scriptname);\n",
          "SCENE.CreateIFWindow", 51, &Fn<bind::SceneCreateIFWindow>),
    Bound(ScriptHeader::Korvel, "  import LINK* CreateAviWindow(vec3_t position, vec3_t size, vec3_t uvposition, vec3_t uvsize, bool b_keying, char* aviname, char* scriptname);\n",
          "SCENE.CreateAviWindow", 52, &Fn<bind::SceneCreateAviWindow>),
    Bound(ScriptHeader::Korvel, "  import void PostMessage(message& m);\n",
          "SCENE.PostMessage", 53, &Fn<bind::ScenePostMessage>),
    Bound(ScriptHeader::Korvel, "  import void Delete(int cl_type = 0xFF);\n",
          "SCENE.Delete", 54, &Fn<bind::SceneDelete>),
    Bound(ScriptHeader::Korvel, "  import void Load(char* name);\n",
          "SCENE.Load", 55, &Fn<bind::SceneLoad>),
    Bound(ScriptHeader::Korvel, "  import void DeleteObject(LINK* object);\n",
          "SCENE.DeleteObject", 56, &Fn<bind::SceneDeleteObject>),
    Bound(ScriptHeader::Korvel, "  import void Add(GAME_OBJECT* object, int objclass);\n",
          "SCENE.Add", 57, &Fn<bind::SceneAdd>),
    Bound(ScriptHeader::Korvel, "  import void SetCursorType(int type);\n",
          "SCENE.SetCursorType", 58, &Fn<bind::SceneSetCursorType>),
    Bound(ScriptHeader::Korvel, "  import int GetCursorType();\n",
          "SCENE.GetCursorType", 59, &Fn<bind::SceneGetCursorType>),
    Bound(ScriptHeader::Korvel, "  import GAME_OBJECT* CloneObject(char* name, int add_dynamic = 1);\n",
          "SCENE.CloneObject", 60, &Fn<bind::SceneCloneObject>),
    Bound(ScriptHeader::Korvel, "  import void SetCamObject(GAME_OBJECT* object);\n",
          "SCENE.SetCamObject", 61, &Fn<bind::SceneSetCamObject>),
    Bound(ScriptHeader::Korvel, "  import int IsValidDynamicObject(GAME_OBJECT* object);\n",
          "SCENE.IsValidDynamicObject", 62, &Fn<bind::SceneIsValidDynamicObject>),
    Bound(ScriptHeader::Korvel, "  import GAME_OBJECT* GetRayCollision(vec3_t pos, vec3_t dir, vec3_t& point, int& bone_num, int& tri_num, GAME_OBJECT* obj, const float maxdist);\n",
          "SCENE.GetRayCollision", 63, &Fn<bind::SceneGetRayCollision>),
    Bound(ScriptHeader::Korvel, "  import int GetSlotCount();\n",
          "SCENE.GetSlotCount", 64, &Fn<bind::SceneGetSlotCount>),
    Bound(ScriptHeader::Korvel, "  import void SetActiveSlot(int slot, bool load_shot);\n",
          "SCENE.SetActiveSlot", 65, &Fn<bind::SceneSetActiveSlot>),
    Bound(ScriptHeader::Korvel, "  import void GetSaveText(char* save_text);\n",
          "SCENE.GetSaveText", 66, &Fn<bind::SceneGetSaveText>),
    Bound(ScriptHeader::Korvel, "  import void CallLoad();\n",
          "SCENE.CallLoad", 67, &Fn<bind::SceneCallLoad>),
    Bound(ScriptHeader::Korvel, "  import void CallSave();\n",
          "SCENE.CallSave", 68, &Fn<bind::SceneCallSave>),
    Text(ScriptHeader::Korvel, "};\n"),
    Bound(ScriptHeader::Korvel, "import SCENE scene;\n",
          "scene", 46, &SceneVariable),
    Bound(ScriptHeader::Korvel, "import void WriteLog(char* text);\n",
          "WriteLog", 1, &Fn<bind::WriteLog>),
    Bound(ScriptHeader::Korvel, "import void WriteLogParams(const char* format, ...);\n",
          "WriteLogParams", 2, &Fn<scScript_WriteLogParams>),
    Bound(ScriptHeader::Korvel, "import int sprintf(char* buffer, char* format, ...);\n",
          "sprintf", 3, &Fn<scScript_Sprintf>),
    Bound(ScriptHeader::Korvel, "import double sin(double x);\n",
          "sin", 4, &Fn<bind::Sin>),
    Bound(ScriptHeader::Korvel, "import double cos(double x);\n",
          "cos", 5, &Fn<bind::Cos>),
    Bound(ScriptHeader::Korvel, "import double acos(double x);\n",
          "acos", 6, &Fn<bind::Acos>),
    Bound(ScriptHeader::Korvel, "import double atan2(double y, double x);\n",
          "atan2", 7, &Fn<bind::Atan2>),
    Bound(ScriptHeader::Korvel, "import double fabs(double x);\n",
          "fabs", 9, &Fn<bind::Fabs>),
    Bound(ScriptHeader::Korvel, "import double sqrt(double x);\n",
          "sqrt", 10, &Fn<bind::Sqrt>),
    Bound(ScriptHeader::Korvel, "import int rand();\n",
          "rand", 8, &Fn<bind::Rand>),
    Text(ScriptHeader::Korvel, "struct CAMERA {\n"),
    Bound(ScriptHeader::Korvel, "  import void RotateAD(vec3_t axis, vec3_t pivot, float angle);\n",
          "CAMERA.RotateAD", 128, &Fn<bind::CameraRotateAD>),
    Bound(ScriptHeader::Korvel, "  import void MoveFVD(float dist);\n",
          "CAMERA.MoveFVD", 129, &Fn<bind::CameraMoveFVD>),
    Bound(ScriptHeader::Korvel, "  import void SetCamera(GAME_OBJECT* object);\n",
          "CAMERA.SetCamera", 130, &Fn<bind::CameraSetCamera>),
    Bound(ScriptHeader::Korvel, "  import void PlaceCamera(float fov, vec3_t position, vec3_t angles);\n",
          "CAMERA.PlaceCamera", 131, &Fn<bind::CameraPlaceCamera>),
    Bound(ScriptHeader::Korvel, "  import double GetCamera(vec3_t& position, vec3_t& angles);\n",
          "CAMERA.GetCamera", 132, &Fn<bind::CameraGetCamera>),
    Text(ScriptHeader::Korvel, "};\n"),
    Bound(ScriptHeader::Korvel, "import CAMERA camera;\n",
          "camera", 133, &CameraVariable),
    Text(ScriptHeader::Korvel, "#define UNDEFINE_Z -100000.0\n#define IDLE 0\n#define WALK 1\n"),
    Text(ScriptHeader::Korvel, "struct PART_EMITTER {\n"),
    Bound(ScriptHeader::Korvel, "  import void Reset();\n",
          "PART_EMITTER.Reset", 81, &Fn<bind::EmitterReset>),
    Bound(ScriptHeader::Korvel, "  import void SetNeedPart(int need_part);\n",
          "PART_EMITTER.SetNeedPart", 82, &Fn<bind::EmitterSetNeedPart>),
    Text(ScriptHeader::Korvel, "};\n"),
    Bound(ScriptHeader::Korvel, "import LINK* CreateIFPlane(vec3_t position, vec3_t size, vec3_t uvposition, vec3_t uvsize, char* texturename, float transp = 1);\n",
          "CreateIFPlane", 124, &Fn<bind::CreateIFPlane>),
    Bound(ScriptHeader::Korvel, "import LINK* CreateAVIPlane(vec3_t pos, vec3_t size, vec3_t uvpos, vec3_t uvsize, bool keying, const char* name, int rep = 1);\n",
          "CreateAVIPlane", 125, &Fn<bind::CreateAVIPlane>),
    Bound(ScriptHeader::Korvel, "import GAME_OBJECT* CreateGameObject(int bonecount, char* scriptname, vec3_t pos, vec3_t size);\n",
          "CreateGameObject", 126, &Fn<bind::CreateGameObject>),
    Text(ScriptHeader::Korvel, "struct LIGHT_SOURCE {\n"),
    Bound(ScriptHeader::Korvel, "  import void SetPosition(vec3_t pos);\n",
          "LIGHT_SOURCE.SetPosition", 83, &Fn<bind::LightSetPosition>),
    Bound(ScriptHeader::Korvel, "  import void SetDirection(vec3_t dir);\n",
          "LIGHT_SOURCE.SetDirection", 84, &Fn<bind::LightSetDirection>),
    Bound(ScriptHeader::Korvel, "  import void SetColor(float r, float g, float b, float a);\n",
          "LIGHT_SOURCE.SetColor", 85, &Fn<bind::LightSetColor>),
    Bound(ScriptHeader::Korvel, "  import void SetRadius(float radius);\n",
          "LIGHT_SOURCE.SetRadius", 86, &Fn<bind::LightSetRadius>),
    Bound(ScriptHeader::Korvel, "  import void SetSpreadAngle(float angle);\n",
          "LIGHT_SOURCE.SetSpreadAngle", 87, &Fn<bind::LightSetSpreadAngle>),
    Bound(ScriptHeader::Korvel, "  import void GetPosition(vec3_t& pos);\n",
          "LIGHT_SOURCE.GetPosition", 88, &Fn<bind::LightGetPosition>),
    Bound(ScriptHeader::Korvel, "  import void GetDirection(vec3_t& dir);\n",
          "LIGHT_SOURCE.GetDirection", 89, &Fn<bind::LightGetDirection>),
    Bound(ScriptHeader::Korvel, "  import void GetColor(float& r, float& g, float& b);\n",
          "LIGHT_SOURCE.GetColor", 90, &Fn<bind::LightGetColor>),
    Bound(ScriptHeader::Korvel, "  import double GetRadius();\n",
          "LIGHT_SOURCE.GetRadius", 91, &Fn<bind::LightGetRadius>),
    Bound(ScriptHeader::Korvel, "  import double GetSpreadAngle();\n",
          "LIGHT_SOURCE.GetSpreadAngle", 92, &Fn<bind::LightGetSpreadAngle>),
    Text(ScriptHeader::Korvel, "};\n"),
    Text(ScriptHeader::Korvel, "struct FLARE {\n"),
    Bound(ScriptHeader::Korvel, "  import void SetEnabled(bool enabled);\n",
          "FLARE.SetEnabled", 93, &Fn<bind::FlareSetEnabled>),
    Bound(ScriptHeader::Korvel, "  import bool GetEnabled();\n",
          "FLARE.GetEnabled", 94, &Fn<bind::FlareGetEnabled>),
    Text(ScriptHeader::Korvel, "};\n"),
    Text(ScriptHeader::Korvel, "struct MATERIAL {\n"),
    Bound(ScriptHeader::Korvel, "  import void GetUVShift(vec3_t& shift);\n",
          "MATERIAL.GetUVShift", 95, &Fn<bind::MaterialGetUVShift>),
    Bound(ScriptHeader::Korvel, "  import void SetUVShift(vec3_t shift);\n",
          "MATERIAL.SetUVShift", 96, &Fn<bind::MaterialSetUVShift>),
    Text(ScriptHeader::Korvel, "};\n"),
    Text(ScriptHeader::Korvel, "struct SERIAL_STREAM {\n"),
    Bound(ScriptHeader::Korvel, "  import void TransferData(char* p_data, int datasize);\n",
          "SERIAL_STREAM.TransferData", 103, &Fn<bind::TransferData>),
    Text(ScriptHeader::Korvel, "};\n"),
    Text(ScriptHeader::Korvel, "struct LOD {\n"),
    Bound(ScriptHeader::Korvel, "  import int GetMaterialsCount();\n",
          "LOD.GetMaterialsCount", 97, &Fn<bind::LodGetMaterialsCount>),
    Bound(ScriptHeader::Korvel, "  import MATERIAL* GetMaterial(int submesh);\n",
          "LOD.GetMaterial", 98, &Fn<bind::LodGetMaterial>),
    Bound(ScriptHeader::Korvel, "  import int GetMatID(int submesh);\n",
          "LOD.GetMatID", 99, &Fn<bind::LodGetMatID>),
    Bound(ScriptHeader::Korvel, "  import void SetMatID(int submesh, int id);\n",
          "LOD.SetMatID", 100, &Fn<bind::LodSetMatID>),
    Bound(ScriptHeader::Korvel, "  import int CreateMaterial(char* name);\n",
          "LOD.CreateMaterial", 101, &Fn<bind::LodCreateMaterial>),
    Bound(ScriptHeader::Korvel, "  import void FreeMaterial(int id);\n",
          "LOD.FreeMaterial", 102, &Fn<bind::LodFreeMaterial>),
    Text(ScriptHeader::Korvel, "};\n"),
    Text(ScriptHeader::Korvel, "struct FRPlane {\n  int ptr1;\n  int ptr2;\n  int ptr3;\n  int ptr4;\n  int ptr5;\n  int ptr6;\n  int ptr7;\n  int ptr8;\n  int ptr9;\n  int ptr10;\n  vec3_t size;\n  vec3_t origin;\n  vec3_t uvorigin;\n  vec3_t uvsize;\n  vec3_t color;\n  float transparency;\n"),
    DeclaredOnly(ScriptHeader::Korvel, "  import void SetFaceCode(char* code);\n", "FRPlane.SetFaceCode"),
    Text(ScriptHeader::Korvel, "};\n"),
    Text(ScriptHeader::Korvel, "struct TEXT_WINDOW {\n"),
    Bound(ScriptHeader::Korvel, "  import void SetActive(bool active);\n",
          "TEXT_WINDOW.SetActive", 115, &Fn<bind::TextSetActive>),
    Bound(ScriptHeader::Korvel, "  import void SetTransparency(float transp);\n",
          "TEXT_WINDOW.SetTransparency", 116, &Fn<bind::TextSetTransparency>),
    Bound(ScriptHeader::Korvel, "  import void SetEnable(bool enable);\n",
          "TEXT_WINDOW.SetEnable", 117, &Fn<bind::TextSetEnable>),
    Bound(ScriptHeader::Korvel, "  import void SetText(char* text);\n",
          "TEXT_WINDOW.SetText", 118, &Fn<bind::TextSetText>),
    Bound(ScriptHeader::Korvel, "  import void SetColor(vec3_t color);\n",
          "TEXT_WINDOW.SetColor", 119, &Fn<bind::TextSetColor>),
    Bound(ScriptHeader::Korvel, "  import double GetCharSize();\n",
          "TEXT_WINDOW.GetCharSize", 120, &Fn<bind::TextGetCharSize>),
    Bound(ScriptHeader::Korvel, "  import double GetTransparency();\n",
          "TEXT_WINDOW.GetTransparency", 121, &Fn<bind::TextGetTransparency>),
    Text(ScriptHeader::Korvel, "};\n"),
    Bound(ScriptHeader::Korvel, "import LINK* TextWindowCreate(char* text, char* fontname, vec3_t pos, vec3_t size, int charsize, int align);\n",
          "TextWindowCreate", 122, &Fn<bind::TextWindowCreate>),
    Bound(ScriptHeader::Korvel, "import LINK* TextWindowCreateTransp(char* text, char* fontname, vec3_t pos, vec3_t size, int charsize, int align, vec3_t color, float transp);\n",
          "TextWindowCreateTransp", 123, &Fn<bind::TextWindowCreateTransp>),
    Text(ScriptHeader::Korvel, "export self;\nGAME_OBJECT* self;\n"),
    Bound(ScriptHeader::Korvel, "import void GameSpeed(float speed);\n",
          "GameSpeed", 127, &Fn<bind::GameSpeed>),
    Shell(ScriptHeader::Korvel, "import void CloseApp();\n", "CloseApp"),
    Shell(ScriptHeader::Korvel, "import void ShellExecute(char* text);\n", "ShellExecute"),
    DeclaredOnly(ScriptHeader::Korvel, "import void Dialog(char* name);\n", "Dialog"),
    DeclaredOnly(ScriptHeader::Korvel, "import void Scetch(char* name);\n", "Scetch"),
    Text(ScriptHeader::Korvel, "#define NOTIFY_SEE 0x101\n#define NOTIFY_USE 0x102\n#define NOTIFY_TOUCH 0x103\n#define NOTIFY_TOUCH_END 0x104\n"),
    DeclaredOnly(ScriptHeader::Korvel, "import void ActivateRespawn(char* name);\n", "ActivateRespawn"),
    DeclaredOnly(ScriptHeader::Korvel, "import GAME_OBJECT* CloneAt(char* name, vec3_t pos);\n", "CloneAt"),
    DeclaredOnly(ScriptHeader::Korvel, "import void OpenDoor(char* name);\n", "OpenDoor"),
    Text(ScriptHeader::Korvel, "#define ICON_DISABLE -1\n#define ICON_TALK 0\n#define ICON_LOOK 1\n#define ICON_VIEW ICON_LOOK\n#define ICON_TAKE 2\n#define ICON_USE 3\n"),
    DeclaredOnly(ScriptHeader::Korvel, "import void SetActionIcon(int icon);\n", "SetActionIcon"),
    DeclaredOnly(ScriptHeader::Korvel, "import void PickupItem(GAME_OBJECT* item);\n", "PickupItem"),
    DeclaredOnly(ScriptHeader::Korvel, "import void SetTextMessage(char* text);\n", "SetTextMessage"),
    DeclaredOnly(ScriptHeader::Korvel, "import void SetTextHelp(char* text);\n", "SetTextHelp"),
    DeclaredOnly(ScriptHeader::Korvel, "import void PlayDialog(char* name);\n", "PlayDialog"),
    DeclaredOnly(ScriptHeader::Korvel, "import void SwitchAnimaState(GAME_OBJECT* object, int state);\n", "SwitchAnimaState"),
    DeclaredOnly(ScriptHeader::Korvel, "import void CreateAnimation(GAME_OBJECT* object, char* name);\n", "CreateAnimation"),
    Text(ScriptHeader::Korvel, "#define CUR_DISABLE -1\n#define CUR_ARROW 0\n#define CUR_USE 1\n#define CUR_LOOK 2\n#define CUR_TAKE 3\n#define CUR_TALK 4\n#define CUR_NEW_LOC 5\n#define CUR_WALK 6\n#define CUR_RED_ARROW 7\n"),
    Bound(ScriptHeader::Korvel, "import void SetVarFloat(char* name, float value);\n",
          "SetVarFloat", 143, &Fn<bind::SetVarFloat>),
    Bound(ScriptHeader::Korvel, "import void SetVarString(char* name, char* text);\n",
          "SetVarString", 144, &Fn<bind::SetVarString>),
    Bound(ScriptHeader::Korvel, "import double GetVarFloat(char* name);\n",
          "GetVarFloat", 142, &Fn<bind::GetVarFloat>),
    Bound(ScriptHeader::Korvel, "import double ToggleVarFloat(char* name);\n",
          "ToggleVarFloat", 145, &Fn<bind::ToggleVarFloat>),
    Bound(ScriptHeader::Korvel, "import double vecdist(vec3_t a, vec3_t b);\n",
          "vecdist", 146, &Fn<bind::vecdist>),
    Bound(ScriptHeader::Korvel, "import void PutMarkAtDirection(vec3_t initialposition, vec3_t direction, int wallmark_id, float dist, float size, float speed);\n",
          "PutMarkAtDirection", 147, &Fn<bind::PutMarkAtDirection>),
    Bound(ScriptHeader::Korvel, "import int save_enabled;\n",
          "save_enabled", 148, &Var<SaveEnabledAddress>),
    Bound(ScriptHeader::Korvel, "import int menu_enabled;\n",
          "menu_enabled", 149, &Var<MenuEnabledAddress>),
    Bound(ScriptHeader::Korvel, "import unsigned int gameDifficulty;\n",
          "gameDifficulty", 150, &Var<GameDifficultyAddress>),
    Bound(ScriptHeader::Korvel, "import void SaveConfig();\n",
          "SaveConfig", 151, &Fn<bind::SaveConfig>),
    Bound(ScriptHeader::Korvel, "import int player_health;\n",
          "player_health", 152, &Var<PlayerHealthAddress>),
    Bound(ScriptHeader::Korvel, "import int player_force_gun;\n",
          "player_force_gun", 153, &Var<PlayerForceGunAddress>),
    Bound(ScriptHeader::Korvel, "import void SetUpWeapons(bool free_hand);\n",
          "SetUpWeapons", 154, &Fn<bind::SetUpWeapons>),
    DeclaredOnly(ScriptHeader::Korvel, "import void move2selected();\n", "move2selected"),
    DeclaredOnly(ScriptHeader::Korvel, "import int get_weapon_price(int weapon);\n", "get_weapon_price"),
    DeclaredOnly(ScriptHeader::Korvel, "import char* get_weapon_name(int weapon);\n", "get_weapon_name"),
    DeclaredOnly(ScriptHeader::Korvel, "import char* get_gang_name(int gang);\n", "get_gang_name"),
    DeclaredOnly(ScriptHeader::Korvel, "import void set_gang_name(int gang, char* name);\n", "set_gang_name"),
    DeclaredOnly(ScriptHeader::Korvel, "import int get_car_price(int car);\n", "get_car_price"),
    DeclaredOnly(ScriptHeader::Korvel, "import char* get_car_name(int car);\n", "get_car_name"),
    Text(ScriptHeader::Korvel, "struct SerialStream {\n"),
    Bound(ScriptHeader::Korvel, "  import void TransferData(char* p_data, int datasize);\n",
          "SerialStream.TransferData", 155, &Fn<bind::TransferData>),
    Text(ScriptHeader::Korvel, "};\n"),
    KeyCodes(ScriptHeader::Input),
    Text(ScriptHeader::Input, "#define DIM_MOUSE_LEFT_BUTTON 0xF0\n#define DIM_MOUSE_RIGHT_BUTTON 0xF1\n#define DIM_MOUSE_MIDDLE_BUTTON 0xF2\n#define DIM_MOUSE_WHEEL_UP 0xF3\n#define DIM_MOUSE_WHEEL_DOWN 0xF4\n#define DIM_MOUSE_BUTTON_3 0xF5\n#define DIM_MOUSE_BUTTON_4 0xF6\n#define DIM_MOUSE_BUTTON_5 0xF7\n#define DIM_MOUSE_BUTTON_6 0xF8\n#define DIM_MOUSE_BUTTON_7 0xF9\n"),
    Bound(ScriptHeader::Input, "import int mousex;\n",
          "mousex", 136, &Var<MouseXAddress>),
    Bound(ScriptHeader::Input, "import int mousey;\n",
          "mousey", 137, &Var<MouseYAddress>),
    Bound(ScriptHeader::Input, "import char keys[256];\n",
          "keys", 134, &Var<KeysAddress>),
    Bound(ScriptHeader::Input, "import char prevkeys[256];\n",
          "prevkeys", 135, &Var<PrevKeysAddress>),
    Text(ScriptHeader::Input, "#define KB_WALK_FORWARD 0\n#define KB_WALK_BACK 1\n#define KB_WALK_LEFT 2\n#define KB_WALK_RIGHT 3\n#define KB_JUMP 4\n#define KB_DUCK 5\n#define KB_ATTACK 6\n#define KB_USE 7\n#define KB_ZOOM 8\n#define KB_SPEED 9\n#define KB_RELOAD 10\n#define KB_PREV_WEAPON 11\n#define KB_NEXT_WEAPON 12\n#define KB_CONSOLE 13\n#define KB_MENU 14\n#define KB_PAUSE 15\n#define KB_WEAPON_1 20\n#define KB_WEAPON_2 21\n#define KB_WEAPON_3 22\n#define KB_WEAPON_4 23\n#define KB_WEAPON_5 24\n#define KB_WEAPON_6 25\n#define KB_WEAPON_7 26\n#define KB_WEAPON_8 27\n#define KB_WEAPON_9 28\n#define KB_ALT_ATTACK 29\n#define KB_SCREENSHOT 30\n#define KB_QUICKSAVE 31\n#define KB_QUICKLOAD 32\n"),
    Bound(ScriptHeader::Input, "import bool KeyPressed(int key_bind, bool prev = false);\n",
          "KeyPressed", 138, &Fn<bind::KeyPressed>),
    Bound(ScriptHeader::Input, "import void KeyBind(int key, int action);\n",
          "KeyBind", 139, &Fn<bind::KeyBind>),
    Bound(ScriptHeader::Input, "import void FindKeysByAction(int action, int* key1, int* key2);\n",
          "FindKeysByAction", 140, &Fn<bind::FindKeysByAction>),
    Bound(ScriptHeader::Input, "import const char* GetKeyName(int key);\n",
          "GetKeyName", 141, &Fn<bind::GetKeyName>),
    Text(ScriptHeader::Sound, "#define SND_GRP_MUSIC 0\n#define SND_GRP_INTERFACE 1\n#define SND_GRP_AMBIENT 2\n#define SND_GRP_PLAYER 3\n#define SND_GRP_MONSTERS 4\n#define SND_DEFAULT 0\n#define SND_STREAMING 1\n#define SND_LOOPING 2\n#define SND_RELATIVE 4\n#define SND_PERSISTENT 8\n#define SND_ENV_DEFAULT -1\n#define SND_INVALID_SOURCE -1\n"),
    Text(ScriptHeader::Sound, "struct SOUND {\n"),
    Bound(ScriptHeader::Sound, "  import void GroupSolo(int group);\n",
          "SOUND.GroupSolo", 105, &Fn<bind::SoundGroupSolo>),
    Bound(ScriptHeader::Sound, "  import void GroupUnsolo();\n",
          "SOUND.GroupUnsolo", 106, &Fn<bind::SoundGroupUnsolo>),
    Bound(ScriptHeader::Sound, "  import void GroupVolume(int group, float volume);\n",
          "SOUND.GroupVolume", 107, &Fn<bind::SoundGroupVolume>),
    Bound(ScriptHeader::Sound, "  import void MasterVolume(float volume);\n",
          "SOUND.MasterVolume", 108, &Fn<bind::SoundMasterVolume>),
    Bound(ScriptHeader::Sound, "  import int CreateSource(GAME_OBJECT* owner, char* filename, int group, int flags, int loop_delay, vec3_t pos, float volume = 1.0);\n",
          "SOUND.CreateSource", 109, &Fn<bind::SoundCreateSource>),
    Bound(ScriptHeader::Sound, "  import void PlaySource(int source, bool from_start);\n",
          "SOUND.PlaySource", 110, &Fn<bind::SoundPlaySource>),
    Bound(ScriptHeader::Sound, "  import void StopSource(int source);\n",
          "SOUND.StopSource", 111, &Fn<bind::SoundStopSource>),
    Bound(ScriptHeader::Sound, "  import void DeleteSource(int source);\n",
          "SOUND.DeleteSource", 112, &Fn<bind::SoundDeleteSource>),
    Bound(ScriptHeader::Sound, "  import void SetEnvironment(int environment);\n",
          "SOUND.SetEnvironment", 113, &Fn<bind::SoundSetEnvironment>),
    Text(ScriptHeader::Sound, "};\n"),
    Bound(ScriptHeader::Sound, "import SOUND sound;\n",
          "sound", 104, &SoundVariable),
};

// Builds one header by walking the whole table and keeping the rows that carry its tag, so the
// result follows table order and doesn't depend on the order numbers. ScriptHeaderText calls it
// once per header and keeps the strings; call that one for a text, as this builds it anew.
std::string MakeHeaderText(ScriptHeader header) {
  std::string text;
  for (const ScriptApiRow& row : kRows) {
    if (row.header != header) continue;
    if (row.binding == RowBinding::MessageIds) {
      // Ids with no script value (right buttons, system messages) stay out of the header.
      using scene::kScriptAiSound;
// Turns one list entry into one if statement. The stringised name and the script's id form the
// line, and the engine's id isn't used: an entry NAME with engine id 7 and script id 12 adds
// "#define NAME 12", and the same entry with script id 0 adds nothing. The using line above lets
// an id expression in the list name kScriptAiSound without its namespace.
#define KORVEL_HEADER_DEFINE(name, engineId, scriptId) \
  if ((scriptId) != 0) text += "#define " #name " " + std::to_string(scriptId) + "\n";
      // Expands to the if statements one after another, each with its own semicolon, so none
      // follows here. The lines come out in the order of the list.
      SCENE_MESSAGE_IDS(KORVEL_HEADER_DEFINE)
#undef KORVEL_HEADER_DEFINE
      continue;
    }
    // Text, Bound, DeclaredOnly and Shell rows are all copied here. A kind added to RowBinding
    // lands in this branch too, unless it gets a test of its own above.
    if (row.binding != RowBinding::KeyCodes) {
      // Nothing is put between rows, so each declaration has to bring its own line ending; without
      // it the next row would continue the same line, and a #define there would no longer start
      // one.
      text += row.declaration;
      continue;
    }
    // Reached for KeyCodes rows alone. A key named ESCAPE with code 1 gives "#define DIK_ESCAPE
    // 1"; the code is written in decimal and the prefix is added here, so the platform's names
    // must come without it.
    for (const platform::DirectInputKey& key : platform::DirectInputKeys())
      text += "#define DIK_" + std::string(key.name) + " " + std::to_string(key.code) + "\n";
  }
  return text;
}

// Takes the script's text wrapper and hands on the pointer inside it. CloseApp needs no such
// adapter and is registered directly.
void ShellExecuteText(scText text) { core::ShellExecute(text.text); }

}  // namespace

// The span looks straight into the static table, so it stays valid for the whole process and
// copies nothing. It holds every kind of row, which means a reader has to check binding before
// using name or bind: both are null in Text rows, and bind is null in all but Bound rows.
std::span<const ScriptApiRow> ScriptApiRows() { return kRows; }

// Gives a pointer that callers may keep, since the string behind it is static and const. The first
// call builds all three texts, whichever header it asks for.
const char* ScriptHeaderText(ScriptHeader header) {
  // The entries must stand in the order of the ScriptHeader enum, whose value is the index below:
  // Korvel 0, Input 1, Sound 2. A new header needs an entry here at its enum position and a
  // scRegister_Header call in RegisterScriptApi. The language makes sure that the initialisation
  // runs once, even when threads call at the same time.
  static const std::string texts[] = {MakeHeaderText(ScriptHeader::Korvel), MakeHeaderText(ScriptHeader::Input),
                                      MakeHeaderText(ScriptHeader::Sound)};
  // No range check is made, so the header has to be one of the enum's named values.
  return texts[static_cast<int>(header)].c_str();
}

// Sets up the script side in dependent steps: the library, the variable block, the header texts
// and then the bindings. The object variables are taken from targets during this call, and a null
// target is accepted. Shell rows aren't registered here; scripts that use those two names also
// need RegisterShellScriptFunctions.
void RegisterScriptApi(const ScriptApiTargets& targets) {
  // The library is initialised before anything is registered with it. The variables are placed
  // next, because the Var rows ask for their addresses in the last loop.
  scInit();
  (void)PlaceScriptVariables();
  // Passes a pointer into a string kept for the whole process, so it stays good whether the
  // library copies the text or only keeps the pointer. The text also holds names that this
  // function doesn't bind.
  scRegister_Header("korvel", ScriptHeaderText(ScriptHeader::Korvel));
  // The input text uses only built-in types, so it doesn't lean on the korvel text.
  scRegister_Header("input", ScriptHeaderText(ScriptHeader::Input));
  // The sound text names GAME_OBJECT and vec3_t in CreateSource, and only the korvel text declares
  // them, so a script needs korvel ahead of sound.
  scRegister_Header("sound", ScriptHeaderText(ScriptHeader::Sound));
  // The table is constant and its own order is the header order, so pointers to the rows are
  // sorted instead of the rows.
  std::vector<const ScriptApiRow*> bound;
  // Filtering by kind also keeps the order 0 of the other rows out of the sort and their null bind
  // out of the last loop.
  for (const ScriptApiRow& row : kRows)
    if (row.binding == RowBinding::Bound) bound.push_back(&row);
  // std::sort doesn't keep equal elements in place, so two rows with the same order could register
  // in either sequence; distinct numbers make it definite. WriteLog with 1 goes first though
  // vec3_t.Assign, with 11, is the first Bound row in the table, and rand with 8 falls between
  // atan2 and fabs though it's listed after sqrt.
  std::sort(bound.begin(), bound.end(), [](const ScriptApiRow* a, const ScriptApiRow* b) { return a->order < b->order; });
  // Each row registers under its own name. Functions and plain variables ignore targets; only the
  // rows for scene, camera and sound read it.
  for (const ScriptApiRow* row : bound) row->bind(row->name, targets);
}

// Does the two Shell rows by hand, apart from the ordered list, since RegisterScriptApi leaves
// them out. It doesn't initialise the script library; RegisterScriptApi does that. Both names have
// to match their rows in kRows, because nothing here reads the table.
void RegisterShellScriptFunctions() {
  (void)scRegister_Function<core::CloseApp>("CloseApp");
  (void)scRegister_Function<ShellExecuteText>("ShellExecute");
}

namespace bind {

// The handle table keeps an object pointer per slot; a material's id stands in for it,
// so a handle outlives a whole clear and finds the record again by id.
uint32_t MaterialHandle(int id) {
  // Usable ids start at 1. An id of 0 would be stored as a null pointer, which couldn't be told
  // from a failed Resolve, and a negative one can't index the vector, so both give handle 0, which
  // stands for no material.
  if (id <= 0) return 0;
  // Remembers the handle of each id, so asking again for the same material returns the same handle
  // and doesn't fill the table with a new entry per call. It is kept between calls and has no
  // lock, so calls must not overlap on different threads.
  static std::vector<uint32_t> handleOfId;
  static HandleTable* table = nullptr;
  // A handle has meaning only in the table that issued it. If another table has been set since the
  // last call, all remembered handles are dropped. The first call comes through here as well,
  // because table is still null, and clears an empty vector.
  if (table != &scGet_HandleTable()) {
    table = &scGet_HandleTable();
    handleOfId.clear();
  }
  // The id is the index, so the vector needs id + 1 places: with an empty vector, id 5 makes six
  // slots, all 0 for no handle yet, and a later id 3 fits without growing. Slot 0 stays unused.
  // The size follows the largest id seen, not the number of materials.
  if (static_cast<size_t>(id) >= handleOfId.size()) handleOfId.resize(static_cast<size_t>(id) + 1, 0);
  // Taken after the resize, which may move the storage and would leave an earlier reference
  // dangling. Being a reference, it lets the Add below write straight into the remembered slot.
  uint32_t& handle = handleOfId[static_cast<size_t>(id)];
  // Adds when the id has no handle yet, or when the table no longer resolves the old one as a
  // material. The id itself goes in as the pointer value, id 7 as address 7, so it must never be
  // dereferenced; intptr_t widens it to pointer size before the cast. Testing for 0 first spares a
  // lookup.
  if (handle == 0 || !table->Resolve(handle, kHandleKindMaterial))
    handle = table->Add(reinterpret_cast<void*>(static_cast<intptr_t>(id)), kHandleKindMaterial);
  return handle;
}

// The way back from MaterialHandle: handle to id, then id to the material that the manager holds
// now. The result is null when the handle doesn't resolve as a material or there's no material
// manager. Use it for the moment instead of keeping it; the handle is the thing to keep, since
// each call looks the record up afresh.
render::MATERIAL* MaterialOfHandle(uint32_t handle) {
  // Resolve returns the id in the form of a pointer, so it's turned back into a number and not
  // followed. A failed lookup gives null, which becomes 0.
  const intptr_t id = reinterpret_cast<intptr_t>(scGet_HandleTable().Resolve(handle, kHandleKindMaterial));
  // Fetched on each call, so a manager that was put in place later is used and none has to exist
  // when handles are made.
  render::MaterialManager* const materials = render::Meshes().materials;
  // The condition binds as (id > 0 && materials), so GetMaterial is called only with a positive id
  // and an existing manager. Narrowing to int loses nothing, because MaterialHandle started from
  // an int.
  return id > 0 && materials ? materials->GetMaterial(static_cast<int>(id)) : nullptr;
}

}  // namespace bind
}  // namespace game
