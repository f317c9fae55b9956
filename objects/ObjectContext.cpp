// The installed object context, or an empty one.
#include "objects/ObjectContext.h"

#include "render/TextureManager.h"

namespace objects {

namespace {
ObjectContext emptyContext;
ObjectContext* installedContext = &emptyContext;
}  // namespace

void InstallObjectContext(ObjectContext* context) {
  // Objects() hands out a mutable reference, so anything written into the empty context is wiped
  // here and cannot reappear at a later null install.
  emptyContext = ObjectContext{};
  installedContext = context ? context : &emptyContext;
}

ObjectContext& Objects() { return *installedContext; }

uint32_t LoadObjectTexture(const char* name, uint32_t flags) {
  render::TextureManager* textures = Objects().textures;
  return textures ? textures->LoadTexture(name, flags) : 0;
}

uint32_t ShareTexture(uint32_t glName, uint32_t flags) {
  render::TextureManager* textures = Objects().textures;
  // With no manager the handle passes through uncounted, and 0 stays 0.
  if (!glName || !textures) return glName;
  const std::string& registered = textures->FindByHandle(glName).name;
  // Loading by the registered name adds the reference that the clone later gives back through
  // ReleaseObjectTexture.
  return registered.empty() ? glName : textures->LoadTexture(registered.c_str(), flags);
}

void ReleaseObjectTexture(uint32_t glName) {
  render::TextureManager* textures = Objects().textures;
  if (glName && textures) (void)textures->ReleaseTexture(glName, false);
}

}  // namespace objects
