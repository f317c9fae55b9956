// What clearing a whole level releases of the renderer's caches. The scene calls it
// after its objects are deleted and the search list is cut back, so only what some
// object outside the level still holds stays.
#pragma once

#include "render/Material.h"
#include "render/Meat.h"
#include "render/TextureManager.h"

namespace render {

// Frees every unreferenced mesh, resets every unreferenced material and deletes every
// unreferenced texture, in that order (meshes hold materials, materials textures). The
// log gets "Can`t free meats:", "Can`t free materials:" and "Can`t free textures:", each
// followed by a "%s, usage - %i" line for every record still referenced. With
// releaseAll, every mesh record, material and texture goes as well.
void FreeLevelResources(MeatCache& meshes, MaterialManager& materials, TextureManager& textures,
                        bool releaseAll);

}  // namespace render
