// The message record objects post to each other through the scene, and the message
// ids. Scripts declare the same record as `struct message`, so its 32-bit layout is
// fixed: 104 bytes, no padding. Where the record names an object (p_target, and the
// parameters that carry objects) it holds a node handle (scene/NodeServices.h), never a
// pointer: a record that outlives its target resolves to null.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scene {

struct message {
  char targetname[32];  // zero-terminated; looked up only when p_target is 0
  uint32_t p_target;    // node handle; kSystemTarget in system records
  int32_t message_id;
  int32_t lparam;
  int32_t rparam;
  int32_t i[14];        // further parameters; floats travel as their bit patterns
};

static_assert(sizeof(message) == 104, "scripts see the record with this size");
static_assert(offsetof(message, p_target) == 32 && offsetof(message, message_id) == 36 &&
                  offsetof(message, lparam) == 40 && offsetof(message, rparam) == 44 && offsetof(message, i) == 48,
              "scripts read the fields at these offsets");

// Message ids, under the names scripts declare: the one list of them. Each row is
// X(name, engine id, id in the "korvel" header); a header id of 0 keeps the
// name out of the header. The engine's constants below and the header's #define lines
// (game/ScriptApi.cpp) are both generated from it.
#define SCENE_MESSAGE_IDS(X)                                                        \
  X(EM_COLLISION, 1, 1)                                                             \
  X(EM_MOUSEOVER, 2, 2)                                                             \
  X(EM_CREATE, 3, 3)                                                                \
  X(EM_DESTROY, 4, 4) /* after delivery the dispatcher deletes the target */        \
  X(EM_TIME, 5, 5)                                                                  \
  X(EM_LMOUSEDOWN, 6, 6) /* declared for scripts; never sent */                     \
  X(EM_RESUME, 7, 7) /* declared for scripts; never sent */                         \
  X(EM_LBUTTONDOWN, 8, 8)                                                           \
  X(EM_LBUTTONUP, 9, 9)                                                             \
  X(EM_SETFOCUS, 10, 10)                                                            \
  X(EM_KILLFOCUS, 11, 11)                                                           \
  X(EM_NOTIFY, 12, 12)                                                              \
  X(EM_SOUND, 13, 13)                                                               \
  X(EM_DAMAGE, 14, 14)                                                              \
  X(EN_ANIMATION, 15, 15)                                                           \
  X(EM_AISOUND, 16, kScriptAiSound) /* the one id scripts see differently */        \
  X(EM_RBUTTONDOWN, 17, 0)                                                          \
  X(EM_RBUTTONUP, 18, 0)                                                            \
  X(EM_LOADLEVEL, 0x800, 0) /* lparam 1: the saved game of the active slot */       \
  X(EM_DELETESCENE, 0x801, 0) /* lparam: the class mask of SCENE.Delete */

// The named exception of the list: the "korvel" header scripts were written against
// defines EM_AISOUND as 13, the id of EM_SOUND, while the engine posts AI sounds as 16.
// Scripts keep comparing with 13, so the header keeps 13; an AI sound reaches a
// script's handler as 16 all the same.
constexpr int32_t kScriptAiSound = 13;

#define SCENE_MESSAGE_CONSTANT(name, engineId, scriptId) constexpr int32_t name = engineId;
SCENE_MESSAGE_IDS(SCENE_MESSAGE_CONSTANT)
#undef SCENE_MESSAGE_CONSTANT

// Ids with this bit are addressed to the scene itself.
constexpr int32_t kSystemMessageBit = 0x800;
// The target field of system records: a fixed number, never resolved as a handle.
constexpr uint32_t kSystemTarget = 0xFFFF;

inline bool IsSystemMessage(int32_t id) { return (id & kSystemMessageBit) != 0; }

// A record with every field zero but the id and target.
inline message MakeMessage(int32_t id, uint32_t target) {
  message m{};
  m.message_id = id;
  m.p_target = target;
  return m;
}

}  // namespace scene
