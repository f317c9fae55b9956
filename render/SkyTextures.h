// The level's sky and cloud pictures. The scene keeps the names its fog element gives;
// the pictures are loaded here, clamped at their edges, when a name appears or changes,
// and given back when it changes again or the whole scene is cleared.
#pragma once

#include <cstdint>
#include <string>

namespace scene {
struct SceneFog;
}

namespace render {

class TextureManager;

class SkyTextures {
 public:
  explicit SkyTextures(TextureManager& textureManager) : textures(textureManager) {}
  SkyTextures(const SkyTextures&) = delete;
  SkyTextures& operator=(const SkyTextures&) = delete;

  // Brings the two pictures in line with the fog's names; once a frame before the scene
  // is drawn. Two string compares when nothing changed.
  void Follow(const scene::SceneFog& fog);
  // Gives both pictures back (the scene's whole clear).
  void Release();

  uint32_t sky = 0;    // GL names, 0 none
  uint32_t cloud = 0;

 private:
  void FollowOne(const std::string& name, std::string& loadedName, uint32_t& texture);

  TextureManager& textures;
  std::string skyName;
  std::string cloudName;
};

}  // namespace render
