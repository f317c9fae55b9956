// The one table of GL entry points. Every GL call of the renderer goes through `gl`,
// filled once when the render device starts, so the renderer runs on whatever the
// driver offers (a missing entry is known at start, not at the first call) and tests
// can put recording functions in its place.
//
// Add an entry to KORVEL_GL_ENTRY_POINTS and it is declared and loaded; an entry a
// render path can live without goes to KORVEL_GL_OPTIONAL_ENTRY_POINTS.
#pragma once

#include <GL/gl.h>

#include <string>

// X(result, name, parameters): the entry point "gl" name.
#define KORVEL_GL_ENTRY_POINTS(X)                                              \
  X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height))         \
  X(void, ClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)) \
  X(void, ClearDepth, (GLdouble depth))                                        \
  X(void, Clear, (GLbitfield mask))                                            \
  X(void, Enable, (GLenum capability))                                         \
  X(void, DepthFunc, (GLenum function))                                        \
  X(void, ReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height,        \
                       GLenum format, GLenum type, void* pixels))              \
  X(const GLubyte*, GetString, (GLenum name))                                  \
  X(GLenum, GetError, (void))

#define KORVEL_GL_OPTIONAL_ENTRY_POINTS(X)

namespace render {

struct GlTable {
#define KORVEL_GL_DECLARE(result, name, parameters) result (*name) parameters = nullptr;
  KORVEL_GL_ENTRY_POINTS(KORVEL_GL_DECLARE)
  KORVEL_GL_OPTIONAL_ENTRY_POINTS(KORVEL_GL_DECLARE)
#undef KORVEL_GL_DECLARE
};

extern GlTable gl;

// Looks up an entry point by its full name ("glViewport"); null when absent.
using GlLoader = void* (*)(const char* name);

// Fills `gl` from the loader. False when a required entry is missing; its name is
// then in *missing (when given). Optional entries may stay null.
[[nodiscard]] bool LoadGlTable(GlLoader loader, std::string* missing);

// Empties `gl` again (after the context is gone).
void ClearGlTable();

}  // namespace render
