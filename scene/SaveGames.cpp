// Save games: the files of <game folder>/saves, "quicksave.sav" and "savegame_000.sav"
// to "savegame_999.sav". A save is a fixed header, written and read field by field in
// little-endian order whatever the machine, followed by the scene document:
//   0       magic "SAV\0"
//   4       thumbnail, 256 x 128 pixels of blue, green, red, alpha, rows bottom up
//   131076  local time as eight u16: year, month, day of week, day, hour, minute,
//           second, milliseconds
//   131092  u32 difficulty (the script variable "gameDifficulty")
//   131096  the scene document, to the end of the file, without a terminating zero
//
// Writing goes to "<name>.tmp" beside the save and is renamed over it only once every
// byte is on the disk: the old save once was truncated first, so a failed or killed
// save lost it. A leftover ".tmp" is no slot. Headers are read as untrusted: a file
// shorter than the header or with another magic is not a save.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/Log.h"
#include "core/ResourceList.h"
#include "scene/HookCall.h"
#include "scene/Scene.h"

namespace scene {

namespace {

constexpr uint32_t kSaveMagic = 0x00564153;  // "SAV\0" read as a little-endian u32
constexpr int kShotWidth = 256;
constexpr int kShotHeight = 128;
constexpr size_t kShotBytes = kShotWidth * kShotHeight * 4;
constexpr size_t kTimeOffset = 4 + kShotBytes;
constexpr size_t kDifficultyOffset = kTimeOffset + 16;
constexpr size_t kHeaderBytes = kDifficultyOffset + 4;
static_assert(kHeaderBytes == 131096);
constexpr size_t kSaveTextSize = 33;  // the caller's buffer, with the terminator

// "Быстрое сохранение не найдено!"
constexpr const char* kNoQuickSave =
    "\xC1\xFB\xF1\xF2\xF0\xEE\xE5 \xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xE5 \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED\xEE!";
// "Новый слот"
constexpr const char* kNewSlotText = "\xCD\xEE\xE2\xFB\xE9 \xF1\xEB\xEE\xF2";

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

void PutU16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
void PutU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint16_t GetU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
uint32_t GetU32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

uint16_t ClampU16(int value) { return static_cast<uint16_t>(value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : value); }

// "quicksave" for a negative slot, else "savegame_%.3d".
std::string SlotName(int slot) {
  if (slot < 0) return "quicksave";
  char name[32];
  std::snprintf(name, sizeof name, "savegame_%.3d", slot);
  return name;
}

// The pixels scaled to the thumbnail by the nearest pixel; black when there are none.
void PutThumbnail(uint8_t* at, int width, int height, const std::vector<uint8_t>& pixels) {
  const bool hasPicture = width > 0 && height > 0 && pixels.size() >= static_cast<size_t>(width) * height * 4;
  for (int y = 0; y < kShotHeight; ++y) {
    for (int x = 0; x < kShotWidth; ++x) {
      uint8_t* const out = at + (static_cast<size_t>(y) * kShotWidth + x) * 4;
      if (!hasPicture) {
        out[0] = out[1] = out[2] = 0;
        out[3] = 255;
        continue;
      }
      const size_t from = (static_cast<size_t>(y * height / kShotHeight) * width + x * width / kShotWidth) * 4;
      std::memcpy(out, &pixels[from], 4);
    }
  }
}

// The header of a save file, or false when the file is missing, shorter than a header
// or of another magic (each but the missing file logged).
bool ReadHeader(const std::string& path, std::vector<uint8_t>& header, File* keepOpen = nullptr) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  header.assign(kHeaderBytes, 0);
  if (std::fread(header.data(), 1, kHeaderBytes, file.get()) != kHeaderBytes) {
    WriteLogParams("%s: shorter than a save header of %zu bytes; not a save.", path.c_str(), kHeaderBytes);
    return false;
  }
  if (GetU32(header.data()) != kSaveMagic) {
    WriteLogParams("%s: no save magic; not a save.", path.c_str());
    return false;
  }
  if (keepOpen) *keepOpen = std::move(file);
  return true;
}

bool Exists(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  return file != nullptr;
}

}  // namespace

std::string Scene::SaveFolder() const {
  const std::string folder = core::GetResourceList().GameFolder() + "/saves";
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    WriteLogParams("Cannot make the save folder %s: %s", folder.c_str(), std::strerror(errno));
  }
  return folder;
}

