// The material manager and the two material readers. Records live in a deque, so a
// growing table never moves one; the free-slot search reuses the unreferenced record of
// lowest keep level. Names longer than their fields are cut with one log line, as are
// text lines over 127 characters.
#include "render/Material.h"

#include <cstring>
#include <string>

#include "core/CLocale.h"
#include "core/Console.h"
#include "core/Cp1251.h"
#include "core/Log.h"
#include "platform/Xml.h"
#include "render/ResourceBytes.h"
#include "render/TextInt.h"
#include "scene/XmlColor.h"

namespace render {

namespace {

// The index of a suffix is its surface kind, so reordering the table changes the kinds that
// materials get. Index 0 means none and is not searched.
constexpr const char* kSurfaceSuffixes[kSurfaceKindCount] = {
    "",        "_stone",   "_asphalt", "_wood",     "_metal",  "_glass", "_tin",   "_grass",   "_ground",
    "_sand",   "_water",   "_plaster", "_concrete", "_brick",  "_tile",  "_linoleum", "_rubber"};

// Copies text into a field of fieldSize bytes; a longer text is cut to fieldSize - 1
// characters and the cut is logged once, naming the file and what was cut.
template <size_t fieldSize>
void CopyField(char (&field)[fieldSize], std::string_view text, const char* fileName, const char* what) {
  size_t length = text.size();
  if (length >= fieldSize) {
    // text is a view that need not end in a zero, so its length is passed along with the pointer.
    WriteLogParams("%s: %s longer than %d characters, cut: %.*s", fileName, what, int(fieldSize - 1),
                   int(length), text.data());
    length = fieldSize - 1;
  }
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// The bits of one axis: 2 mirrors, 3 sets neither bit, and any other number, 0 included, repeats.
uint32_t TilingBits(int value, uint32_t repeat, uint32_t mirror) {
  if (value == 2) return mirror;
  if (value == 3) return 0;
  return repeat;
}

// Compares CP1251 bytes after folding their case, so Cyrillic names match as well as Latin ones.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (core::LowerCp1251(a[i]) != core::LowerCp1251(b[i])) return false;
  }
  return true;
}

// The text after the last backslash (or slash) up to its last point.
std::string_view MaterialBaseName(std::string_view path) {
  // The folder goes first, so a point in a folder name does not count: "maps.old\wall.v2.tga"
  // gives "wall.v2".
  const size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  const size_t dot = path.rfind('.');
  if (dot != std::string_view::npos) path = path.substr(0, dot);
  return path;
}

// Reads one "key value" line; an unknown key is ignored. The counters and tiling numbers belong to
// the caller because they must last from line to line. For keys with a single field, a later line
// replaces an earlier one.
void ParseMaterialLine(MATERIAL& material, const char* line, int& terrainCount, int& intensityCount,
                       int& tilingU, int& tilingV, const char* fileName) {
  char key[kMaterialLineSize];
  int pos = 0;
  core::GetToken(line, key, sizeof key, pos);
  if (key[0] == '\0') return;
  // The whole rest of the line is the value, so a file name may hold spaces. The test gives a key
  // without a value an empty text and keeps the view from starting past the terminator.
  const std::string_view value(line + pos < line + std::strlen(line) ? line + pos : "");
  if (std::strcmp(key, "diffuse_map") == 0) {
    CopyField(material.diffuseMap, value, fileName, "diffuse_map");
  } else if (std::strcmp(key, "normal_map") == 0) {
    CopyField(material.normalMap, value, fileName, "normal_map");
  } else if (std::strcmp(key, "light_map") == 0) {
    CopyField(material.lightMap, value, fileName, "light_map");
  } else if (std::strcmp(key, "terrain_map") == 0) {
    // A fifth map is ignored; the four slots already filled stay as they are.
    if (terrainCount < kMaterialMapSlots) CopyField(material.terrainMaps[terrainCount++], value, fileName, key);
  } else if (std::strcmp(key, "intensity_map") == 0) {
    if (intensityCount < kMaterialMapSlots) {
      CopyField(material.intensityMaps[intensityCount++], value, fileName, key);
    }
  } else if (std::strcmp(key, "tiling_u") == 0) {
    tilingU = ParseIntC(std::string(value).c_str());
  } else if (std::strcmp(key, "tiling_v") == 0) {
    tilingV = ParseIntC(std::string(value).c_str());
  } else if (std::strcmp(key, "shader") == 0) {
    CopyField(material.shaderName, value, fileName, "shader");
  } else if (std::strcmp(key, "specular_color") == 0) {
    char number[kMaterialLineSize];
    // Reads on from where the key ended. Only red, green and blue come from the file; alpha keeps
    // the value of the reset.
    for (int i = 0; i < 3; ++i) {
      core::GetToken(line, number, sizeof number, pos);
      material.specularColor[i] = float(core::ParseDoubleC(number));
    }
  }
}

}  // namespace

