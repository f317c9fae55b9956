// Drawing, cleaning and loading the faces of environment cube maps.
#include "render/EnvironmentMaps.h"

#include <cmath>
#include <vector>

#include "core/Log.h"
#include "render/GlTable.h"
#include "render/Pbuffer.h"
#include "render/RenderDevice.h"
#include "render/RenderTarget.h"
#include "render/TextureManager.h"

namespace render {

namespace {

// Turns six views of the scene from one point into a cube map. RenderEnvironmentCubeMap draws each
// direction of kFaces into a pbuffer target, reads the pixels back to memory, passes them through
// SquareTexels and then BlurPicture, and uploads them as one face. The target is shared through
// the device, so whatever was current before is put back by MakeCurrentAgain, also when the target
// cannot be made. The returned GL name goes to BindEnvironmentCubeMap and
// DeleteEnvironmentCubeMap, where 0 stands for no map.
struct Face {
  core::vec3_t direction;
  core::vec3_t up;
};

// GL's cube faces in their order, each with the up its texel rows expect.
constexpr Face kFaces[6] = {
    {{1, 0, 0}, {0, -1, 0}}, {{-1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, 1}},
    {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, -1, 0}}, {{0, 0, -1}, {0, -1, 0}},
};

// The device takes ownership only after Create succeeds. A failed attempt therefore leaves nothing
// cached, and the next call tries again.
RenderTarget* EnvironmentTarget(RenderDevice& device) {
  if (device.environmentTarget) return device.environmentTarget.get();
  auto target = std::make_unique<RenderTarget>("_env_render_target");
  target->pbuffer->width = kEnvironmentMapSize;
  target->pbuffer->height = kEnvironmentMapSize;
  if (!target->pbuffer->Create()) {
    core::WriteLog("Environment target not created");
    return nullptr;
  }
  // Six square views of 90 degrees meet edge to edge and cover every direction once.
  target->fieldOfViewDeg = 90.0f;
  target->isSecondaryView = true;
  device.environmentTarget = std::move(target);
  return device.environmentTarget.get();
}

// A null previous means that no target was current, so the window's context is selected instead.
void MakeCurrentAgain(RenderTarget* previous, RenderDevice& device) {
  SetCurrentTarget(previous);
  if (previous) {
    previous->pbuffer->MakeCurrent();
  } else {
    device.MakeWindowCurrent();
  }
}

}  // namespace

uint32_t RenderEnvironmentCubeMap(const char* textureName, const core::vec3_t& eye, uint32_t timeMs) {
  RenderDevice* device = Targets().device;
  if (!device || !gl.GenTextures) return 0;
  // Taken before EnvironmentTarget runs, so that the failure path can restore it as well.
  RenderTarget* const previous = CurrentTarget();
  RenderTarget* target = EnvironmentTarget(*device);
  if (!target) {
    MakeCurrentAgain(previous, *device);
    return 0;
  }
  GLuint texture = 0;
  if (TextureManager* textures = Targets().textures) {
    texture = textures->CreateNamedTextureSlot(textureName);
  } else {
    gl.GenTextures(1, &texture);
  }
  gl.BindTexture(GL_TEXTURE_CUBE_MAP, texture);
  // Only level 0 is loaded. GL's default minifying filter reads mipmaps and would leave the cube
  // map incomplete.
  gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  std::vector<uint8_t> pixels(size_t(4) * kEnvironmentMapSize * kEnvironmentMapSize);
  for (int face = 0; face < 6; ++face) {
    // LookAt takes a point, not a direction: with eye (10, 20, 30), face 0 looks at (11, 20, 30).
    core::vec3_t target3;
    eye.Add(target3, kFaces[face].direction);
    target->viewMatrix.LookAt(eye, target3, kFaces[face].up);
    target->BeginScene(timeMs);
    target->RenderScene();
    gl.Finish();
    gl.ReadBuffer(target->pbuffer->BufferAttribute(kPbufferFront));
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, kEnvironmentMapSize, kEnvironmentMapSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Squaring comes first, so the blur averages darkened values: 0 and 128 become 0 and 64 with
    // mean 32, while averaging first would give 64, then 16.
    SquareTexels(pixels.data(), kEnvironmentMapSize * kEnvironmentMapSize);
    BlurPicture(pixels.data(), kEnvironmentMapSize);
    // Bound again for each face, because drawing the scene can leave another cube map bound.
    gl.BindTexture(GL_TEXTURE_CUBE_MAP, texture);
    // GL numbers the face targets consecutively, so the index into kFaces also picks the target:
    // face 3 is -y.
    gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGB5, kEnvironmentMapSize, kEnvironmentMapSize, 0,
                  GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  MakeCurrentAgain(previous, *device);
  return texture;
}

void BindEnvironmentCubeMap(uint32_t texture) {
  if (texture == 0) {
    texture = systemTextures.skyCube;
  }
  gl.BindTexture(GL_TEXTURE_CUBE_MAP, texture);
}

void DeleteEnvironmentCubeMap(uint32_t texture) {
  if (texture == 0) return;
  // The same choice as at creation: a slot of the manager goes back to it, a bare GL name is
  // deleted directly.
  if (TextureManager* textures = Targets().textures) {
    (void)textures->ReleaseTexture(texture, true);
  } else if (gl.DeleteTextures) {
    gl.DeleteTextures(1, &texture);
  }
}

// Alpha is squared too; 0 and 255 map to themselves, so full opacity survives.
void SquareTexels(uint8_t* rgba, int pixelCount) {
  for (int i = 0; i < 4 * pixelCount; ++i) {
    const float value = static_cast<float>(rgba[i]) / 255.0f;
    const float squared = std::fmin(value * value, 1.0f);
    rgba[i] = static_cast<uint8_t>(squared * 255.0f);
  }
}

void BlurPicture(uint8_t* rgba, int n) {
  // A picture with n below 2 is left as it is.
  for (int r = 0; r + 1 < n; ++r) {
    for (int c = 0; c + 1 < n; ++c) {
      // Each pixel reads only pixels below and to the right of it, none rewritten yet.
      const int block = r + 2 < n && c + 2 < n ? 3 : 2;
      for (int channel = 0; channel < 3; ++channel) {
        int sum = 0;
        for (int dr = 0; dr < block; ++dr) {
          for (int dc = 0; dc < block; ++dc) sum += rgba[4 * ((r + dr) * n + c + dc) + channel];
        }
        // Integer division drops the remainder: a 2 x 2 block of 10, 20, 30 and 41 sums to 101 and
        // gives 25.
        rgba[4 * (r * n + c) + channel] = static_cast<uint8_t>(sum / (block * block));
      }
    }
  }
}

}  // namespace render
