// The one table of physical keys. Each row is an SDL scancode (the USB usage of the key's
// position) with the two codes the engine knows that key by:
// - the virtual-key code (the Windows VK numbering of a US keyboard) that the console's
//   key handling and the event pump use; 0 when the key has none;
// - the DirectInput scan code that config.cfg, key names, bindings and scripts use.
// Positions, not labels: on an AZERTY keyboard the key DirectInput called "Q" is still
// code 16, as it was. Typed characters come separately as Char events.
#include <SDL.h>

#include "platform/Event.h"
#include "platform/InputDevices.h"
#include "platform/InputDevicesLocal.h"

namespace platform {
namespace {

struct KeyRow {
  SDL_Scancode scancode;          // SDL_SCANCODE_UNKNOWN: SDL never reports the key
  unsigned char virtualKey;       // 0: none
  unsigned char directInputCode;  // 1..0xEF
  const char* name;               // DirectInput's name without "DIK_"; null: scripts have none
};

// In DirectInput order, which follows the rows of the keyboard. Keys of Japanese and
// NEC keyboards that SDL has no scancode for are listed for their script names only.
constexpr KeyRow kKeyRows[] = {
    // scancode, virtual key, DirectInput code, script name
    {SDL_SCANCODE_ESCAPE, 0x1B, 0x01, "ESCAPE"},
    {SDL_SCANCODE_1, '1', 0x02, "1"},
    {SDL_SCANCODE_2, '2', 0x03, "2"},
    {SDL_SCANCODE_3, '3', 0x04, "3"},
    {SDL_SCANCODE_4, '4', 0x05, "4"},
    {SDL_SCANCODE_5, '5', 0x06, "5"},
    {SDL_SCANCODE_6, '6', 0x07, "6"},
    {SDL_SCANCODE_7, '7', 0x08, "7"},
    {SDL_SCANCODE_8, '8', 0x09, "8"},
    {SDL_SCANCODE_9, '9', 0x0A, "9"},
    {SDL_SCANCODE_0, '0', 0x0B, "0"},
    {SDL_SCANCODE_MINUS, 0xBD, 0x0C, "MINUS"},
    {SDL_SCANCODE_EQUALS, 0xBB, 0x0D, "EQUALS"},
    {SDL_SCANCODE_BACKSPACE, 0x08, 0x0E, "BACK"},
    {SDL_SCANCODE_TAB, 0x09, 0x0F, "TAB"},
    {SDL_SCANCODE_Q, 'Q', 0x10, "Q"},
    {SDL_SCANCODE_W, 'W', 0x11, "W"},
    {SDL_SCANCODE_E, 'E', 0x12, "E"},
    {SDL_SCANCODE_R, 'R', 0x13, "R"},
    {SDL_SCANCODE_T, 'T', 0x14, "T"},
    {SDL_SCANCODE_Y, 'Y', 0x15, "Y"},
    {SDL_SCANCODE_U, 'U', 0x16, "U"},
    {SDL_SCANCODE_I, 'I', 0x17, "I"},
    {SDL_SCANCODE_O, 'O', 0x18, "O"},
    {SDL_SCANCODE_P, 'P', 0x19, "P"},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0x1A, "LBRACKET"},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0x1B, "RBRACKET"},
    {SDL_SCANCODE_RETURN, 0x0D, 0x1C, "RETURN"},
    {SDL_SCANCODE_LCTRL, 0x11, 0x1D, "LCONTROL"},
    {SDL_SCANCODE_A, 'A', 0x1E, "A"},
    {SDL_SCANCODE_S, 'S', 0x1F, "S"},
    {SDL_SCANCODE_D, 'D', 0x20, "D"},
    {SDL_SCANCODE_F, 'F', 0x21, "F"},
    {SDL_SCANCODE_G, 'G', 0x22, "G"},
    {SDL_SCANCODE_H, 'H', 0x23, "H"},
    {SDL_SCANCODE_J, 'J', 0x24, "J"},
    {SDL_SCANCODE_K, 'K', 0x25, "K"},
    {SDL_SCANCODE_L, 'L', 0x26, "L"},
    {SDL_SCANCODE_SEMICOLON, 0xBA, 0x27, "SEMICOLON"},
    {SDL_SCANCODE_APOSTROPHE, 0xDE, 0x28, "APOSTROPHE"},
    {SDL_SCANCODE_GRAVE, 0xC0, 0x29, "GRAVE"},
    {SDL_SCANCODE_LSHIFT, 0x10, 0x2A, "LSHIFT"},
    {SDL_SCANCODE_BACKSLASH, 0xDC, 0x2B, "BACKSLASH"},
    {SDL_SCANCODE_Z, 'Z', 0x2C, "Z"},
    {SDL_SCANCODE_X, 'X', 0x2D, "X"},
    {SDL_SCANCODE_C, 'C', 0x2E, "C"},
    {SDL_SCANCODE_V, 'V', 0x2F, "V"},
    {SDL_SCANCODE_B, 'B', 0x30, "B"},
    {SDL_SCANCODE_N, 'N', 0x31, "N"},
    {SDL_SCANCODE_M, 'M', 0x32, "M"},
    {SDL_SCANCODE_COMMA, 0xBC, 0x33, "COMMA"},
    {SDL_SCANCODE_PERIOD, 0xBE, 0x34, "PERIOD"},
    {SDL_SCANCODE_SLASH, 0xBF, 0x35, "SLASH"},
    {SDL_SCANCODE_RSHIFT, 0x10, 0x36, "RSHIFT"},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A, 0x37, "MULTIPLY"},
    {SDL_SCANCODE_LALT, 0x12, 0x38, "LMENU"},
    {SDL_SCANCODE_SPACE, 0x20, 0x39, "SPACE"},
    {SDL_SCANCODE_CAPSLOCK, 0x14, 0x3A, "CAPITAL"},
    {SDL_SCANCODE_F1, 0x70, 0x3B, "F1"},
    {SDL_SCANCODE_F2, 0x71, 0x3C, "F2"},
    {SDL_SCANCODE_F3, 0x72, 0x3D, "F3"},
    {SDL_SCANCODE_F4, 0x73, 0x3E, "F4"},
    {SDL_SCANCODE_F5, 0x74, 0x3F, "F5"},
    {SDL_SCANCODE_F6, 0x75, 0x40, "F6"},
    {SDL_SCANCODE_F7, 0x76, 0x41, "F7"},
    {SDL_SCANCODE_F8, 0x77, 0x42, "F8"},
    {SDL_SCANCODE_F9, 0x78, 0x43, "F9"},
    {SDL_SCANCODE_F10, 0x79, 0x44, "F10"},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0x45, "NUMLOCK"},
    {SDL_SCANCODE_SCROLLLOCK, 0x91, 0x46, "SCROLL"},
    {SDL_SCANCODE_KP_7, 0x67, 0x47, "NUMPAD7"},
    {SDL_SCANCODE_KP_8, 0x68, 0x48, "NUMPAD8"},
    {SDL_SCANCODE_KP_9, 0x69, 0x49, "NUMPAD9"},
    {SDL_SCANCODE_KP_MINUS, 0x6D, 0x4A, "SUBTRACT"},
    {SDL_SCANCODE_KP_4, 0x64, 0x4B, "NUMPAD4"},
    {SDL_SCANCODE_KP_5, 0x65, 0x4C, "NUMPAD5"},
    {SDL_SCANCODE_KP_6, 0x66, 0x4D, "NUMPAD6"},
    {SDL_SCANCODE_KP_PLUS, 0x6B, 0x4E, "ADD"},
    {SDL_SCANCODE_KP_1, 0x61, 0x4F, "NUMPAD1"},
    {SDL_SCANCODE_KP_2, 0x62, 0x50, "NUMPAD2"},
    {SDL_SCANCODE_KP_3, 0x63, 0x51, "NUMPAD3"},
    {SDL_SCANCODE_KP_0, 0x60, 0x52, "NUMPAD0"},
    {SDL_SCANCODE_KP_PERIOD, 0x6E, 0x53, "DECIMAL"},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0x56, nullptr},
    {SDL_SCANCODE_F11, 0x7A, 0x57, "F11"},
    {SDL_SCANCODE_F12, 0x7B, 0x58, "F12"},
    {SDL_SCANCODE_F13, 0, 0x64, "F13"},
    {SDL_SCANCODE_F14, 0, 0x65, "F14"},
    {SDL_SCANCODE_F15, 0, 0x66, "F15"},
    {SDL_SCANCODE_UNKNOWN, 0, 0x70, "KANA"},
    {SDL_SCANCODE_UNKNOWN, 0, 0x79, "CONVERT"},
    {SDL_SCANCODE_UNKNOWN, 0, 0x7B, "NOCONVERT"},
    {SDL_SCANCODE_UNKNOWN, 0, 0x7D, "YEN"},
    {SDL_SCANCODE_KP_EQUALS, 0, 0x8D, "NUMPADEQUALS"},
    {SDL_SCANCODE_UNKNOWN, 0, 0x90, "CIRCUMFLEX"},
    {SDL_SCANCODE_UNKNOWN, 0, 0x91, "AT"},
    {SDL_SCANCODE_UNKNOWN, 0, 0x92, "COLON"},
    {SDL_SCANCODE_UNKNOWN, 0, 0x93, "UNDERLINE"},
    {SDL_SCANCODE_UNKNOWN, 0, 0x94, "KANJI"},
    {SDL_SCANCODE_UNKNOWN, 0, 0x95, "STOP"},
    {SDL_SCANCODE_UNKNOWN, 0, 0x96, "AX"},
    {SDL_SCANCODE_UNKNOWN, 0, 0x97, "UNLABELED"},
    {SDL_SCANCODE_KP_ENTER, 0x0D, 0x9C, "NUMPADENTER"},
    {SDL_SCANCODE_RCTRL, 0x11, 0x9D, "RCONTROL"},
    {SDL_SCANCODE_KP_COMMA, 0, 0xB3, "NUMPADCOMMA"},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F, 0xB5, "DIVIDE"},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C, 0xB7, "SYSRQ"},
    {SDL_SCANCODE_RALT, 0x12, 0xB8, "RMENU"},
    {SDL_SCANCODE_PAUSE, 0x13, 0xC5, "PAUSE"},
    {SDL_SCANCODE_HOME, 0x24, 0xC7, "HOME"},
    {SDL_SCANCODE_UP, 0x26, 0xC8, "UP"},
    {SDL_SCANCODE_PAGEUP, 0x21, 0xC9, "PRIOR"},
    {SDL_SCANCODE_LEFT, 0x25, 0xCB, "LEFT"},
    {SDL_SCANCODE_RIGHT, 0x27, 0xCD, "RIGHT"},
    {SDL_SCANCODE_END, 0x23, 0xCF, "END"},
    {SDL_SCANCODE_DOWN, 0x28, 0xD0, "DOWN"},
    {SDL_SCANCODE_PAGEDOWN, 0x22, 0xD1, "NEXT"},
    {SDL_SCANCODE_INSERT, 0x2D, 0xD2, "INSERT"},
    {SDL_SCANCODE_DELETE, 0x2E, 0xD3, "DELETE"},
    {SDL_SCANCODE_LGUI, 0x5B, 0xDB, "LWIN"},
    {SDL_SCANCODE_RGUI, 0x5C, 0xDC, "RWIN"},
    {SDL_SCANCODE_APPLICATION, 0x5D, 0xDD, "APPS"},
    {SDL_SCANCODE_UNKNOWN, 0, 0xDE, "POWER"},
    {SDL_SCANCODE_UNKNOWN, 0, 0xDF, "SLEEP"},
};

