// The binding table and the key and action names.
#include "core/KeyBindings.h"

#include <array>

#include "core/Input.h"
#include "core/Log.h"

namespace core {

// Maps key codes to actions and answers, from the input state of this frame or the one before,
// whether an action is pressed. One array, indexed by key code, holds all bindings; the setters
// write it, and the queries scan or index it without caching. Two constant tables translate
// between numbers and names, for the default bindings and for listing. Name lookups return a row,
// not a code: "F1" is row 57 but key code 59, so callers must still read the row's code.
const KeyName kKeyNameTable[kKeyNameCount] = {
    {1, "ESCAPE"}, {2, "1"}, {3, "2"}, {4, "3"}, {5, "4"}, {6, "5"}, {7, "6"}, {8, "7"},
    {9, "8"}, {10, "9"}, {11, "0"}, {12, "-"}, {13, "="}, {14, "BACKSPACE"}, {15, "TAB"},
    {16, "Q"}, {17, "W"}, {18, "E"}, {19, "R"}, {20, "T"}, {21, "Y"}, {22, "U"}, {23, "I"},
    {24, "O"}, {25, "P"}, {26, "["}, {27, "]"}, {28, "ENTER"}, {29, "LEFT_CTRL"},
    {30, "A"}, {31, "S"}, {32, "D"}, {33, "F"}, {34, "G"}, {35, "H"}, {36, "J"}, {37, "K"},
    {38, "L"}, {39, ";"}, {40, "'"}, {41, "`"}, {42, "LEFT_SHIFT"}, {43, "\\"}, {44, "Z"},
    {45, "X"}, {46, "C"}, {47, "V"}, {48, "B"}, {49, "N"}, {50, "M"}, {51, ","}, {52, "."},
    {53, "/"}, {54, "RIGHT_SHIFT"}, {55, "KP_STAR"}, {56, "LEFT_MENU"}, {57, "SPACE"},
    {59, "F1"}, {60, "F2"}, {61, "F3"}, {62, "F4"}, {63, "F5"}, {64, "F6"}, {65, "F7"},
    {66, "F8"}, {67, "F9"}, {68, "F10"}, {71, "KP_HOME"}, {72, "KP_UPARROW"},
    {73, "KP_PGUP"}, {74, "KP_MINUS"}, {75, "KP_LEFTARROW"}, {76, "KP_5"},
    {77, "KP_RIGHTARROW"}, {78, "KP_PLUS"}, {79, "KP_END"}, {80, "KP_DOWNARROW"},
    {81, "KP_PGDN"}, {82, "KP_INS"}, {83, "KP_DEL"}, {87, "F11"}, {88, "F12"},
    {96, "CONTROLLER_UP"}, {97, "CONTROLLER_DOWN"}, {98, "CONTROLLER_LEFT"},
    {99, "CONTROLLER_RIGHT"}, {100, "F13"}, {101, "F14"}, {102, "F15"}, {156, "KP_ENTER"},
    {157, "RIGHT_CTRL"}, {181, "KP_SLASH"}, {183, "PRINTSCR"}, {197, "PAUSE"},
    {199, "HOME"}, {200, "UPARROW"}, {201, "PGUP"}, {203, "LEFTARROW"},
    {205, "RIGHTARROW"}, {207, "END"}, {208, "DOWNARROW"}, {209, "PGDN"}, {210, "INS"},
    {211, "DEL"}, {240, "MOUSE0"}, {241, "MOUSE1"}, {242, "MOUSE2"}, {243, "MWHEELUP"},
    {244, "MWHEELDOWN"}, {245, "MOUSE3"}, {246, "MOUSE4"}, {247, "MOUSE5"},
    {248, "MOUSE6"}, {249, "MOUSE7"}, {250, "CONTROLLER1"}, {251, "CONTROLLER2"},
    {252, "CONTROLLER3"}, {253, "CONTROLLER4"}, {254, "CONTROLLER5"},
    {255, "CONTROLLER6"},
};

// The row count must equal kActionNameCount: missing rows would be zero-filled, and FindActionName
// would then read through a null name. Ids jump from 15 to 20, so a row is not an id: "WEAPON_1"
// is row 16, action 20.
const ActionName kActionNameTable[kActionNameCount] = {
    {0, "WALK_FORWARD"}, {1, "WALK_BACK"}, {2, "WALK_LEFT"}, {3, "WALK_RIGHT"},
    {4, "JUMP"}, {5, "DUCK"}, {6, "ATTACK"}, {7, "USE"}, {8, "ZOOM"}, {9, "SPEED"},
    {10, "RELOAD"}, {11, "PREV_WEAPON"}, {12, "NEXT_WEAPON"}, {13, "CONSOLE"},
    {14, "MENU"}, {15, "PAUSE"}, {20, "WEAPON_1"}, {21, "WEAPON_2"}, {22, "WEAPON_3"},
    {23, "WEAPON_4"}, {24, "WEAPON_5"}, {25, "WEAPON_6"}, {26, "WEAPON_7"},
    {27, "WEAPON_8"}, {28, "WEAPON_9"}, {29, "ALT_ATTACK"}, {30, "SCREENSHOT"},
    {31, "QUICK_SAVE"}, {32, "QUICK_LOAD"},
};

namespace {

using BindingTable = std::array<int32_t, kBindingSlotCount>;

constexpr BindingTable UnboundTable() {
  BindingTable table{};
  // Zero is a real action (WALK_FORWARD), so a zero-filled table would bind every key to it.
  for (int32_t& slot : table) slot = kNoAction;
  return table;
}

BindingTable keyBindings = UnboundTable();  // action per key code; -1 unbound

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (UpperAscii(*a) != UpperAscii(*b)) return false;
  }
  // Equal only if both strings ended together: "F1" against "F10" leaves the loop with '0' still
  // unread and gives false.
  return *a == *b;
}

