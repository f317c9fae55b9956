// Actions and the keys bound to them. Game code asks whether an action is pressed,
// never for a physical key. Each key code 0 to 254 carries at most one action; code
// 255 (CONTROLLER6) has a name but no binding slot and cannot be bound. Key and action
// names are what config.cfg, the console and scripts use. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace core {

// Action ids as config.cfg and scripts number them; 16 to 19 name no action.
enum class Action : int32_t {
  WalkForward = 0,
  WalkBack = 1,
  WalkLeft = 2,
  WalkRight = 3,
  Jump = 4,
  Duck = 5,
  Attack = 6,
  Use = 7,
  Zoom = 8,
  Speed = 9,
  Reload = 10,
  PrevWeapon = 11,
  NextWeapon = 12,
  Console = 13,
  Menu = 14,
  Pause = 15,
  Weapon1 = 20,  // to Weapon9 = 28
  Weapon9 = 28,
  AltAttack = 29,
  Screenshot = 30,
  QuickSave = 31,
  QuickLoad = 32,
};

constexpr int kNoAction = -1;
constexpr int kBindingSlotCount = 255;  // key codes 0 to 254
constexpr int kKeyNameCount = 120;
constexpr int kActionNameCount = 29;

struct KeyName {
  int32_t code;
  const char* name;
};
struct ActionName {
  int32_t action;
  const char* name;
};

// The names, in ascending key code and in action table order.
extern const KeyName kKeyNameTable[kKeyNameCount];
extern const ActionName kActionNameTable[kActionNameCount];

// The row of the first name equal to the text without regard to (ASCII) case; -1 none.
int FindKeyName(const char* name);
int FindActionName(const char* name);

// The name of a key code or an action id, or null when it has none.
const char* GetKeyName(int keyCode);
const char* GetActionName(int action);

// True when some key bound to the action is down this frame, or with prev in the
// frame before; comparing the two gives press and release edges. Walks the 255 slots.
bool KeyPressed(Action action, bool prev = false);
bool KeyPressed(int action, bool prev = false);

// The lowest and the second-lowest key code bound to the action; -1 where none.
void FindKeysByAction(int action, int& key1, int& key2);

// Puts the action (-1 unbinds) on the key. A key code without a slot (255, or any
// code outside 0..254, as scripts may pass) is refused with a log line: false.
bool SetKeyBinding(int keyCode, int action);

// Whether the key code has a binding slot (0 to 254).
bool HasBindingSlot(int keyCode);

// The action on the key, -1 when unbound or without a slot.
int KeyBinding(int keyCode);

// Every slot unbound.
void ClearKeyBindings();
// Binds the default keys; other slots keep what they hold.
void ApplyDefaultKeyBindings();

// Calls visit(key name, action name) for every bound key in ascending key code,
// skipping keys and actions without a name: "bindlist" and config.cfg.
using BindingVisitor = std::function<void(const char* keyName, const char* actionName)>;
void ForEachKeyBinding(const BindingVisitor& visit);

}  // namespace core