// Scancodes run to SDL_NUM_SCANCODES (512), so both lookups are direct arrays, filled
// from the rows at compile time.
struct KeyLookup {
  unsigned char virtualKeys[SDL_NUM_SCANCODES] = {};
  unsigned char directInputCodes[SDL_NUM_SCANCODES] = {};
};

constexpr KeyLookup BuildKeyLookup() {
  KeyLookup lookup;
  for (const KeyRow& row : kKeyRows) {
    if (row.scancode == SDL_SCANCODE_UNKNOWN) continue;
    lookup.virtualKeys[row.scancode] = row.virtualKey;
    lookup.directInputCodes[row.scancode] = row.directInputCode;
  }
  return lookup;
}

// A scancode listed twice would let the later row silently win, and a DirectInput code
// of 0 or from 0xF0 up would read as no key or as a mouse or controller button.
constexpr bool RowsAreSound() {
  bool isListed[SDL_NUM_SCANCODES] = {};
  for (const KeyRow& row : kKeyRows) {
    if (row.directInputCode == 0 || row.directInputCode >= 0xF0) return false;
    if (row.scancode == SDL_SCANCODE_UNKNOWN) continue;
    if (isListed[row.scancode]) return false;
    isListed[row.scancode] = true;
  }
  return true;
}
static_assert(RowsAreSound(), "each scancode once, each with a keyboard DirectInput code");

constexpr KeyLookup kKeyLookup = BuildKeyLookup();

bool IsScancode(int scancode) { return scancode >= 0 && scancode < SDL_NUM_SCANCODES; }

constexpr int CountNamedKeys() {
  int count = 0;
  for (const KeyRow& row : kKeyRows) count += row.name ? 1 : 0;
  return count;
}

struct NamedKeys {
  DirectInputKey keys[CountNamedKeys()];
};

constexpr NamedKeys BuildNamedKeys() {
  NamedKeys named{};
  int index = 0;
  for (const KeyRow& row : kKeyRows) {
    if (row.name) named.keys[index++] = DirectInputKey{row.name, row.directInputCode};
  }
  return named;
}

constexpr NamedKeys kNamedKeys = BuildNamedKeys();

}  // namespace

std::span<const DirectInputKey> DirectInputKeys() { return kNamedKeys.keys; }

int VirtualKeyFromScancode(int scancode) {
  return IsScancode(scancode) ? kKeyLookup.virtualKeys[scancode] : 0;
}

int DirectInputCodeOfScancode(int scancode) {
  return IsScancode(scancode) ? kKeyLookup.directInputCodes[scancode] : 0;
}

}  // namespace platform
