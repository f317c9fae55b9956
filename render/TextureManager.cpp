/*
 * Keeps GL textures in a table of reference-counted slots, so that a name asked for again gives
 * the texture already made. A load searches the table first; on a miss it takes a slot, reads the
 * file through LoadDDS or LoadTGA and uploads the images through the device. A path that fails is
 * remembered, and the default texture is handed out in its place. Slot 0 is not given out, so
 * index 0 can mean "not found", and a GL name of 0 marks an empty slot. A plain release just
 * lowers the count: the texture stays until FreeSlot reuses its slot or PurgeUnused deletes it.
 */
#include "render/TextureManager.h"

#include <vector>

#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "core/Cp1251.h"
#include "core/Log.h"
#include "core/ResourceFile.h"
#include "render/GlTable.h"
#include "render/RenderDevice.h"
#include "render/TextureFiles.h"

namespace render {
namespace {

constexpr size_t kMaxSlotName = 31;  // the slot record's 32 characters with the terminator
constexpr int kSlotGrowth = 10;

// "Текстура не найдена: %s"
constexpr const char* kTextureNotFound =
    "\xd2\xe5\xea\xf1\xf2\xf3\xf0\xe0 \xed\xe5 \xed\xe0\xe9\xe4\xe5\xed\xe0: %s";

// The most a texture file can need: a cube map of six 4096 x 4096 faces of 32 bits with
// their mip levels (6 * 64 MiB * 4/3), or one 8192 x 8192 picture with its levels. A pack
// entry that says it unpacks to more is refused before a byte is unpacked.
constexpr uint32_t kMaxTextureFileBytes = 512u << 20;

void ReadWholeFile(const std::string& name, std::vector<uint8_t>& bytes) {
  core::ResourceFile file;
  file.Open(name, kMaxTextureFileBytes);
  bytes.resize(file.GetSize());
  // Cuts the vector to what was really read, so the readers check their sizes against bytes that
  // are there.
  bytes.resize(file.Read(bytes.data(), bytes.size()));
}

// The directory goes first, so a point in its name is not taken for an extension: "a.b\wall" gives
// "wall". A null path gives an empty name.
std::string BaseName(const char* path) {
  std::string text = path ? path : "";
  if (const size_t slash = text.rfind('\\'); slash != std::string::npos) text.erase(0, slash + 1);
  if (const size_t point = text.rfind('.'); point != std::string::npos) text.erase(point);
  return text;
}

}  // namespace

std::string TextureKey(const char* path) { return core::LowerCp1251(BaseName(path)); }

uint32_t TextureManager::GenerateTexture() {
  GLuint name = 0;
  gl.GenTextures(1, &name);
  return name;
}

// The slot owns its GL texture, so the name is deleted before the record is overwritten and the
// name lost.
void TextureManager::ResetSlot(TextureSlot& slot) {
  if (slot.glName != 0) gl.DeleteTextures(1, &slot.glName);
  slot = TextureSlot();
}

// Compares case as it stands. Slots with a count of 0 match too, which brings an unused texture
// back without loading it again.
int TextureManager::FindByName(const std::string& key) const {
  for (int i = Count() - 1; i >= 1; --i) {
    if (slots[i].glName != 0 && slots[i].name == key) return i;
  }
  return 0;
}

// Callers must set referenceCount soon, since a slot left at 0 is taken by the next call. An empty
// table grows to ten slots and gives 1.
int TextureManager::FreeSlot() {
  for (int i = 1; i < Count(); ++i) {
    if (slots[i].glName == 0 || slots[i].referenceCount == 0) {
      ResetSlot(slots[i]);
      return i;
    }
  }
  const int index = slots.empty() ? 1 : Count();
  slots.resize(slots.size() + kSlotGrowth);
  return index;
}

uint32_t TextureManager::LoadTexture(const char* path, uint32_t flags) {
  const std::string key = TextureKey(path);
  if (const int found = FindByName(key); found != 0) {
    // A hit ignores flags: the texture keeps those of its first load.
    ++slots[found].referenceCount;
    return slots[found].glName;
  }
  const std::string lowered = core::LowerCp1251(path ? path : "");
  if (!failedPaths.contains(lowered)) {
    const int index = FreeSlot();
    // Taken after FreeSlot, whose resize can move the slots and break older references.
    TextureSlot& slot = slots[index];
    slot.glName = GenerateTexture();
    if (LoadSlot(slot, lowered, flags)) {
      slot.referenceCount = 1;
      return slot.glName;
    }
    ResetSlot(slot);
    failedPaths.insert(lowered);
  }
  for (int i = 1; i < Count(); ++i) {
    // The default texture's slot gains a reference, so that the caller's later ReleaseTexture of
    // this name is balanced.
    if (defaultTexture != 0 && slots[i].glName == defaultTexture) {
      ++slots[i].referenceCount;
      break;
    }
  }
  return defaultTexture;
}

bool TextureManager::LoadSlot(TextureSlot& slot, const std::string& lowered, uint32_t flags) {
  slot.loadFlags = flags;
  const bool isDds = core::ResourceFile().Locate(lowered + ".dds");
  if (!isDds && !core::ResourceFile().Locate(lowered + ".tga")) {
    WriteLogParams(kTextureNotFound, lowered.c_str());
    return false;
  }
  // The images point into these bytes, which must therefore live until the upload loop ends.
  std::vector<uint8_t> bytes;
  ReadWholeFile(lowered + (isDds ? ".dds" : ".tga"), bytes);
  GLint maxSize = 0;
  gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  TextureFileImages file;
  const float textureLod = core::cvar::r_texture_lod ? core::cvar::r_texture_lod->Float() : 0.0f;
  const bool isRead = isDds ? LoadDDS(bytes, flags, textureLod, maxSize, file)
                            : LoadTGA(bytes, flags, maxSize, file);
  bool isUploaded = isRead && device;
  for (TextureImage& image : file.images) {
    if (!device) break;
    image.textureName = slot.glName;
    // The upload stands left of &&, so one failure doesn't stop the remaining images.
    isUploaded = device->UploadTexture(&image) && isUploaded;
  }
  // A DDS file counts as loaded once its levels are read; a TGA file by its upload.
  if (!(isDds ? isRead && device : isUploaded)) {
    WriteLogParams(isDds ? "Error loading DDS %s" : "Error loading TGA %s", lowered.c_str());
    return false;
  }
  slot.width = file.width;
  slot.height = file.height;
  slot.bitsPerPixel = file.bitsPerPixel;
  slot.name = lowered.substr(0, kMaxSlotName);
  return true;
}

// True means the name was found, not that the texture was deleted. With force it is deleted
// whatever its count.
bool TextureManager::ReleaseTexture(uint32_t glName, bool force) {
  if (Count() < 2) return false;
  for (int i = 1; i < Count(); ++i) {
    TextureSlot& slot = slots[i];
    if (slot.glName != glName || glName == 0) continue;
    if (force) {
      ResetSlot(slot);
    } else if (slot.referenceCount > 0) {
      --slot.referenceCount;
    }
    return true;
  }
  return false;
}

void TextureManager::SetBitsPerPixel(uint32_t glName, int32_t bitsPerPixel) {
  for (TextureSlot& slot : slots) {
    if (slot.glName == glName && glName != 0) slot.bitsPerPixel = bitsPerPixel;
  }
}

// Gives a GL name without an image; the caller binds and fills it. Unlike TextureKey, the name
// keeps its case.
uint32_t TextureManager::CreateNamedTexture(const char* path) {
  const std::string name = BaseName(path);
  if (const int found = FindByName(name); found != 0) {
    ++slots[found].referenceCount;
    return slots[found].glName;
  }
  return CreateNamedTextureSlot(path);
}

uint32_t TextureManager::CreateNamedTextureSlot(const char* path) {
  TextureSlot& slot = slots[FreeSlot()];
  slot.glName = GenerateTexture();
  slot.referenceCount = 1;
  slot.name = BaseName(path).substr(0, kMaxSlotName);
  return slot.glName;
}

uint32_t TextureManager::CreateTexture(const char* name, int repeat, int width, int height, int bitsPerPixel) {
  if (const int found = FindByName(TextureKey(name)); found != 0) {
    ++slots[found].referenceCount;
    return slots[found].glName;
  }
  TextureSlot& slot = slots[FreeSlot()];
  slot.glName = GenerateTexture();
  slot.width = width;
  slot.height = height;
  slot.bitsPerPixel = bitsPerPixel;
  slot.referenceCount = 1;
  TextureImage image;
  image.textureName = slot.glName;
  // A nonzero repeat turns on mipmaps as well as wrapping.
  image.mipmaps = repeat != 0;
  image.wrapS = image.wrapT = repeat != 0 ? kWrapRepeat : kWrapClamp;
  image.width = width;
  image.height = height;
  image.pixelFormat = bitsPerPixel == 24 ? PixelFormat::Rgb : PixelFormat::Rgba;
  image.dataSize = static_cast<int32_t>(static_cast<int64_t>(width) * height * (bitsPerPixel == 24 ? 3 : 4));
  if (device) (void)device->UploadTexture(&image);
  return slot.glName;
}

const TextureSlot& TextureManager::FindByHandle(uint32_t glName) const {
  for (int i = 1; i < Count(); ++i) {
    if (glName != 0 && slots[i].glName == glName) return slots[i];
  }
  // With no match the caller still gets a valid record, slot 0 or emptySlot, and needs no null
  // test.
  return slots.empty() ? emptySlot : slots[0];
}

const TextureSlot* TextureManager::GetSlot(int index) const {
  return index >= 1 && index < Count() ? &slots[index] : nullptr;
}

void TextureManager::PurgeUnused() {
  // Forgetting the failures lets a path that was missing before be tried again.
  failedPaths.clear();
  for (int i = 1; i < Count(); ++i) {
    if (slots[i].referenceCount == 0) ResetSlot(slots[i]);
  }
}

// Drops the records without deleting the GL textures, whose names stay valid for whoever holds
// them.
void TextureManager::Clear() {
  failedPaths.clear();
  slots.clear();
  slots.shrink_to_fit();
}

}  // namespace render
