// GL_NV_register_combiners (2) and GL_NV_texture_shader (2, 3) for drivers without them
// (Mesa has none), kept on ARB fragment programs. Installed by the NV overlay
// (NvOverlay.h) for render paths 0 and 2 when the driver lacks the names; a driver that
// has them runs natively and this is never installed.
//
// What it takes over in `gl`: the fifteen combiner entries; glActiveTextureARB (a list
// being compiled records it without running it, so our recorded calls must know their
// unit); glTexEnvi, glTexEnvfv and glGetTexEnviv for GL_TEXTURE_SHADER_NV and the offset
// state; glEnable, glDisable and glIsEnabled of GL_REGISTER_COMBINERS_NV,
// GL_TEXTURE_SHADER_NV and GL_PER_STAGE_CONSTANTS_NV; glNewList, glEndList, glCallList
// and glDeleteLists (our calls go into our own list of the same name); glGetError (our
// errors first); glBegin, glDrawElements and glDrawRangeElementsEXT, before which the state is made a
// key, the key's generated program is bound (one program per key, cached) and the
// constants are put into program environment parameters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace render {

// Puts the emulation into `gl` (needs GL_ARB_fragment_program's entries at draw time)
// and starts from the extensions' initial state. Does nothing when already installed.
void InstallNvFragmentEmulation();

// Restores the driver's entries, deletes the generated programs and forgets the lists.
void RemoveNvFragmentEmulation();

bool IsNvFragmentEmulationInstalled();

// For tests: the number of programs generated so far, and the one bound by the last draw
// (0 when the last draw ran without the combiners).
size_t NvEmulationProgramCount();
uint32_t NvEmulationBoundProgram();

}  // namespace render
