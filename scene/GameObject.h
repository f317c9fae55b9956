// The position node (the bone-carrying node, never used on its own) and GAME_OBJECT,
// the node every object of a level is; the controller base they own; the position
// element of scene files; CreateGameObject.
//
// What this leaves to others: the object element around the position element and the
// object lists (the scene file reader and writer), the controller kinds and the script
// timer (game logic, reached through the seams of scene/NodeServices.h), the bindings
// that turn script handles into the pointers these methods take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/Bone.h"
#include "scene/Link.h"

namespace scene {

struct message;
class SerialStream;
class GAME_OBJECT;

// A bone count read from a file or asked by a script above this is refused: no
// skeleton of the game comes near it, and a lying count must not make a node allocate
// without bound.
constexpr int kMaxBones = 1024;

// The behaviour attached to a GAME_OBJECT, owned and deleted by it. Kinds live in game
// logic; the scene only keeps, clones and deletes them.
class ObjectController {
 public:
  static constexpr int kKindPlain = -1;
  static constexpr int kKindMonster = 1;
  static constexpr int kKindScript = 2;
  static constexpr int kNameSize = 64;  // with the terminator

  ObjectController();
  virtual ~ObjectController() = default;
  virtual void OnEvent(message* /*msg*/) {}
  // A copy for a cloned object, or null when the kind does not copy.
  virtual ObjectController* Clone() const { return nullptr; }
  virtual void Serialize(SerialStream* /*stream*/) {}

  void SetOwner(GAME_OBJECT* object) { owner = object; }
  void SetName(const char* text);  // cut to kNameSize - 1 bytes

  GAME_OBJECT* owner;
  int kind;
  char name[kNameSize];
  // Which class of game logic this is (game/Controller.h), for its checked downcasts:
  // 0 for controllers that are no class of game logic (the tests' own).
  int typeTag = 0;
};

class POSITION_NODE : public LINK {
 public:
  ~POSITION_NODE() override = default;

  int GetType() const override { return kLinkTypeGameNode; }
  // The position element: owner bone and bone count, the bones, the animation links.
  std::string SaveXML() const override;
  void Update(uint32_t timeMs) override { UpdateBones(timeMs); }

  // Every bone's world matrix in index order, then bone 0's box around the others.
  // A parent index outside 0 .. i - 1 hangs the bone on the node's base, as bone 0
  // does; an owner bone outside the parent node's bones takes its bone 0 (identity when
  // it has none). Each of the two is logged once per node.
  void UpdateBones(uint32_t timeMs);
  void UpdateBoneMatrix(int boneIndex);

  // Reads a position element: owner bone id, bone count (refused with a log line when
  // negative or above kMaxBones: the node keeps no bones), the bones by their ids,
  // the animation links by tag (scene/NodeServices.h). False when the count was refused.
  bool LoadXml(const platform::XmlNode& element);

  int BoneCount() const { return static_cast<int>(bones.size()); }
  bool IsBoneIndex(int boneId) const { return boneId >= 0 && boneId < BoneCount(); }
  // The bone of that id, or null outside 0 .. bone count - 1.
  Bone* FindBone(int boneId) { return IsBoneIndex(boneId) ? &bones[static_cast<size_t>(boneId)] : nullptr; }
  const Bone* FindBone(int boneId) const {
    return IsBoneIndex(boneId) ? &bones[static_cast<size_t>(boneId)] : nullptr;
  }
  // count fresh bones (none for 0); false with a log line outside 0 .. kMaxBones.
  bool MakeBones(int count);
  void SetName(const char* text);  // cut to 31 bytes

  char name[32];              // zero-terminated
  std::vector<Bone> bones;    // <= kMaxBones, checked wherever a count comes in
  float viewDistance;         // from the eye, written by the render pass

 protected:
  explicit POSITION_NODE(LINK* parentNode = nullptr);
  // The matrix bone 0 hangs on: the parent node's owner bone, else the identity.
  const core::Matrix4x4& BaseMatrix();
  void LogBadBone(const char* text, int boneIndex, int value);

  bool hasLoggedBadParent = false;
  bool hasLoggedBadOwner = false;
};

class GAME_OBJECT : public POSITION_NODE {
 public:
  explicit GAME_OBJECT(LINK* parentNode = nullptr);
  ~GAME_OBJECT() override;  // deletes the controller first

