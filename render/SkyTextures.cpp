#include "render/SkyTextures.h"

#include "render/Material.h"
#include "render/TextureManager.h"
#include "scene/Scene.h"

namespace render {

void SkyTextures::Follow(const scene::SceneFog& fog) {
  FollowOne(fog.skyTexture, skyName, sky);
  FollowOne(fog.cloudTexture, cloudName, cloud);
}

// Without a repeat flag a picture is clamped to its edges: the dome's seam and the
// cloud plane's rim show no wrapped texels.
void SkyTextures::FollowOne(const std::string& name, std::string& loadedName, uint32_t& texture) {
  if (name == loadedName) return;
  if (texture) (void)textures.ReleaseTexture(texture, false);
  texture = name.empty() ? 0 : textures.LoadTexture(name.c_str(), kMaterialMipmaps);
  loadedName = name;
}

void SkyTextures::Release() {
  for (uint32_t* texture : {&sky, &cloud}) {
    if (*texture) (void)textures.ReleaseTexture(*texture, false);
    *texture = 0;
  }
  skyName.clear();
  cloudName.clear();
}

}  // namespace render
