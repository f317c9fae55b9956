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

// Message ids, under the names scripts declare.
constexpr int32_t EM_COLLISION = 1;
constexpr int32_t EM_MOUSEOVER = 2;
constexpr int32_t EM_CREATE = 3;
constexpr int32_t EM_DESTROY = 4;       // after delivery the dispatcher deletes the target
constexpr int32_t EM_TIME = 5;
constexpr int32_t EM_LMOUSEDOWN = 6;    // declared for scripts; never sent
constexpr int32_t EM_RESUME = 7;        // declared for scripts; never sent
constexpr int32_t EM_LBUTTONDOWN = 8;
constexpr int32_t EM_LBUTTONUP = 9;
constexpr int32_t EM_SETFOCUS = 10;
constexpr int32_t EM_KILLFOCUS = 11;
constexpr int32_t EM_NOTIFY = 12;
constexpr int32_t EM_SOUND = 13;
constexpr int32_t EM_DAMAGE = 14;
constexpr int32_t EN_ANIMATION = 15;
constexpr int32_t EM_AISOUND = 16;
constexpr int32_t EM_RBUTTONDOWN = 17;
constexpr int32_t EM_RBUTTONUP = 18;
constexpr int32_t EM_LOADLEVEL = 0x800;    // lparam 1: the saved game of the active slot
constexpr int32_t EM_DELETESCENE = 0x801;  // lparam: the class mask of SCENE.Delete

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
