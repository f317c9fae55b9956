// The two shader tables, the error text the shader loaders share, the lookups over the
// tables and their release.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "render/GlTable.h"
#include "render/RenderDevice.h"
#include "render/ShaderSetup.h"

namespace render {

const char* const kShaderSetupKindNames[kShaderSetupKindCount] = {"fog",  "hfog", "shadow", "ambient",
                                                                  "omni", "cube", "env"};

Shader ShaderTable[kMaxShaders];
ShaderSetup ShaderSetupTable[kMaxShaderSetups];
char ShaderErrorText[kShaderErrorTextSize];

void SetShaderErrorText(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(ShaderErrorText, sizeof ShaderErrorText, format, arguments);
  va_end(arguments);
}

void ClearShaderTables() {
  std::memset(ShaderTable, 0, sizeof ShaderTable);
  std::memset(ShaderSetupTable, 0, sizeof ShaderSetupTable);
}

namespace {

// A record name equals the given one when their first `size` characters agree, as
// strncmp compares them.
template <size_t size>
bool IsNamed(const char (&recordName)[size], std::string_view name) {
  const std::string given(name.substr(0, size));
  return std::strncmp(recordName, given.c_str(), size) == 0;
}

// Programs are shared between passes by file name; only passes 0 to 3 are searched.
constexpr int kSearchedPasses = 4;

template <size_t size>
bool FindProgramUser(const char* fileName, char (ShaderPass::*field)[size], int& setupIndex,
                     int& passIndex) {
  for (int s = 0; s < kMaxShaderSetups && ShaderSetupTable[s].name[0] != '\0'; ++s) {
    for (int p = 0; p < kSearchedPasses; ++p) {
      if (IsNamed(ShaderSetupTable[s].passes[p].*field, fileName)) {
        setupIndex = s;
        passIndex = p;
        return true;
      }
    }
  }
  return false;
}

// Every pass holding the GL object `id` in `field` lets go of it and of its file name.
// Walks all eight passes, not only the four the sharing search looks at: a pass 4 to 7
// can hold a copy taken from an earlier pass, and its object is deleted once all the
// same.
void ForgetObject(uint32_t id, uint32_t ShaderPass::*field, char (ShaderPass::*nameField)[64]) {
  for (ShaderSetup& setup : ShaderSetupTable) {
    if (setup.name[0] == '\0') break;
    for (ShaderPass& pass : setup.passes) {
      if (pass.*field != id) continue;
      pass.*field = 0;
      (pass.*nameField)[0] = '\0';
    }
  }
}

}  // namespace

bool FindVertexProgramUser(const char* fileName, int& setupIndex, int& passIndex) {
  return FindProgramUser(fileName, &ShaderPass::vertexProgramName, setupIndex, passIndex);
}

bool FindFragmentProgramUser(const char* fileName, int& setupIndex, int& passIndex) {
  return FindProgramUser(fileName, &ShaderPass::fragmentProgramName, setupIndex, passIndex);
}

int FindShaderIndex(std::string_view name) {
  for (int i = 0; i < kMaxShaders && ShaderTable[i].name[0] != '\0'; ++i) {
    if (IsNamed(ShaderTable[i].name, name)) return i;
  }
  return -1;
}

int FindShaderSetupIndex(std::string_view name) {
  for (int i = 0; i < kMaxShaderSetups && ShaderSetupTable[i].name[0] != '\0'; ++i) {
    if (IsNamed(ShaderSetupTable[i].name, name)) return i;
  }
  return -1;
}

int RenderDevice::FindShader(std::string_view name) const { return FindShaderIndex(name); }

int RenderDevice::FindShaderSetup(std::string_view name) const { return FindShaderSetupIndex(name); }

void RenderDevice::ReleaseShaderSetups() {
  const bool isAtiPath = renderPath == 3;
  const bool isListPath = renderPath == 0 || renderPath == 2;
  if (gl.BindProgramARB) {
    gl.BindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
    if (isArbFragmentProgramPath) gl.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
  }
  if (isAtiPath && gl.BindFragmentShaderATI) gl.BindFragmentShaderATI(0);
  for (ShaderSetup& setup : ShaderSetupTable) {
    if (setup.name[0] == '\0') break;
    for (ShaderPass& pass : setup.passes) {
      if (const uint32_t id = pass.vertexProgram; id != 0) {
        if (gl.DeleteProgramsARB) gl.DeleteProgramsARB(1, &id);
        ForgetObject(id, &ShaderPass::vertexProgram, &ShaderPass::vertexProgramName);
      }
      if (const uint32_t id = pass.fragmentObject; id != 0) {
        if (isListPath) {
          gl.DeleteLists(id, 1);
        } else if (isAtiPath) {
          if (gl.DeleteFragmentShaderATI) gl.DeleteFragmentShaderATI(id);
        } else if (gl.DeleteProgramsARB) {
          gl.DeleteProgramsARB(1, &id);
        }
        ForgetObject(id, &ShaderPass::fragmentObject, &ShaderPass::fragmentProgramName);
      }
    }
  }
  ClearShaderTables();
}

}  // namespace render
