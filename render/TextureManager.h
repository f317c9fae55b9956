// The texture manager: every texture the game loads from a file or creates by name,
// handed out as its GL texture name and taken back by it. Callers keep the GL name only,
// never a slot. Textures are shared by name through reference counts; a released one
// stays on the GPU (a reloaded level finds it again) until its slot is reused or purged.
// A file that cannot be found or read gives the default texture, so a missing texture
// never stops a load.
//
// Files are found through the search list as name + ".dds", else name + ".tga"; the
// readers are in TextureFiles.h, the upload is the render device's. Main thread, with
// the context current for everything that touches GL.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace render {

class RenderDevice;

struct TextureSlot {
  std::string name;          // lower-cased path of a loaded texture, base name of a named one;
                             // at most 31 characters, empty for a free slot
  int32_t referenceCount = 0;
  int32_t bitsPerPixel = 0;  // 24 or 32 for files; as given for created textures
  int32_t width = 0;         // pixels
  int32_t height = 0;
  uint32_t glName = 0;       // 0: the slot is free
  uint32_t loadFlags = 0;    // TextureFiles.h
};

class TextureManager {
 public:
  TextureManager() = default;
  ~TextureManager() { Clear(); }
  TextureManager(const TextureManager&) = delete;
  TextureManager& operator=(const TextureManager&) = delete;

  // The device every upload goes through; set once it exists (it is built after us).
  void AttachDevice(RenderDevice* renderDevice) { device = renderDevice; }

  // The texture that stands in for what cannot be loaded; the device creates it as
  // "_invalid" at start.
  void SetDefaultTexture(uint32_t glName) { defaultTexture = glName; }
  uint32_t DefaultTexture() const { return defaultTexture; }

  // Records the bits per pixel of a texture its maker filled itself.
  void SetBitsPerPixel(uint32_t glName, int32_t bitsPerPixel);

  // Gets or loads the texture file path (".dds" before ".tga"). Always a usable GL name:
  // the default texture's (one more reference on it) when the file is missing or
  // refused, with a log line saying which, once per level.
  uint32_t LoadTexture(const char* path, uint32_t flags);

  // Without force the reference count drops by one (not below 0) and the texture stays;
  // with force the slot is emptied and the texture deleted. False when no slot holds
  // the name.
  bool ReleaseTexture(uint32_t glName, bool force);

  // Gets or creates an empty texture known by the base name of path; the caller uploads
  // into it.
  uint32_t CreateNamedTexture(const char* path);
  // An empty texture in a slot of its own under the base name of path, even when another
  // slot has that name: for a picture its owner draws and deletes itself (an environment
  // map), which a second owner of the same name must neither overwrite nor lose.
  uint32_t CreateNamedTextureSlot(const char* path);

  // A texture of this size with undefined content (24 bits: RGB, else RGBA): mipmapped
  // and repeating when repeat is non-zero, else clamped without mipmaps. Keeps no name,
  // so every call makes a new one.
  uint32_t CreateTexture(const char* name, int repeat, int width, int height, int bitsPerPixel);

  // The slot holding glName, else slot 0 (empty name).
  const TextureSlot& FindByHandle(uint32_t glName) const;
  // Null unless 1 <= index < Count().
  const TextureSlot* GetSlot(int index) const;
  int Count() const { return static_cast<int>(slots.size()); }

  // Deletes every texture whose reference count is 0 (scene clearing), and forgets which
  // loads failed: the next level tries them again.
  void PurgeUnused();

  // Forgets every slot without deleting the textures (the context is gone, or going).
  void Clear();

 private:
  int FindByName(const std::string& key) const;  // slot from the last one down to 1, or 0
  int FreeSlot();
  void ResetSlot(TextureSlot& slot);
  bool LoadSlot(TextureSlot& slot, const std::string& lowered, uint32_t flags);
  uint32_t GenerateTexture();

  RenderDevice* device = nullptr;
  uint32_t defaultTexture = 0;
  std::vector<TextureSlot> slots;  // slot 0 is never handed out
  // Lower-cased paths whose load failed (and was logged) since the last purge: asked for
  // again in the same level they give the default texture at once, so a broken or huge
  // file is not read, unpacked and refused once per object that names it.
  std::unordered_set<std::string> failedPaths;
  TextureSlot emptySlot;
};

// The key of a texture name: the text after the last backslash up to the last point,
// lower-cased ("Textures\\Stone.tga" gives "stone").
std::string TextureKey(const char* path);

}  // namespace render
