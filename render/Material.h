// Materials: how one sub-mesh is drawn (the shader of "shader_setup.xml" that draws it,
// the textures that feed the shader, how they wrap, the specular colour, the UV shift
// scripts and animations move, the surface kind weapons read). A material comes from
// "<path>.MAT.TXT" (key and value lines) or, when there is none, "<path>.MAT.XML" (one
// `material` element).
//
// The one MaterialManager keeps every record at a stable address (meshes, scripts, UV
// animations and render targets keep MATERIAL pointers) and addresses them by id; id 0
// is the reserved empty record, so 0 means "no material" everywhere. Textures reach GL
// through the seam main fills (the texture manager); tests give recording fakes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/Vector.h"

namespace render {

// Texture flags of a material, handed to every texture load.
constexpr uint32_t kMaterialMipmaps = 0x1;
constexpr uint32_t kMaterialRepeatS = 0x2;
constexpr uint32_t kMaterialRepeatT = 0x4;
constexpr uint32_t kMaterialMirrorS = 0x10;
constexpr uint32_t kMaterialMirrorT = 0x20;
constexpr uint32_t kMaterialWaterNormal = 0x40;
constexpr uint32_t kMaterialFullQuality = 0x80;

constexpr int kMaterialNameSize = 32;     // 31 characters and the terminator
constexpr int kMaterialMapNameSize = 64;  // 63 characters and the terminator
constexpr int kMaterialLineSize = 128;    // a .MAT.TXT line: 127 characters and the terminator
constexpr int kMaterialMapSlots = 4;      // terrain maps, intensity maps
constexpr int kMaterialInitialCount = 2048;
constexpr int kMaterialGrowStep = 10;

// Surface kinds, from a suffix of the material's name.
constexpr int kSurfaceKindCount = 17;  // 0 none, 1 "_stone" .. 16 "_rubber"
int SurfaceKindOfName(std::string_view name);

struct MATERIAL {
  char name[kMaterialNameSize];  // the path of a text file, the `name` of an XML one
  int32_t ownSlotIndex;          // the record's id; 0 = never used
  int32_t referenceCount;
  int32_t keepLevel;             // the free-slot search takes the lowest unreferenced one
  char diffuseMap[kMaterialMapNameSize];
  char lightMap[kMaterialMapNameSize];
  char normalMap[kMaterialMapNameSize];
  uint32_t textureFlags;         // kMaterial* bits; kMaterialMipmaps after a reset
  uint8_t areTexturesLoaded;     // set by the first LoadTextures
  char terrainMaps[kMaterialMapSlots][kMaterialMapNameSize];    // filled in file order
  char intensityMaps[kMaterialMapSlots][kMaterialMapNameSize];
  char shaderName[kMaterialNameSize];  // "_decal" and names with "_water" mean more
  uint32_t diffuseTexture;       // GL texture names, 0 none
  uint32_t lightMapTexture;
  uint32_t normalMapTexture;     // ordinary shaders
  uint32_t waterNormalTexture;   // the normal map of a "_water" shader
  float specularColor[4];        // red, green, blue, alpha
  uint32_t terrainTextures[kMaterialMapSlots];
  uint32_t intensityTextures[kMaterialMapSlots];
  core::vec3_t uvShift;          // moved by scripts and the UV animation, applied by drawing
  core::vec3_t uvAnimationState;
  core::vec3_t uvRotationPoint;
  int32_t shaderIndex;           // in the shader table; -1 until resolved
  int32_t surfaceKind;           // 0 .. 16

  // Script methods of MATERIAL.
  void GetUVShift(core::vec3_t& out) const { out = uvShift; }
  void SetUVShift(core::vec3_t shift) { uvShift = shift; }
};

// What materials need of the texture manager and the shader table; main fills it.
// Empty members do nothing (load gives 0, find gives -1).
struct MaterialTextures {
  std::function<uint32_t(const char* name, uint32_t flags)> load;
  std::function<void(uint32_t glName)> release;  // one reference, never forced
  std::function<int(const char* shaderName)> findShader;
};

class MaterialManager {
 public:
  // 2048 never-used records.
  explicit MaterialManager(MaterialTextures textures = {});
  ~MaterialManager();
  MaterialManager(const MaterialManager&) = delete;
  MaterialManager& operator=(const MaterialManager&) = delete;

  void SetTextures(MaterialTextures seam) { textures = std::move(seam); }

  // The id of the material of path's base name (one more reference), or a record
  // loaded anew from path + ".MAT.TXT" or ".MAT.XML"; force makes a new record always.
  // 0 when neither file loads (nothing logged; the caller names the material); such a
  // path is not read again until the next purge.
  [[nodiscard]] int LoadMaterial(const char* path, int keepLevel, bool force);
  // A new empty record under the lower-cased name with one reference; -1 when a record
  // of that name exists.
  [[nodiscard]] int CreateMaterial(const char* name, int keepLevel);
  // The record, or null for an id outside the table; id 0 is the reserved empty record.
  MATERIAL* GetMaterial(int id);
  // One reference less; at 0 the record is reset. False for an id outside the table or
  // a record without references.
  bool Release(int id);
  // Resets every unreferenced record from the last id down to 1 (scene clearing).
  void PurgeUnused();
  // Resets every record and empties the table.
  void Clear();

  // Loads the record's textures once and resolves its shader.
  void LoadTextures(MATERIAL& material);
  // LoadMaterial of a drawn material (keep level 255, shared) with its textures loaded:
  // the material a node asks for by name. 0 when it does not load.
  [[nodiscard]] int LoadMaterialWithTextures(const char* path);
  // Releases the record's textures and returns it to its defaults; the id, reference
  // count and keep level stay.
  void ResetMaterial(MATERIAL& material);

  int Count() const { return static_cast<int>(records.size()); }

 private:
  int FreeSlot();
  int TakeSlot();
  void Grow(int newCount);
  bool LoadMaterialFile(MATERIAL& material, const char* path);

  std::deque<MATERIAL> records;  // a deque never moves what it holds when it grows
  MaterialTextures textures;
  // Lower-cased paths that did not load since the last purge.
  std::unordered_set<std::string> failedPaths;
};

// The two readers, without the manager: they fill a reset record. ParseMaterialText
// takes the bytes of a .MAT.TXT file; ParseMaterialXml those of a .MAT.XML file and
// returns false when it does not parse or holds no `material` element. fileName names
// the file in log lines.
void ParseMaterialText(MATERIAL& material, std::string_view text, const char* fileName);
[[nodiscard]] bool ParseMaterialXml(MATERIAL& material, std::string_view text, const char* fileName);
// A record's defaults: no maps, no shader, flags kMaterialMipmaps, shader index -1.
void ClearMaterialFields(MATERIAL& material);

}  // namespace render