  // A copy of the object without parent, chain or links, with a clone of the
  // controller (the script's "self" or the owner pointed at the copy) and EM_CREATE
  // posted to it. LINK::CloneTree copies the rest of a tree.
  LINK* Clone() const override;
  // The object element after its name attribute (scene/ObjectXml.cpp): scriptname,
  // selectable, UID, superclass, class and room attributes (escaped), the end of the
  // start tag, the controller's saved state as a variables element, the position.
  std::string SaveXML() const override;

  // Bone methods: a bone id outside 0 .. bone count - 1 does nothing (false).
  bool SetBonePosition(int boneId, core::vec3_t position);
  bool GetBonePosition(int boneId, core::vec3_t& position) const;
  bool SetBoneRotation(int boneId, core::vec3_t eulerDeg);
  bool GetBoneRotation(int boneId, core::vec3_t& eulerDeg) const;
  bool SetBoneScale(int boneId, core::vec3_t scale);
  bool GetBoneScale(int boneId, core::vec3_t& scale) const;
  bool SetBoneCenter(int boneId, core::vec3_t centre);
  bool GetBoneBBox(int boneId, double& radius, core::vec3_t& halfSize) const;
  bool SetBoneBBox(int boneId, double radius, core::vec3_t halfSize);
  // Moves the bone along its own world axes by delta's length.
  void MoveBoneLocal(int boneId, core::vec3_t delta);
  // A row of the bone's world matrix: param 1 elements 0, 4, 8; 2: 1, 5, 9; 0: 2, 6, 10.
  // Any other param leaves result as it was.
  void GetBoneVector(int boneId, int param, core::vec3_t& result) const;
  // Copies position and rotation of other's bone 0 into this bone 0; null, or either
  // object without bones, does nothing.
  void Align(const GAME_OBJECT* other);
  // link hangs on this object and joins the end of its chain; null does nothing.
  void Attach(LINK* link);
  void AttachAnimation(ANILINK* link);
  // A script timer due after intervalMs from now, repeated repeatCount times, attached
  // as an animation link; returns the id its EM_TIME messages carry, 0 when none was made.
  int CreateTimer(int intervalMs, int repeatCount = 1);
  void Selectable(bool isSelectable) { selectable = isSelectable ? 1 : 0; }
  // The controller when it is a monster AI, else null.
  ObjectController* GetAI() const;
  const char* GetObjectName() const { return name; }

  ObjectController* GetController() const { return controller; }
  // Replaces the controller (deleting the old one) by the factory's choice for name.
  void CreateController(const char* controllerName, const platform::XmlNode* element);
  // Takes ownership of controller (deleting the old one); null leaves none.
  void SetController(ObjectController* newController);
  bool LoadPosition(const platform::XmlNode& element) { return LoadXml(element); }

  int objectClass;      // class code; 1 is the player
  int superclass;       // 2 monsters
  uint32_t flags;       // bit 0: the object has an occluder child
  int room;             // index of the room of a static object; -1 none
  int isCollected;      // set by the visibility collection, cleared by the render target
  uint8_t selectable;   // 1 when the cursor may pick the object

 private:
  ObjectController* controller;  // owned; null for none
};

constexpr uint32_t kObjectHasOccluders = 1;

// The bone that carries node, by the one rule for owner bone ids from files and
// scripts, checked at every use: the parent's bone ownerBoneId when it has one, else
// the parent's bone 0; null when the parent is no position node or has no bones.
const Bone* OwnerBone(const LINK& node);
// That bone's world matrix; the identity without one.
const core::Matrix4x4& OwnerBoneMatrix(const LINK& node);
// The same, with an id outside the parent's bones logged once per node through
// hasLoggedBadOwner; nodeName names the node in that line.
const core::Matrix4x4& OwnerBoneMatrix(const LINK& node, const char* nodeName, bool& hasLoggedBadOwner);

// The script function: an object with bonecount bones (none for 0 or less; above
// kMaxBones is refused with a log line), bone 0 at pos with a box from its origin to
// size, every other bone on bone 0; the controller from scriptname, the name scriptname
// without ".scv"; EM_CREATE posted. The object belongs to no list.
GAME_OBJECT* CreateGameObject(int boneCount, const char* scriptName, core::vec3_t pos,
                              core::vec3_t size);

// The child nodes of an object element, by tag, in document order: each kind that has
// registered is made on the object, attached and read (a reader that fails has its
// node deleted); a node tag no kind has claimed yet is kept as an element written back
// unchanged; other children (position, variables, text) are not nodes and are skipped.
// After an occluder the object's kObjectHasOccluders flag is set.
void ReadChildNodes(GAME_OBJECT& object, const platform::XmlNode& objectElement, int listKind);

}  // namespace scene