// A suffix counts anywhere in the name, in the case the table has, and the last match in table
// order wins: "floor_wood_tile" gives 14 for "_tile", not 3 for "_wood".
int SurfaceKindOfName(std::string_view name) {
  int kind = 0;
  for (int i = 1; i < kSurfaceKindCount; ++i) {
    if (name.find(kSurfaceSuffixes[i]) != std::string_view::npos) kind = i;
  }
  return kind;
}

// Keeps the three bookkeeping fields across the assignment that empties the rest. It forgets
// texture names without releasing them, so a record with loaded textures must go through
// ResetMaterial instead.
void ClearMaterialFields(MATERIAL& material) {
  const int32_t id = material.ownSlotIndex;
  const int32_t references = material.referenceCount;
  const int32_t keep = material.keepLevel;
  material = MATERIAL{};
  material.ownSlotIndex = id;
  material.referenceCount = references;
  material.keepLevel = keep;
  material.textureFlags = kMaterialMipmaps;
  material.shaderIndex = -1;
}

// Lines end at a line feed, carriage returns are dropped; a line over 127 characters
// keeps its first 127.
void ParseMaterialText(MATERIAL& material, std::string_view text, const char* fileName) {
  int terrainCount = 0;
  int intensityCount = 0;
  int tilingU = 1;
  int tilingV = 1;
  char line[kMaterialLineSize];
  int length = 0;
  bool isCut = false;
  auto endLine = [&] {
    line[length] = '\0';
    if (isCut) WriteLogParams("%s: a line longer than %d characters, cut: %s", fileName, kMaterialLineSize - 1, line);
    ParseMaterialLine(material, line, terrainCount, intensityCount, tilingU, tilingV, fileName);
    length = 0;
    isCut = false;
  };
  for (const char c : text) {
    if (c == '\n') {
      endLine();
    } else if (c == '\r') {
      continue;
    } else if (c == '\0') {
      continue;  // a zero would end the line early for the tokenizer
    } else if (length < kMaterialLineSize - 1) {
      line[length++] = c;
    } else {
      // length stays at 127, which leaves line[127] for the terminator that endLine writes.
      isCut = true;
    }
  }
  // A last line without a line feed still counts; a text that ends in one adds nothing here.
  if (length > 0) endLine();
  // Added once all lines are read, on top of the mipmap bit of a reset record. tiling_u 2 with no
  // tiling_v gives 0x1 | 0x10 | 0x4 = 0x15.
  material.textureFlags |= TilingBits(tilingU, kMaterialRepeatS, kMaterialMirrorS);
  material.textureFlags |= TilingBits(tilingV, kMaterialRepeatT, kMaterialMirrorT);
}

bool ParseMaterialXml(MATERIAL& material, std::string_view text, const char* fileName) {
  platform::XmlDocument document;
  if (!document.Parse(text)) {
    WriteLogParams("%s: %s", fileName, document.ErrorText().c_str());
    return false;
  }
  const platform::XmlNode* element = nullptr;
  // Takes the first top-level `material` element and passes over other nodes, such as comments.
  for (const platform::XmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
    if (node->IsElement() && node->Name() == "material") {
      element = node;
      break;
    }
  }
  if (!element) return false;
  // A missing attribute reads as empty text, which leaves its field empty, and LoadTextures skips
  // a map with an empty name.
  auto attribute = [&](const char* name) -> std::string_view {
    const char* value = element->Attribute(name);
    return value ? value : "";
  };
  const std::string_view name = attribute("name");
  CopyField(material.name, name, fileName, "name");
  // Taken from the full attribute, since the copy in the field may have lost its suffix to the
  // cut.
  material.surfaceKind = SurfaceKindOfName(name);
  const char* tilingU = element->Attribute("tiling_u");
  const char* tilingV = element->Attribute("tiling_v");
  material.textureFlags |= TilingBits(tilingU ? ParseIntC(tilingU) : 1, kMaterialRepeatS, kMaterialMirrorS);
  material.textureFlags |= TilingBits(tilingV ? ParseIntC(tilingV) : 1, kMaterialRepeatT, kMaterialMirrorT);
  CopyField(material.shaderName, attribute("shader"), fileName, "shader");
  CopyField(material.diffuseMap, attribute("diffuse_map"), fileName, "diffuse_map");
  CopyField(material.lightMap, attribute("light_map"), fileName, "light_map");
  CopyField(material.normalMap, attribute("normal_map"), fileName, "normal_map");
  for (const platform::XmlNode* colour = element->FirstChildElement("specular_color"); colour;
       colour = colour->NextSiblingElement("specular_color")) {
    scene::StoreColor(material.specularColor, scene::ReadXmlColor(*colour));
  }
  return true;
}

