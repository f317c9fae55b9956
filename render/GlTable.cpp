#include "render/GlTable.h"

namespace render {

GlTable gl;

bool LoadGlTable(GlLoader loader, std::string* missing) {
  GlTable table;
  bool isComplete = true;
#define KORVEL_GL_LOAD(result, name, parameters)                                   \
  table.name = reinterpret_cast<result(*) parameters>(loader("gl" #name));         \
  if (!table.name && isComplete) {                                                 \
    isComplete = false;                                                            \
    if (missing) *missing = "gl" #name;                                            \
  }
  KORVEL_GL_ENTRY_POINTS(KORVEL_GL_LOAD)
#undef KORVEL_GL_LOAD
#define KORVEL_GL_LOAD_OPTIONAL(result, name, parameters) \
  table.name = reinterpret_cast<result(*) parameters>(loader("gl" #name));
  KORVEL_GL_OPTIONAL_ENTRY_POINTS(KORVEL_GL_LOAD_OPTIONAL)
#undef KORVEL_GL_LOAD_OPTIONAL
  if (isComplete) gl = table;
  return isComplete;
}

void ClearGlTable() { gl = GlTable(); }

}  // namespace render
