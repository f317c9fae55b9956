// The program files of shader passes and post-process passes, one loader per kind of
// text, each giving a GL object:
//   loadVertexProgram      ".vp"  ARB vertex program, compiled by the driver
//   loadFragmentProgram    ".fp"  ARB fragment program, compiled by the driver
//   loadAtiFragmentShader  ".fs"  "!!ATIfs1.0" text, compiled by parseAtiFs
//   loadNvTextureShader    ".ts"  "!!NVts1.0" text, recorded into a display list
// Files are found through the search list, names taken as given (with the extension).
// A failed load leaves its message in ShaderErrorText and shows and logs nothing itself
// (the compilers log their parse errors). A missing file creates no GL object; a failed
// compile keeps the object it generated in the out-parameter. Main thread, context
// current.
#pragma once

#include <cstdint>
#include <string>

namespace render {

// The whole file up to its first zero byte; false when the search list does not find
// it. Empties ShaderErrorText first.
[[nodiscard]] bool readProgramText(const char* fileName, std::string& text);

[[nodiscard]] bool loadVertexProgram(const char* fileName, uint32_t& program);
[[nodiscard]] bool loadFragmentProgram(const char* fileName, uint32_t& program);
[[nodiscard]] bool loadAtiFragmentShader(const char* fileName, uint32_t& shader);
[[nodiscard]] bool loadNvTextureShader(const char* fileName, uint32_t& displayList);

// Compiles "!!ATIfs1.0" text, calling GL_ATI_fragment_shader as it reads; between
// glBeginFragmentShaderATI and glEndFragmentShaderATI. True when the text was read to
// the end of its output pass. An error stops it: "Parse error at line %d, pos %d: %s"
// goes to ShaderErrorText and the log. Not reentrant.
[[nodiscard]] bool parseAtiFs(const char* text);

// Compiles "!!NVts1.0" text into GL_NV_texture_shader and GL_NV_register_combiners calls
// while a display list compiles: first the reset of units 0..3 and all combiners, then
// the text's state, then (when the text ends at a ";" or after the output pass) the
// number of general combiners. Errors as parseAtiFs. False at once, with a message in
// ShaderErrorText, when `gl` lacks the combiner entries (no driver support and no
// emulation). Not reentrant.
[[nodiscard]] bool CompileNvTextureShader(const char* text);

// The ".ts" compiler the loader calls: CompileNvTextureShader; tests put their own in
// its place, and while it is null the loader refuses every file.
using NvTextureShaderCompiler = bool (*)(const char* text);
extern NvTextureShaderCompiler parseNvTs;

}  // namespace render