MaterialManager::MaterialManager(MaterialTextures textures) : textures(std::move(textures)) {
  Grow(kMaterialInitialCount);
}

MaterialManager::~MaterialManager() { Clear(); }

void MaterialManager::Grow(int newCount) {
  while (Count() < newCount) {
    // The cleared record has ownSlotIndex 0, the mark by which FreeSlot finds a record that was
    // never used.
    ClearMaterialFields(records.emplace_back(MATERIAL{}));
  }
}

// The first never-used record of ids 1 .. count - 1 at once; else the unreferenced one
// of lowest keep level below 65535 (the first on ties), reset.
int MaterialManager::FreeSlot() {
  if (Count() < 2) return -1;
  int candidate = -1;
  for (int id = 1; id < Count(); ++id) {
    const MATERIAL& material = records[size_t(id)];
    // This wins over a candidate found earlier, so no old record is reused while a never-used one
    // remains.
    if (material.ownSlotIndex == 0) return id;
    // With unreferenced keep levels 255, 10 and 10 the first 10 is taken. A keep level of 65535 or
    // more shields a record from this reuse, though not from PurgeUnused.
    if (material.referenceCount == 0 && material.keepLevel < 65535 &&
        (candidate < 0 || material.keepLevel < records[size_t(candidate)].keepLevel)) {
      candidate = id;
    }
  }
  if (candidate >= 0) ResetMaterial(records[size_t(candidate)]);
  return candidate;
}

int MaterialManager::TakeSlot() {
  int id = FreeSlot();
  if (id < 0) {
    // A full table of 2048 hands out id 2048 and grows to 2058 records, which leaves nine spare.
    // After Clear the count is 0 and the id is 1, so that record 0 stays reserved.
    id = Count() == 0 ? 1 : Count();
    Grow(id + kMaterialGrowStep);
  }
  return id;
}

int MaterialManager::LoadMaterial(const char* path, int keepLevel, bool force) {
  if (!path) return 0;
  const std::string_view baseName = MaterialBaseName(path);
  if (!force) {
    for (int id = 1; id < Count(); ++id) {
      MATERIAL& material = records[size_t(id)];
      // The name test passes over slots whose load failed: they keep an id but have no name. A
      // match keeps the record's own keep level and ignores the one passed in.
      if (material.ownSlotIndex != 0 && material.name[0] != '\0' && EqualsNoCase(material.name, baseName)) {
        ++material.referenceCount;
        return id;
      }
    }
  }
  const std::string lowerPath = core::LowerCp1251(path);
  // Tested before a slot is taken, so asking again for a bad path neither reads files nor uses up
  // a record. This holds with force too.
  if (failedPaths.contains(lowerPath)) return 0;
  const int id = TakeSlot();
  MATERIAL& material = records[size_t(id)];
  // Set before the file is read, because the reset inside LoadMaterialFile preserves exactly these
  // three fields.
  material.ownSlotIndex = id;
  material.referenceCount = 1;
  material.keepLevel = keepLevel;
  if (LoadMaterialFile(material, path)) return id;
  // The slot keeps its id but no references: the next search takes it again.
  material.referenceCount = 0;
  failedPaths.insert(lowerPath);
  return 0;
}

bool MaterialManager::LoadMaterialFile(MATERIAL& material, const char* path) {
  ResetMaterial(material);
  std::string text;
  const std::string textName = std::string(path) + ".MAT.TXT";
  // A text file that can be read settles the matter, whatever its lines hold; the XML file is
  // tried only when there is no readable text file.
  if (ReadResourceBytes(textName, text)) {
    CopyField(material.name, path, textName.c_str(), "name");
    // From the whole path: a long one cut to the field would lose its suffix.
    material.surfaceKind = SurfaceKindOfName(path);
    ParseMaterialText(material, text, textName.c_str());
    return true;
  }
  const std::string xmlName = std::string(path) + ".MAT.XML";
  if (!ReadResourceBytes(xmlName, text)) return false;
  return ParseMaterialXml(material, text, xmlName.c_str());
}

