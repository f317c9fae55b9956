// The NV extension overlay: render paths 1 ("NV30") and 5 ("NV40") ask for NV extensions
// that have no entry points of their own and that drivers other than NVIDIA's lack:
// GL_NV_fragment_program_option, GL_NV_texture_expand_normal and, for path 5,
// GL_NV_fragment_program2. When the player asks for one of these paths, the overlay
// supplies the names the driver lacks, provided the driver can keep what they promise
// with ARB fragment programs and signed-normalized textures:
// - the unsigned remap mode GL_EXPAND_NORMAL_NV set on a texture (the normalization cube)
//   is caught, and the texture is uploaded again as signed bytes
//   (byte c becomes round((c / 255 * 2 - 1) * 127)), which the sampler reads as the
//   expanded value;
// - GL_DSDT_NV offset maps (two signed bytes a texel) are uploaded as GL_RG8_SNORM;
// - programs are not touched: one with an NV option is refused by the driver with its
//   own error string, like any bad program.
// - paths 0 ("NV20") and 2 ("NV30x", path 1's checks and a texture-shader fragment
//   stage) ask for GL_NV_register_combiners (2) and GL_NV_texture_shader (2, 3); when the
//   driver lacks the combiners the overlay supplies the five names and installs their
//   emulation on ARB fragment programs (NvFragmentEmulation.h).
// The automatic choice never uses the overlay: it reads the driver's own strings.
#pragma once

#include <cstdint>

namespace render {

// Called by the render-path choice before the optional extensions are loaded. For paths
// 0, 1, 2 and 5, adds the missing names to glExtensions.overlayString and puts the catches in
// `gl`; one log line lists the names supplied, or says what the driver lacks to stand
// in for them. Nothing happens for other paths or when nothing is missing.
void ApplyNvOverlay(int requestedPath);

// Takes the catches out of `gl` again and forgets the names.
void RemoveNvOverlay();

// The signed byte that stands for unsigned byte c read with GL_EXPAND_NORMAL_NV.
int8_t ExpandNormalByte(uint8_t c);

}  // namespace render