struct DefaultBinding {
  const char* key;
  Action action;
};

// Every key name here must exist in kKeyNameTable, because ApplyDefaultKeyBindings uses the row it
// finds without checking for -1. The weapon actions are cast from numbers since the enum names
// only the first and last of them.
constexpr DefaultBinding kDefaultBindings[] = {
    {"W", Action::WalkForward}, {"UPARROW", Action::WalkForward},
    {"S", Action::WalkBack}, {"DOWNARROW", Action::WalkBack},
    {"A", Action::WalkLeft}, {"LEFTARROW", Action::WalkLeft},
    {"D", Action::WalkRight}, {"RIGHTARROW", Action::WalkRight},
    {"SPACE", Action::Jump}, {"Z", Action::Duck},
    {"LEFT_CTRL", Action::Attack}, {"MOUSE0", Action::Attack},
    {"E", Action::Use}, {"MOUSE2", Action::Use},
    {"MOUSE1", Action::AltAttack}, {"LEFT_SHIFT", Action::Speed}, {"R", Action::Reload},
    {"[", Action::PrevWeapon}, {"MWHEELUP", Action::PrevWeapon},
    {"]", Action::NextWeapon}, {"MWHEELDOWN", Action::NextWeapon},
    {"'", Action::Console}, {"ESCAPE", Action::Menu},
    {"1", Action(20)}, {"2", Action(21)}, {"3", Action(22)}, {"4", Action(23)},
    {"5", Action(24)}, {"6", Action(25)}, {"7", Action(26)}, {"8", Action(27)},
    {"9", Action(28)},
    {"F5", Action::QuickSave}, {"F9", Action::QuickLoad}, {"PRINTSCR", Action::Screenshot},
};

}  // namespace

bool HasBindingSlot(int keyCode) { return keyCode >= 0 && keyCode < kBindingSlotCount; }

int FindKeyName(const char* name) {
  // A null name fails the loop condition at once and falls through to -1.
  for (int row = 0; name && row < kKeyNameCount; ++row) {
    if (EqualNoCase(kKeyNameTable[row].name, name)) return row;
  }
  return -1;
}

int FindActionName(const char* name) {
  for (int row = 0; name && row < kActionNameCount; ++row) {
    if (EqualNoCase(kActionNameTable[row].name, name)) return row;
  }
  return -1;
}

const char* GetKeyName(int keyCode) {
  for (const KeyName& row : kKeyNameTable) {
    if (row.code == keyCode) return row.name;
  }
  return nullptr;
}

const char* GetActionName(int action) {
  for (const ActionName& row : kActionNameTable) {
    if (row.action == action) return row.name;
  }
  return nullptr;
}

// Both frames are looked up through the current bindings, so rebinding a key also changes the
// answer for the previous frame.
bool KeyPressed(int action, bool prev) {
  const uint8_t* state = prev ? Input().prevkeys : Input().keys;
  for (int key = 0; key < kBindingSlotCount; ++key) {
    // Any nonzero value counts, since a held keyboard key reads 0x80 but a mouse button 1 and a
    // stick direction 1, 2 or 4. Passing kNoAction would match the unbound slots.
    if (keyBindings[key] == action && state[key] != 0) return true;
  }
  return false;
}

bool KeyPressed(Action action, bool prev) { return KeyPressed(int(action), prev); }

// Ascending order decides which key comes first: with the defaults, WALK_FORWARD gives 17 (W) and
// 200 (UPARROW). A third key on the same action is not reported.
void FindKeysByAction(int action, int& key1, int& key2) {
  key1 = key2 = -1;
  for (int key = 0; key < kBindingSlotCount; ++key) {
    if (keyBindings[key] != action) continue;
    if (key1 < 0) {
      key1 = key;
    } else {
      key2 = key;
      return;
    }
  }
}

bool SetKeyBinding(int keyCode, int action) {
  if (!HasBindingSlot(keyCode)) {
    WriteLogParams("Key code %d cannot be bound (codes 0 to %d have a slot)", keyCode,
                   kBindingSlotCount - 1);
    return false;
  }
  // Replaces whatever the key carried. The action id is not checked: 16 is stored and KeyPressed
  // answers for it, but ForEachKeyBinding skips it for having no name.
  keyBindings[keyCode] = action;
  return true;
}

int KeyBinding(int keyCode) { return HasBindingSlot(keyCode) ? keyBindings[keyCode] : kNoAction; }

void ClearKeyBindings() {
  keyBindings = UnboundTable();
}

// Goes through SetKeyBinding, so a default overwrites a user's choice on the same key. For the
// defaults alone, call ClearKeyBindings first.
void ApplyDefaultKeyBindings() {
  for (const DefaultBinding& binding : kDefaultBindings) {
    SetKeyBinding(kKeyNameTable[FindKeyName(binding.key)].code, int(binding.action));
  }
}

void ForEachKeyBinding(const BindingVisitor& visit) {
  for (int key = 0; key < kBindingSlotCount; ++key) {
    if (keyBindings[key] == kNoAction) continue;
    const char* keyName = GetKeyName(key);
    const char* actionName = GetActionName(keyBindings[key]);
    // Both pointers refer to string literals, so the visitor may keep them after the call.
    if (keyName && actionName) visit(keyName, actionName);
  }
}

}  // namespace core