// Unlike LoadMaterial, it never shares: a null name or a name in use gives -1 and leaves the
// counts alone. The record starts without maps or shader, for the caller to fill in.
int MaterialManager::CreateMaterial(const char* name, int keepLevel) {
  if (!name) return -1;
  const std::string lower = core::LowerCp1251(name);
  for (int id = 1; id < Count(); ++id) {
    const MATERIAL& material = records[size_t(id)];
    if (material.ownSlotIndex != 0 && material.name[0] != '\0' && EqualsNoCase(material.name, lower)) return -1;
  }
  const int id = TakeSlot();
  MATERIAL& material = records[size_t(id)];
  ResetMaterial(material);
  material.ownSlotIndex = id;
  material.referenceCount = 1;
  material.keepLevel = keepLevel;
  CopyField(material.name, lower, "CreateMaterial", "name");
  material.surfaceKind = SurfaceKindOfName(lower);
  return id;
}

// Also returns records that are unreferenced or never used, so a caller that cares must check
// referenceCount. After Clear it returns null until the table grows again.
MATERIAL* MaterialManager::GetMaterial(int id) {
  return id >= 0 && id < Count() ? &records[size_t(id)] : nullptr;
}

bool MaterialManager::Release(int id) {
  MATERIAL* material = GetMaterial(id);
  if (!material || material->referenceCount <= 0) return false;
  // The reset also drops the name, so the next LoadMaterial cannot find the record and reads the
  // file again.
  if (--material->referenceCount == 0) ResetMaterial(*material);
  return true;
}

void MaterialManager::PurgeUnused() {
  failedPaths.clear();
  for (int id = Count() - 1; id >= 1; --id) {
    if (records[size_t(id)].referenceCount == 0) ResetMaterial(records[size_t(id)]);
  }
}

void MaterialManager::Clear() {
  failedPaths.clear();
  // MATERIAL has no destructor that gives textures back, so each record is reset before the table
  // goes, whatever its reference count. Pointers and ids handed out earlier are invalid
  // afterwards.
  for (MATERIAL& material : records) ResetMaterial(material);
  records.clear();
}

int MaterialManager::LoadMaterialWithTextures(const char* path) {
  const int id = LoadMaterial(path, 255, false);
  // The test for id 0 keeps a failed load from marking the reserved record as loaded.
  if (MATERIAL* material = id > 0 ? GetMaterial(id) : nullptr) LoadTextures(*material);
  return id;
}

void MaterialManager::LoadTextures(MATERIAL& material) {
  if (material.areTexturesLoaded) return;
  // Set before the loads, so a texture that fails is not tried again on each call; a reset clears
  // the mark.
  material.areTexturesLoaded = 1;
  auto load = [&](const char* name, uint32_t flags) -> uint32_t {
    return textures.load ? textures.load(name, flags) : 0;
  };
  const uint32_t flags = material.textureFlags;
  // A diffuse texture put there beforehand is kept, and the map is not loaded over it.
  if (material.diffuseTexture == 0 && material.diffuseMap[0]) {
    material.diffuseTexture = load(material.diffuseMap, flags | kMaterialFullQuality);
  }
  if (material.lightMap[0]) material.lightMapTexture = load(material.lightMap, flags);
  if (material.normalMap[0]) {
    // The normal map fills one of two fields, chosen by "_water" anywhere in the shader name; the
    // other field stays as it was.
    if (std::strstr(material.shaderName, "_water")) {
      material.waterNormalTexture = load(material.normalMap, flags | kMaterialWaterNormal);
    } else {
      material.normalMapTexture = load(material.normalMap, flags);
    }
  }
  for (int i = 0; i < kMaterialMapSlots; ++i) {
    if (material.terrainMaps[i][0]) material.terrainTextures[i] = load(material.terrainMaps[i], flags | kMaterialFullQuality);
    if (material.intensityMaps[i][0]) {
      material.intensityTextures[i] = load(material.intensityMaps[i], flags | kMaterialFullQuality);
    }
  }
  // Without a finder, or when it answers -1, the index stays unresolved.
  if (material.shaderIndex == -1 && textures.findShader) material.shaderIndex = textures.findShader(material.shaderName);
}

void MaterialManager::ResetMaterial(MATERIAL& material) {
  auto release = [&](uint32_t glName) {
    if (glName != 0 && textures.release) textures.release(glName);
  };
  // Each field gives back its own reference, even when two fields hold the same GL name. This has
  // to come before the clearing, which wipes the names.
  release(material.diffuseTexture);
  release(material.lightMapTexture);
  release(material.normalMapTexture);
  release(material.waterNormalTexture);
  for (int i = 0; i < kMaterialMapSlots; ++i) {
    release(material.terrainTextures[i]);
    release(material.intensityTextures[i]);
  }
  ClearMaterialFields(material);
}

}  // namespace render
