// Environment cube maps: the six faces drawn from a point into the one environment
// target ("_env_render_target", 64 x 64, 90 degrees), read back from its colour
// attachment, darkened and blurred, and loaded into a cube map of 16-bit texels. The
// environment points (objects/EnvPoint.h) decide when; this is the GL work.
#pragma once

#include <cstdint>

#include "core/Vector.h"

namespace render {

constexpr int kEnvironmentMapSize = 64;  // texels along a cube face

// Draws the scene six times from eye (faces +x, -x, +y, -y, +z, -z) into a new cube
// map and returns its GL name, 0 without a device or when the target cannot be made.
// The map is a texture of the texture manager named textureName ("em" + the object's
// name), in a slot of its own: two objects of one name (a clone and its original) each
// keep their own picture. The target is made at the first call and kept by the device;
// the current target is current again afterwards. Six small scene renders and
// read-backs: at level load or a point's first use, never per frame.
uint32_t RenderEnvironmentCubeMap(const char* textureName, const core::vec3_t& eye, uint32_t timeMs);
// Binds a cube map to the active unit; 0 binds the device's "sky_cube".
void BindEnvironmentCubeMap(uint32_t texture);
// Empties the map's slot and deletes the texture. A slot the manager has forgotten
// already (its context went away) is left alone.
void DeleteEnvironmentCubeMap(uint32_t texture);

// A read-back face, in place: every byte b of the RGBA picture becomes
// trunc(min((b / 255)^2, 1) * 255), darkening the mid tones (128 gives 64).
void SquareTexels(uint8_t* rgba, int pixelCount);
// The n x n RGBA picture, in place, row by row from the top left: a pixel with both
// coordinates below n - 2 takes the integer mean of the 3 x 3 block from it, one below
// n - 1 the mean of the 2 x 2 block; the last row and column and every alpha stay. So
// the picture is blurred and moved by one pixel towards the top left.
void BlurPicture(uint8_t* rgba, int n);

}  // namespace render
