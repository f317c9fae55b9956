// The see-through effects of a frame: wallmarks, particles, flares and light shafts.
#include "render/RenderTarget.h"

namespace render {

void RenderTarget::DrawWallmarks() {}
void RenderTarget::DrawParticles(const scene::LINK& node, const ParticleEmitterRecord& emitter) {
  (void)node;
  (void)emitter;
}
void RenderTarget::DrawFlare(const FLARE& flare) { (void)flare; }
void RenderTarget::DrawLightShaft(const LIGHT_SOURCE& light) { (void)light; }

}  // namespace render
