/*
 * Lists what each cache still has in use and then purges it, cache by cache. Because meshes go
 * first and materials second, references held only by purged records are gone before the next
 * cache is listed, so its usage lines name only what outlives them.
 */
#include "render/LevelResources.h"

#include "core/Log.h"

namespace render {

void FreeLevelResources(MeatCache& meshes, MaterialManager& materials, TextureManager& textures,
                        bool releaseAll) {
  WriteLog("Can`t free meats:");
  for (int i = 0; i < meshes.Count(); ++i) {
    const Meat* mesh = meshes.GetSlot(i);
    if (mesh && mesh->referenceCount > 0) WriteLogParams("%s, usage - %i", mesh->name.c_str(), mesh->referenceCount);
  }
  meshes.PurgeUnused();

  WriteLog("Can`t free materials:");
  // Id 0 is the reserved empty record, so the list starts at 1.
  for (int id = 1; id < materials.Count(); ++id) {
    const MATERIAL* material = materials.GetMaterial(id);
    if (material && material->referenceCount > 0) {
      WriteLogParams("%s, usage - %i", material->name, material->referenceCount);
    }
  }
  materials.PurgeUnused();

  WriteLog("Can`t free textures:");
  for (int i = 1; i < textures.Count(); ++i) {
    const TextureSlot* slot = textures.GetSlot(i);
    if (slot && slot->referenceCount > 0) WriteLogParams("%s, usage - %i", slot->name.c_str(), slot->referenceCount);
  }
  textures.PurgeUnused();

  if (releaseAll) {
    meshes.Clear();
    materials.Clear();
    textures.Clear();
  }
}

}  // namespace render