bool Scene::SaveGame(int slot) {
  if (hooks.saveGame) return hooks.saveGame(slot);
  if (slot < kQuickSaveSlot || slot > kLastSaveSlot) return false;
  const std::string path = SaveFolder() + "/" + SlotName(slot) + ".sav";

  std::vector<uint8_t> header(kHeaderBytes, 0);
  PutU32(header.data(), kSaveMagic);
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  if (!AskHook(hooks.grabScreen, false, width, height, pixels)) width = height = 0;
  PutThumbnail(header.data() + 4, width, height, pixels);
  int milliseconds = 0;
  const std::tm time = LocalTime(&milliseconds);
  const int fields[8] = {time.tm_year + 1900, time.tm_mon + 1, time.tm_wday, time.tm_mday,
                         time.tm_hour,        time.tm_min,     time.tm_sec,  milliseconds};
  for (int i = 0; i < 8; ++i) PutU16(header.data() + kTimeOffset + 2 * i, ClampU16(fields[i]));
  PutU32(header.data() + kDifficultyOffset, AskHook(hooks.gameDifficulty, 0u));
  const std::string document = WriteSceneXml();

  const std::string temporary = path + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    WriteLogParams("Cannot write %s: %s", temporary.c_str(), std::strerror(errno));
    return false;
  }
  bool isWritten = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  isWritten = isWritten && std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
  if (isWritten) CallHook(hooks.savedFirstBlock);
  isWritten = isWritten && std::fwrite(document.data(), 1, document.size(), file) == document.size();
  isWritten = isWritten && std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
  isWritten = std::fclose(file) == 0 && isWritten;
  if (!isWritten || std::rename(temporary.c_str(), path.c_str()) != 0) {
    WriteLogParams("Cannot write %s: %s; the old save is kept.", path.c_str(), std::strerror(errno));
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

void Scene::LoadGame(int slot) {
  if (hooks.loadGame) {
    hooks.loadGame(slot);
    return;
  }
  const std::string path = SaveFolder() + "/" + SlotName(slot) + ".sav";
  std::vector<uint8_t> header;
  File file;
  if (!ReadHeader(path, header, &file)) return;
  const uint32_t difficulty = GetU32(header.data() + kDifficultyOffset);
  CallHook(hooks.setGameDifficulty, difficulty);
  WriteLogParams("Difficulty set to %i", static_cast<int>(difficulty));
  std::string text;
  char block[65536];
  for (size_t count; (count = std::fread(block, 1, sizeof block, file.get())) > 0;) text.append(block, count);
  file.reset();
  // The document ends at its first zero byte, as it always did.
  LoadLevelFromText(std::string_view(text.c_str()));
}

void Scene::QuickLoad() {
  if (hooks.quickLoad) {
    hooks.quickLoad();
    return;
  }
  if (!Exists(SaveFolder() + "/quicksave.sav")) {
    Notify(kNoQuickSave, kNotifyError);
    return;
  }
  activeSaveSlot = kQuickSaveSlot;
  CallLoad();
}

int Scene::GetSlotCount() {
  const std::string folder = SaveFolder();
  int count = 0;
  for (int slot = kQuickSaveSlot; slot <= kLastSaveSlot; ++slot) {
    if (Exists(folder + "/" + SlotName(slot) + ".sav")) ++count;
  }
  CallHook(hooks.resetSaveShot);
  return count;
}

// The n-th existing save, counting the quick save first and then the slots upwards.
void Scene::SetActiveSlot(int slot, bool isShotLoaded) {
  if (slot == -1) {
    activeSaveSlot = kNewSaveSlot;
    CallHook(hooks.resetSaveShot);
    return;
  }
  const std::string folder = SaveFolder();
  int seen = 0;
  for (int number = kQuickSaveSlot; number <= kLastSaveSlot && slot >= 0; ++number) {
    const std::string path = folder + "/" + SlotName(number) + ".sav";
    if (!Exists(path) || seen++ < slot) continue;
    activeSaveSlot = number;
    std::vector<uint8_t> header;
    if (isShotLoaded && hooks.showSaveShot && ReadHeader(path, header)) {
      hooks.showSaveShot(std::vector<uint8_t>(header.begin() + 4, header.begin() + 4 + kShotBytes));
    }
    return;
  }
}

void Scene::GetSaveText(char* out) {
  if (activeSaveSlot == kNewSaveSlot) {
    std::snprintf(out, kSaveTextSize, "%s\x01\x01", kNewSlotText);
    return;
  }
  const std::string name = SlotName(activeSaveSlot);
  std::vector<uint8_t> header;
  if (!ReadHeader(SaveFolder() + "/" + name + ".sav", header)) {
    std::snprintf(out, kSaveTextSize, "%s\x01\x01", name.c_str());
    return;
  }
  const uint8_t* time = header.data() + kTimeOffset;
  char text[64];
  std::snprintf(text, sizeof text, "%s\x01%.2d-%.2d-%.2d\x01%.2d-%.2d-%.2d", name.c_str(), GetU16(time + 6),
                GetU16(time + 2), GetU16(time), GetU16(time + 8), GetU16(time + 10), GetU16(time + 12));
  // A year of five digits makes the text of slot 999 one byte longer than the buffer:
  // it is cut, never written past.
  const size_t length = strnlen(text, kSaveTextSize - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
}

void Scene::CallSave() {
  int slot = activeSaveSlot;
  if (slot == kNewSaveSlot) {
    const std::string folder = SaveFolder();
    slot = 0;
    while (slot <= kLastSaveSlot && Exists(folder + "/" + SlotName(slot) + ".sav")) ++slot;
    if (slot > kLastSaveSlot) return;
  }
  isSaveRequested = true;
  saveSlot = slot;
}

void Scene::CallLoad() {
  Delete(kDeleteAll);
  message load = MakeMessage(EM_LOADLEVEL, kSystemTarget);
  load.lparam = 1;
  queue.push_back(load);
}

}  // namespace scene
