// The loaders of shader program files. Each reads the whole file through the search
// list, hands it to the driver or to one of our compilers, and leaves a failure's text
// in ShaderErrorText for the caller's message box.
#include "render/ShaderPrograms.h"

#include <cstring>
#include <vector>

#include "core/ResourceFile.h"
#include "render/GlTable.h"
#include "render/ShaderSetup.h"

namespace render {

NvTextureShaderCompiler parseNvTs = CompileNvTextureShader;

bool readProgramText(const char* fileName, std::string& text) {
  ShaderErrorText[0] = '\0';
  text.clear();
  core::ResourceFile file;
  if (!file.Locate(fileName)) return false;
  file.Open(fileName);  // an empty file is found but opens with size 0: an empty text
  text.resize(file.GetSize());
  text.resize(file.Read(text.data(), text.size()));
  text.resize(std::strlen(text.c_str()));  // the text ends at its first zero byte
  return true;
}

namespace {

// The text of a program file, or "%s: file not found" in ShaderErrorText.
bool ReadProgramOrReport(const char* fileName, std::string& text) {
  if (readProgramText(fileName, text)) return true;
  SetShaderErrorText("%s: file not found", fileName);
  return false;
}

// False, with the reason in ShaderErrorText, when the entry a loader needs is missing.
bool HasEntries(const void* entry, const char* fileName, const char* missing) {
  if (entry) return true;
  SetShaderErrorText("%s: %s", fileName, missing);
  return false;
}

bool LoadArbProgram(GLenum target, const char* fileName, uint32_t& program) {
  program = 0;
  std::string text;
  if (!ReadProgramOrReport(fileName, text)) return false;
  if (!HasEntries(reinterpret_cast<const void*>(gl.GenProgramsARB), fileName, "the driver has no ARB programs")) {
    return false;
  }
  gl.GenProgramsARB(1, &program);
  gl.BindProgramARB(target, program);
  gl.ProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()), text.c_str());
  GLint errorPosition = -1;
  gl.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
  if (errorPosition == -1) return true;
  const GLubyte* error = gl.GetString(GL_PROGRAM_ERROR_STRING_ARB);
  SetShaderErrorText("%s: %s", fileName, error ? reinterpret_cast<const char*>(error) : "");
  return false;
}

// The compiler's message, now behind the file name.
void PrefixErrorWithFile(const char* fileName) {
  char message[kShaderErrorTextSize];
  std::memcpy(message, ShaderErrorText, sizeof message);
  SetShaderErrorText("%s: %s", fileName, message);
}

}  // namespace

bool loadVertexProgram(const char* fileName, uint32_t& program) {
  return LoadArbProgram(GL_VERTEX_PROGRAM_ARB, fileName, program);
}

bool loadFragmentProgram(const char* fileName, uint32_t& program) {
  return LoadArbProgram(GL_FRAGMENT_PROGRAM_ARB, fileName, program);
}

bool loadAtiFragmentShader(const char* fileName, uint32_t& shader) {
  shader = 0;
  std::string text;
  if (!ReadProgramOrReport(fileName, text)) return false;
  if (!HasEntries(reinterpret_cast<const void*>(gl.GenFragmentShadersATI), fileName,
                  "the driver has no ATI fragment shaders")) {
    return false;
  }
  shader = gl.GenFragmentShadersATI(1);
  gl.BindFragmentShaderATI(shader);
  gl.BeginFragmentShaderATI();
  const bool isCompiled = parseAtiFs(text.c_str());
  gl.EndFragmentShaderATI();
  if (!isCompiled) PrefixErrorWithFile(fileName);
  return isCompiled;
}

bool loadNvTextureShader(const char* fileName, uint32_t& displayList) {
  displayList = 0;
  std::string text;
  if (!ReadProgramOrReport(fileName, text)) return false;
  if (!HasEntries(reinterpret_cast<const void*>(parseNvTs), fileName, "there is no texture shader compiler")) {
    return false;
  }
  displayList = gl.GenLists(1);
  gl.NewList(displayList, GL_COMPILE);
  const bool isCompiled = parseNvTs(text.c_str());
  gl.EndList();
  if (!isCompiled) PrefixErrorWithFile(fileName);
  return isCompiled;
}

}  // namespace render
