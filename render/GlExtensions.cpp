// The extension loaders. Each row of KORVEL_GL_EXTENSIONS is one loader: the names come
// from the list, the entry-point group and the queries from LoaderOf below. Entry
// points of a group land in a copy of the table first and reach `gl` only when the
// whole group was found, so an extension taken as absent leaves no half-filled group
// behind (the program functions that two extensions share keep what the first put in).
#include "render/GlExtensions.h"

#include <span>
#include <string_view>

#include "core/Log.h"
#include "render/GlTable.h"

namespace render {

// Decides which extensions count as present, and collects their entry points and limits.
// LoadExtension leads: it looks for a name in the extension strings, takes the entry group and
// query from LoaderOf, has FetchEntries fill `gl`, and runs the query last. Flags, strings and
// limits share this one record. The strings must be stored in it before extensions are loaded,
// since the name tests read nothing else.
GLExtensionFlags glExtensions;

namespace {

struct ExtensionText {
  const char* names;  // tested in order, separated by blanks
};

// Row i belongs to the GlExtension value i, because the enum and this table expand the same list.
// LoadExtension indexes it by the enum value.
constexpr ExtensionText kTexts[] = {
#define KORVEL_GL_EXTENSION_TEXT(id, names) {names},
    KORVEL_GL_EXTENSIONS(KORVEL_GL_EXTENSION_TEXT)
#undef KORVEL_GL_EXTENSION_TEXT
};
static_assert(std::size(kTexts) == kGlExtensionCount);

constexpr GlEntry kMultitexture[] = {KORVEL_GL_ARB_MULTITEXTURE(KORVEL_GL_ENTRY)};
constexpr GlEntry kTextureCompression[] = {KORVEL_GL_ARB_TEXTURE_COMPRESSION(KORVEL_GL_ENTRY)};
constexpr GlEntry kVertexBufferObject[] = {KORVEL_GL_ARB_VERTEX_BUFFER_OBJECT(KORVEL_GL_ENTRY)};
constexpr GlEntry kVertexProgram[] = {KORVEL_GL_ARB_VERTEX_ATTRIBS(KORVEL_GL_ENTRY)
                                          KORVEL_GL_ARB_VERTEX_ATTRIB_QUERIES(KORVEL_GL_ENTRY)
                                              KORVEL_GL_ARB_PROGRAM(KORVEL_GL_ENTRY)};
// The program and attribute-query functions stand in this group and in the vertex-program group,
// so that either extension can be loaded without the other.
constexpr GlEntry kFragmentProgram[] = {KORVEL_GL_ARB_PROGRAM(KORVEL_GL_ENTRY)
                                            KORVEL_GL_ARB_VERTEX_ATTRIB_QUERIES(KORVEL_GL_ENTRY)};
constexpr GlEntry kAtiFragmentShader[] = {KORVEL_GL_ATI_FRAGMENT_SHADER(KORVEL_GL_ENTRY)};
constexpr GlEntry kDrawRangeElements[] = {KORVEL_GL_EXT_DRAW_RANGE_ELEMENTS(KORVEL_GL_ENTRY)};
constexpr GlEntry kTexture3D[] = {KORVEL_GL_EXT_TEXTURE3D(KORVEL_GL_ENTRY)};
constexpr GlEntry kRegisterCombiners[] = {KORVEL_GL_NV_REGISTER_COMBINERS(KORVEL_GL_ENTRY)};
constexpr GlEntry kRegisterCombiners2[] = {KORVEL_GL_NV_REGISTER_COMBINERS2(KORVEL_GL_ENTRY)};
constexpr GlEntry kFramebufferObject[] = {KORVEL_GL_ARB_FRAMEBUFFER_OBJECT(KORVEL_GL_ENTRY)};
// Pins the group sizes, so that an entry dropped from or added to one of these lists stops the
// build.
static_assert(std::size(kMultitexture) == 34 && std::size(kTextureCompression) == 7 &&
              std::size(kVertexBufferObject) == 11 && std::size(kVertexProgram) == 62 &&
              std::size(kFragmentProgram) == 23 && std::size(kAtiFragmentShader) == 14 &&
              std::size(kRegisterCombiners) == 13);

// A failed GL query writes nothing, so the preset 0 is what an unknown limit reads as.
GLint QueryInteger(GLenum name) {
  GLint value = 0;
  gl.GetIntegerv(name, &value);
  return value;
}

// Calls an extension function, so it may run only once a program group is in `gl`. Like
// QueryInteger, it gives 0 when GL rejects the query.
GLint QueryProgram(GLenum target, GLenum name) {
  GLint value = 0;
  gl.GetProgramivARB(target, name, &value);
  return value;
}

void QueryMultitexture(GlLimits& limits) {
  limits.textureUnits = QueryInteger(GL_MAX_TEXTURE_UNITS_ARB);
}

void QueryVertexProgram(GlLimits& limits) {
  const GLenum target = GL_VERTEX_PROGRAM_ARB;
  // The native limits tell what the hardware runs itself; a driver may accept larger programs and
  // run them slowly. The fragment queries use the same names with the other target.
  limits.vertexInstructions = QueryProgram(target, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB);
  limits.vertexAttribs = QueryProgram(target, GL_MAX_PROGRAM_NATIVE_ATTRIBS_ARB);
  limits.vertexParameters = QueryProgram(target, GL_MAX_PROGRAM_NATIVE_PARAMETERS_ARB);
  limits.vertexTemporaries = QueryProgram(target, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB);
  limits.vertexAddressRegisters =
      QueryProgram(target, GL_MAX_PROGRAM_NATIVE_ADDRESS_REGISTERS_ARB);
}

void QueryFragmentProgram(GlLimits& limits) {
  const GLenum target = GL_FRAGMENT_PROGRAM_ARB;
  // Counts the images a fragment program can sample. It is separate from the fixed-function unit
  // count that QueryMultitexture reads, and the two can differ.
  limits.textureImageUnits = QueryInteger(GL_MAX_TEXTURE_IMAGE_UNITS_ARB);
  limits.fragmentInstructions = QueryProgram(target, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB);
  limits.fragmentAluInstructions =
      QueryProgram(target, GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB);
  limits.fragmentTexInstructions =
      QueryProgram(target, GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB);
  limits.fragmentTexIndirections =
      QueryProgram(target, GL_MAX_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB);
  limits.fragmentAttribs = QueryProgram(target, GL_MAX_PROGRAM_NATIVE_ATTRIBS_ARB);
  limits.fragmentParameters = QueryProgram(target, GL_MAX_PROGRAM_NATIVE_PARAMETERS_ARB);
  limits.fragmentTemporaries = QueryProgram(target, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB);
}

void QueryFramebufferObject(GlLimits& limits) { limits.maxSamples = QueryInteger(GL_MAX_SAMPLES); }

// Both members may stay empty. An extension without entry points or limits is then decided by its
// name alone.
struct Loader {
  std::span<const GlEntry> entries;
  void (*query)(GlLimits& limits) = nullptr;
};

// The spans refer to the constant arrays above, so a Loader can be copied and kept freely. A new
// extension with entry points needs its own case here; the default fetches nothing.
Loader LoaderOf(GlExtension extension) {
  switch (extension) {
    case GlExtension::ArbMultitexture: return {kMultitexture, QueryMultitexture};
    case GlExtension::ArbTextureCompression: return {kTextureCompression};
    case GlExtension::ArbVertexBufferObject: return {kVertexBufferObject};
    case GlExtension::ArbVertexProgram: return {kVertexProgram, QueryVertexProgram};
    case GlExtension::ArbFragmentProgram: return {kFragmentProgram, QueryFragmentProgram};
    case GlExtension::AtiFragmentShader: return {kAtiFragmentShader};
    case GlExtension::ExtDrawRangeElements: return {kDrawRangeElements};
    case GlExtension::ExtTexture3D: return {kTexture3D};
    case GlExtension::NvRegisterCombiners: return {kRegisterCombiners};
    case GlExtension::NvRegisterCombiners2: return {kRegisterCombiners2};
    case GlExtension::ArbFramebufferObject: return {kFramebufferObject, QueryFramebufferObject};
    default: return {};
  }
}

// The first name passing the test, or an empty view.
std::string_view FirstPresentName(std::string_view names, bool wgl) {
  while (!names.empty()) {
    // For the last name, find returns npos and substr takes the rest. With
    // "GL_ARB_texture_cube_map GL_EXT_texture_cube_map", end is 23 and the second name starts at
    // 24.
    const size_t end = names.find(' ');
    const std::string_view name = names.substr(0, end);
    // The view is not terminated at the blank, so a string is built to get a proper C string.
    if (isExtensionSupported(std::string(name).c_str(), wgl)) return name;
    // Without this break, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // not end.
    if (end == std::string_view::npos) break;
    names.remove_prefix(end + 1);
  }
  return {};
}

// Fetches the group; false (after one log line) when the loader lacks one of it.
bool FetchEntries(GlExtension extension, std::span<const GlEntry> entries) {
  if (entries.empty()) return true;
  // The copy starts from the current table, so groups fetched earlier are kept when it replaces
  // `gl`. On failure it is simply dropped.
  GlTable candidate = gl;
  // Preset to the first entry, so the log line has a name even when there is no loader and no
  // lookup takes place.
  std::string missing = entries.front().name;
  const GlLoader loader = CurrentGlLoader();
  if (loader && LoadGlEntries(loader, entries, candidate, &missing)) {
    gl = candidate;
    return true;
  }
  WriteLogParams("%s is advertised, but its entry point %s is missing: taken as absent.",
                 ExtensionName(extension), missing.c_str());
  return false;
}

// The end must match, so a longer name does not pass for a shorter one: "GL_NV_vertex_program" is
// found in "GL_NV_vertex_program3" at 0, but the character at 20 is '3', so the result is false.
bool IsNamePresent(std::string_view text, std::string_view name) {
  const size_t at = text.find(name);
  if (at == std::string_view::npos) return false;
  const size_t after = at + name.size();
  // The size test comes first, because text[after] would lie outside the view when the name ends
  // the text.
  return after == text.size() || text[after] == ' ';
}

}  // namespace

bool isExtensionSupported(const char* name, bool wgl) {
  // A string_view cannot be built from null, and an empty name would be found at position 0 of any
  // text.
  if (!name || name[0] == '\0') return false;
  if (wgl) return IsNamePresent(glExtensions.wglString, name);
  return IsNamePresent(glExtensions.glString, name) ||
         IsNamePresent(glExtensions.overlayString, name);
}

// The names are cut at the first blank once, on the first call, and live until the program ends,
// so the returned pointer may be kept. TextureCubeMap gives "GL_ARB_texture_cube_map". Count is no
// valid argument, as it would index past the table.
const char* ExtensionName(GlExtension extension) {
  static const std::string firstNames[] = {
#define KORVEL_GL_EXTENSION_FIRST_NAME(id, names) \
  std::string(std::string_view(names).substr(0, std::string_view(names).find(' '))),
      KORVEL_GL_EXTENSIONS(KORVEL_GL_EXTENSION_FIRST_NAME)
#undef KORVEL_GL_EXTENSION_FIRST_NAME
  };
  if (extension == GlExtension::WglGetExtensionsString) return "wglGetExtensionsStringARB";
  return firstNames[static_cast<int>(extension)].c_str();
}

bool LoadExtension(GlExtension extension) {
  const int index = static_cast<int>(extension);
  bool& flag = glExtensions.isPresent[index];
  // Cleared up front, so each early return of false leaves the flag agreeing with the result, also
  // when an extension is loaded a second time.
  flag = false;
  if (extension == GlExtension::WglGetExtensionsString) {
    // Our own function, there as soon as a context is (it needs one on Windows too).
    flag = CurrentGlLoader() != nullptr;
    return flag;
  }
  const std::string_view names = kTexts[index].names;
  // The first name's prefix picks the string for the whole row, so a row must not mix WGL and GL
  // names.
  const bool wgl = names.starts_with("WGL_");
  const std::string_view name = FirstPresentName(names, wgl);
  if (name.empty()) return false;
  const Loader loader = LoaderOf(extension);
  // A name only the overlay supplies has its entries put in place by the overlay; the
  // driver's lookup would hand out stubs.
  const bool isOverlayOnly = !wgl && !IsNamePresent(glExtensions.glString, name);
  if (!isOverlayOnly && !FetchEntries(extension, loader.entries)) return false;
  flag = true;
  // Runs after the fetch, since the program queries call functions of the group just put into
  // `gl`.
  if (loader.query) loader.query(glExtensions.limits);
  return true;
}

// The strings go too, so name tests fail until they are stored again. The entry points in `gl` are
// not touched.
void ResetExtensions() { glExtensions = GLExtensionFlags(); }

}  // namespace render
