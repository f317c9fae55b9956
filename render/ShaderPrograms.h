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

// The NV texture shader compiler, set by the code that builds it; while it is null the
// ".ts" loader refuses every file.
using NvTextureShaderCompiler = bool (*)(const char* text);
extern NvTextureShaderCompiler parseNvTs;

}  // namespace render
