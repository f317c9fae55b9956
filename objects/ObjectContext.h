// What the scene-object kinds reach of the engine beside their own node: the texture
// manager and the render device (textures and vertex buffers of emitters and wallmark
// pools), the scene (hit effects clone pool objects and cast rays), the one wallmark set,
// the sound manager (sound emitters) and the drawing interface (video planes). main
// installs the context once its objects exist; tests install their own. A null member
// means that service is not there: nodes then keep their data on the CPU side and skip
// the calls (no texture, no buffer, no clone, no sound, no video picture).
//
// What this leaves to others: the objects themselves and their order of building
// (main), and every drawing, which stays the current render target's.
#pragma once

#include <cstdint>

namespace core {
class QuadDraw;
}

namespace render {
class RenderDevice;
class TextureManager;
}  // namespace render

namespace scene {
class Scene;
}

namespace sound {
class SoundManager;
}

namespace objects {

class WallMarks;

struct ObjectContext {
  render::TextureManager* textures = nullptr;
  render::RenderDevice* device = nullptr;  // null: no GL (tests, or after the device went)
  scene::Scene* scene = nullptr;
  WallMarks* wallMarks = nullptr;
  sound::SoundManager* sound = nullptr;  // null: sound emitters stay silent
  core::QuadDraw* draw = nullptr;        // video planes' textures and quads; null: none
};

// The context every scene object uses from now on; null goes back to an empty one. The
// caller keeps it alive while installed.
void InstallObjectContext(ObjectContext* context);
ObjectContext& Objects();

// Texture references of the scene-object kinds, through the installed manager; with
// none, names pass through unchanged and nothing is counted. ShareTexture gives a clone
// one more reference on glName (loading a known name only counts it), or glName itself
// when the manager holds it under no name. ReleaseObjectTexture gives one back without
// forcing the texture out; 0 is no texture. LoadObjectTexture loads (or counts) a
// texture by name, 0 without a manager.
uint32_t LoadObjectTexture(const char* name, uint32_t flags);
uint32_t ShareTexture(uint32_t glName, uint32_t flags);
void ReleaseObjectTexture(uint32_t glName);

}  // namespace objects
