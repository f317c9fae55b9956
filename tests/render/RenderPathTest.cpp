/*
 * Checks how a driver's extension strings, its limits and the r_renderpath setting turn into a
 * render path, with its texture units and bone count. A test describes a driver by writing the
 * strings into render::glExtensions and the limits into the fake GL, then calls the code under
 * test and reads the flags, the device, the console and log.out. The extension state, the GL table
 * and the overlay are global, so the fixture resets them around each test that uses it. Most cases
 * are rows of a table, with a reason that is printed on failure. Later tests cover the WGL string,
 * the parsing of display device ids, the byte conversion for normals, and the overlay that
 * supplies NV extensions a driver lacks.
 */
#include "render/RenderPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <cstdlib>
#include <string>

#include "FakeGl.h"
#include "FileText.h"
#include "TestFolder.h"
#include "core/Console.h"
#include "core/Log.h"
#include "platform/MessageBox.h"
#include "render/GlExtensions.h"
#include "render/GlTable.h"
#include "render/NvFragmentEmulation.h"
#include "render/NvOverlay.h"
#include "render/RenderDevice.h"
#include "render/Wgl.h"

namespace {

// Every extension the required checks name, in their names of first choice.
const std::string kRequiredGl =
    "GL_EXT_draw_range_elements GL_ARB_multitexture GL_ARB_vertex_buffer_object "
    "GL_SGIS_generate_mipmap GL_ARB_texture_compression GL_ARB_texture_cube_map "
    "GL_ARB_texture_border_clamp GL_ARB_texture_mirrored_repeat GL_ARB_texture_rectangle "
    "GL_ARB_vertex_program";
// The pbuffer and render texture names are required; the test of missing extensions takes them out
// one at a time.
const std::string kRequiredWgl = "WGL_ARB_pixel_format WGL_ARB_pbuffer WGL_ARB_render_texture";
// These strings build on one another, and objects in one file are initialised from top to bottom,
// so a string must stand below the ones it is made from. With this one the automatic choice is
// path 4.
const std::string kArb = kRequiredGl + " GL_ARB_fragment_program";
// With ATI fragment shaders as the sole way to shade pixels, the automatic choice falls to path 3.
const std::string kAti = kRequiredGl + " GL_ATI_fragment_shader";
// What Mesa's llvmpipe offers of all this, with what the NV overlay stands on.
const std::string kMesa = kRequiredGl +
                          " GL_ATI_fragment_shader GL_ARB_fragment_program GL_EXT_texture_snorm "
                          "GL_ARB_texture_rg";
// Has no ARB or ATI fragment programs, so the automatic choice is path 0.
const std::string kNv20 =
    kRequiredGl + " GL_NV_register_combiners GL_NV_register_combiners2 GL_NV_texture_shader";
// Gives path 1, or path 2 when the display device text names a slow card.
const std::string kNv30 =
    kArb + " GL_NV_fragment_program_option GL_NV_texture_expand_normal";
// One name more than kNv30, and it is this name that moves the automatic choice from path 1 to
// path 5.
const std::string kNv40 = kNv30 + " GL_NV_fragment_program2";

// Russian texts of the game in UTF-8, as log.out holds them.
constexpr const char* kCaption = "Видеосистема не поддерживается";

// Gives each test a fake driver with a loaded GL table, a console and log in a fresh folder, and
// an empty display device text, so the machine's real card has no say in the path.
class RenderPathTest : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, not of this list, so folder has to stay
  // declared above console: its path is read here.
  RenderPathTest() : console(folder.path.string()) {}

  void SetUp() override {
    platform::SetUnattended(true);
    core::OpenLog(folder.path.c_str());
    fakegl::Reset();
    render::ResetExtensions();
    // Comes after fakegl::Reset, so a missing entry set by an earlier test cannot make this load
    // fail. The tests for single extensions then start from a table whose basic entries are
    // filled.
    ASSERT_TRUE(render::LoadGlTable(fakegl::Loader, nullptr));
    ::setenv(render::kDisplayDeviceEnvironment, "", 1);
  }
  void TearDown() override {
    // Removing the overlay puts the driver's functions back into render::gl, so it comes before
    // ClearGlTable; the other way round, entries could be written into a table that was just
    // emptied.
    render::RemoveNvOverlay();
    render::ResetExtensions();
    render::ClearGlTable();
    ::unsetenv(render::kDisplayDeviceEnvironment);
    platform::SetUnattended(false);
  }

  // The strings and limits of a driver, as the device keeps them at start.
  void SetDriver(const std::string& glString, const std::string& wglString,
                 int vertexParameters = 4096, int textureImageUnits = 32, int textureUnits = 8) {
    // The strings are written straight into the kept state, without a query to the driver, while
    // the limits below go to the fake GL, where loading an extension reads them.
    render::glExtensions.glString = glString;
    render::glExtensions.wglString = wglString;
    fakegl::integers[GL_MAX_TEXTURE_UNITS_ARB] = textureUnits;
    fakegl::integers[GL_MAX_TEXTURE_IMAGE_UNITS_ARB] = textureImageUnits;
    fakegl::programLimits[{GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_PARAMETERS_ARB}] =
        vertexParameters;
  }

  // Reads the file anew on each call, so the result holds what was logged up to that moment.
  std::string Log() const { return ReadText(folder.path / "log.out"); }

  TestFolder folder{"korvel-render-path"};
  core::Console console;
  render::RenderDevice device;
};

TEST_F(RenderPathTest, ExtensionStringsToFlags) {
  struct Row {
    std::string glString;
    std::string wglString;
    render::GlExtension extension;
    bool isPresent;
    const char* reason;
  };
  using E = render::GlExtension;
  // A name counts when its first occurrence in the string is followed by a blank or the end. So
  // "GL_NV_texture_shader3 GL_NV_texture_shader" has no GL_NV_texture_shader: the search stops at
  // the longer name and sees the 3. What stands before the name is ignored, which is why
  // "XGL_ARB_vertex_program" counts.
  const Row rows[] = {
      {"GL_ARB_multitexture GL_EXT_texture3D", "", E::ArbMultitexture, true, "the first name"},
      {"GL_ARB_multitexture GL_EXT_texture3D", "", E::ExtTexture3D, true,
       "the last name counts although no blank follows it"},
      {"GL_NV_texture_shader3 GL_NV_texture_shader", "", E::NvTextureShader, false,
       "only the first occurrence is looked at, and a 3 follows it"},
      {"GL_EXT_texture_cube_map", "", E::TextureCubeMap, true, "the second name of the row"},
      {"GL_NV_texture_rectangle", "", E::TextureRectangle, true, "the third name of the row"},
      {"GL_IBM_texture_mirrored_repeat", "", E::TextureMirroredRepeat, true, "the IBM name"},
      {"", "", E::ArbMultitexture, false, "an empty string has nothing"},
      {"XGL_ARB_vertex_program", "", E::ArbVertexProgram, true,
       "the character before the name is not looked at"},
      {"GL_ARB_vertex_program_x", "", E::ArbVertexProgram, false, "a longer name is another one"},
      {"GL_ARB_multisample", "", E::WglArbMultisample, false, "WGL names read the WGL string"},
      {"", "WGL_ARB_pixel_format WGL_ARB_multisample", E::WglArbMultisample, true,
       "the last name of the WGL string"},
      {"", "WGL_ARB_multisample", E::ArbMultisample, false, "GL names read the GL string"},
  };
  // Nothing is reset between rows, so LoadExtension must also clear a flag. ArbMultitexture is set
  // by the first row and has to be false again for the row with empty strings.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    SetDriver(row.glString, row.wglString);
    EXPECT_EQ(render::LoadExtension(row.extension), row.isPresent);
    EXPECT_EQ(render::glExtensions.Has(row.extension), row.isPresent);
  }
}

TEST_F(RenderPathTest, AbsentExtensionsAreNeverFetchedAndAdvertisedOnesFillTheirGroup) {
  SetDriver("GL_ARB_vertex_program", "");
  EXPECT_FALSE(render::LoadExtension(render::GlExtension::NvRegisterCombiners));
  EXPECT_FALSE(render::LoadExtension(render::GlExtension::AtiFragmentShader));
  // The fake keeps the names its loader was asked for. Both refused extensions have entry points
  // with a vendor suffix, so one such name here would mean the string was not checked before
  // fetching.
  for (const std::string& name : fakegl::fetched) {
    EXPECT_FALSE(name.ends_with("NV") || name.ends_with("ATI")) << name << " was fetched";
  }
  ASSERT_TRUE(render::LoadExtension(render::GlExtension::ArbVertexProgram));
  EXPECT_NE(render::gl.VertexAttrib4fARB, nullptr);
  EXPECT_NE(render::gl.ProgramStringARB, nullptr);
  // 4096 is SetDriver's default, unclipped: the limit is stored as the driver reports it, and the
  // cap for the bone count is applied later, when a path is chosen.
  EXPECT_EQ(render::glExtensions.limits.vertexParameters, 4096);
  EXPECT_EQ(render::gl.CombinerInputNV, nullptr);
}

// The vertex and fragment program extensions share entry points such as ProgramStringARB. The test
// loads the first, then makes the second fail, to show that a group is written to the table as a
// whole or not at all.
TEST_F(RenderPathTest, AdvertisedExtensionWithAMissingEntryPointIsAbsentAndLogged) {
  SetDriver("GL_ARB_vertex_program GL_ARB_fragment_program", "");
  ASSERT_TRUE(render::LoadExtension(render::GlExtension::ArbVertexProgram));
  // Kept for the last check: it proves that the first load did fill the entry, so the null found
  // after the failed load comes from the line below and not from an entry that was never there.
  const auto programString = render::gl.ProgramStringARB;
  render::gl.ProgramStringARB = nullptr;  // so a refetch would show
  // Set only now, since the vertex program group loaded above must succeed.
  fakegl::missingEntry = "glGetVertexAttribPointervARB";
  EXPECT_FALSE(render::LoadExtension(render::GlExtension::ArbFragmentProgram));
  EXPECT_FALSE(render::glExtensions.Has(render::GlExtension::ArbFragmentProgram));
  EXPECT_EQ(render::gl.ProgramStringARB, nullptr) << "a failed group must not reach the table";
  EXPECT_NE(Log().find("GL_ARB_fragment_program is advertised, but its entry point "
                       "glGetVertexAttribPointervARB is missing: taken as absent."),
            std::string::npos)
      << Log();
  EXPECT_NE(programString, nullptr);
}

// With r_renderpath negative the best path wins: 5 for NV40 names, then 1 for NV30 names or 2 on a
// slow card, then 4 for ARB, with 3 and 0 for drivers that have just ATI or NV20 names. A request
// from 0 to 5 is honoured if the driver has the extensions or the overlay can supply them;
// otherwise the setting goes back to -1 and the automatic choice applies.
TEST_F(RenderPathTest, StringsLimitsAndRequestToRenderPath) {
  struct Row {
    std::string glString;
    // The ids in this text decide about slow cards: vendor 0x10DE with a device from 0x310 to
    // 0x32F or from 0x340 to 0x34F. The rows stand on both sides of each border.
    const char* deviceText;
    // The count is first capped by path: 96 on path 0, 192 on path 3 and 250 on the others.
    int vertexParameters;
    int textureImageUnits;
    // A float, as the console variable is. The fraction is cut off to find the path, so 5.9 asks
    // for 5, yet the variable keeps its 5.9.
    float requested;
    int path;
    // Paths 0 and 2 have 4 units and path 3 has 6. The ARB fragment program paths take the
    // driver's image units, held to 16.
    int units;
    // Sixteen parameters are set aside and a bone takes three, rounded down: (250 - 16) / 3 = 78,
    // (192 - 16) / 3 = 58, (96 - 16) / 3 = 26. For 249 parameters it is 233 / 3 = 77. Below 16 the
    // result is held at 0.
    int bones;
    const char* line;
    // What r_renderpath holds afterwards: -1 if the request was refused, otherwise the requested
    // value unchanged.
    float rewritten;
    bool isSlowCard;
    const char* reason;
  };
  const Row rows[] = {
      {kMesa, "", 4096, 32, -1, 4, 16, 78, "Render: set path 4 (ARB), max HW bones 78", -1, false,
       "Mesa: the ARB path, image units held to 16, parameters to 250"},
      {kMesa, "", 4096, 32, 3, 3, 6, 58, "Render: set path 3 (R200), max HW bones 58", 3, false,
       "asked for R200 and it is there"},
      {kMesa, "", 4096, 32, 7, 4, 16, 78, "Render: set path 4 (ARB), max HW bones 78", -1, false,
       "7 names no path: reset to automatic"},
      {kMesa, "", 4096, 32, 6, 4, 16, 78, "Render: set path 4 (ARB), max HW bones 78", -1, false,
       "6 is the first value past the paths"},
      {kMesa, "", 4096, 32, 5.9f, 5, 16, 78, "Render: set path 5 (NV40), max HW bones 78", 5.9f,
       false, "5.9 asks for path 5: the overlay supplies its names"},
      {kMesa, "", 4096, 32, 1, 1, 16, 78, "Render: set path 1 (NV30), max HW bones 78", 1, false,
       "path 1 through the overlay"},
      {kMesa, "", 4096, 32, 0, 0, 4, 26, "Render: set path 0 (NV20), max HW bones 26", 0, false,
       "path 0 through the overlay and the combiner emulation"},
      {kMesa, "", 4096, 32, 2, 2, 4, 78, "Render: set path 2 (NV30x), max HW bones 78", 2, false,
       "path 2 through the overlay: path 1's names and the combiners"},
      {kMesa, "", 4096, 32, -0.5f, 4, 16, 78, "Render: set path 4 (ARB), max HW bones 78", -0.5f,
       false, "any negative value is automatic and stays"},
      {kMesa, "", 4096, 32, NAN, 4, 16, 78, "Render: set path 4 (ARB), max HW bones 78", -1, false,
       "a value that is no number is reset"},
      {kArb + " GL_ATI_fragment_shader", "", 4096, 32, 1, 4, 16, 78,
       "Render: set path 4 (ARB), max HW bones 78", -1, false,
       "without signed textures the overlay cannot stand in: reset"},
      {kArb, "", 4096, 32, 3, 4, 16, 78, "Render: set path 4 (ARB), max HW bones 78", -1, false,
       "R200 asked for without GL_ATI_fragment_shader: reset"},
      {kNv40, "", 4096, 32, 4, 4, 16, 78, "Render: set path 4 (ARB), max HW bones 78", 4, false,
       "ARB asked for on NV40 hardware stays ARB"},
      {kNv40, "", 4096, 32, -1, 5, 16, 78, "Render: set path 5 (NV40), max HW bones 78", -1, false,
       "NV40 hardware chooses path 5"},
      {kNv30, "PCI\\VEN_10DE&DEV_0322&SUBSYS_00000000", 4096, 32, -1, 2, 4, 78,
       "Render: set path 2 (NV30x), max HW bones 78", -1, true, "a slow NVIDIA card: path 2"},
      {kNv30, "PCI\\VEN_10DE&DEV_0330", 4096, 32, -1, 1, 16, 78,
       "Render: set path 1 (NV30), max HW bones 78", -1, false, "0x330 is no slow card"},
      {kNv30, "PCI\\VEN_10DE&DEV_0310", 4096, 32, -1, 2, 4, 78,
       "Render: set path 2 (NV30x), max HW bones 78", -1, true, "first id of the first range"},
      {kNv30, "PCI\\VEN_10DE&DEV_032F", 4096, 32, -1, 2, 4, 78,
       "Render: set path 2 (NV30x), max HW bones 78", -1, true, "last id of the first range"},
      {kNv30, "PCI\\VEN_10DE&DEV_030F", 4096, 32, -1, 1, 16, 78,
       "Render: set path 1 (NV30), max HW bones 78", -1, false, "just below the first range"},
      {kNv30, "PCI\\VEN_10DE&DEV_0340", 4096, 32, -1, 2, 4, 78,
       "Render: set path 2 (NV30x), max HW bones 78", -1, true, "first id of the second range"},
      {kNv30, "PCI\\VEN_10DE&DEV_034F", 4096, 32, -1, 2, 4, 78,
       "Render: set path 2 (NV30x), max HW bones 78", -1, true, "last id of the second range"},
      {kNv30, "PCI\\VEN_10DE&DEV_0350", 4096, 32, -1, 1, 16, 78,
       "Render: set path 1 (NV30), max HW bones 78", -1, false, "just past the second range"},
      {kNv30, "PCI\\VEN_1002&DEV_0322", 4096, 32, -1, 1, 16, 78,
       "Render: set path 1 (NV30), max HW bones 78", -1, false, "another vendor's 0x322"},
      {kNv30, "PCI\\VEN_10DE&DEV_032", 4096, 32, -1, 1, 16, 78,
       "Render: set path 1 (NV30), max HW bones 78", -1, false, "a text too short gives no ids"},
      {kAti + " GL_ARB_fragment_program", "", 4096, 32, -1, 4, 16, 78,
       "Render: set path 4 (ARB), max HW bones 78", -1, false, "ATI and ARB, no NV: path 4"},
      {kNv20, "", 4096, 32, -1, 0, 4, 26, "Render: set path 0 (NV20), max HW bones 26", -1, false,
       "NV20: parameters capped at 96"},
      {kAti, "", 4096, 32, -1, 3, 6, 58, "Render: set path 3 (R200), max HW bones 58", -1, false,
       "only ATI: path 3, parameters capped at 192"},
      {kArb, "", 20, 32, -1, 4, 16, 1, "Render: set path 4 (ARB), max HW bones 1", -1, false,
       "20 parameters give one bone"},
      {kArb, "", 16, 32, -1, 4, 16, 0, "Render: set path 4 (ARB), max HW bones 0", -1, false,
       "16 parameters give none"},
      {kArb, "", 10, 32, -1, 4, 16, 0, "Render: set path 4 (ARB), max HW bones 0", -1, false,
       "fewer than 16 give none, not a negative count"},
      {kArb, "", 4096, 8, -1, 4, 8, 78, "Render: set path 4 (ARB), max HW bones 78", -1, false,
       "eight image units stay eight"},
      {kArb, "", 4096, 16, -1, 4, 16, 78, "Render: set path 4 (ARB), max HW bones 78", -1, false,
       "sixteen image units stay sixteen"},
      {kArb, "", 4096, 17, -1, 4, 16, 78, "Render: set path 4 (ARB), max HW bones 78", -1, false,
       "seventeen are held to sixteen"},
      {kArb, "", 250, 32, -1, 4, 16, 78, "Render: set path 4 (ARB), max HW bones 78", -1, false,
       "250 parameters are the most that count"},
      {kArb, "", 249, 32, -1, 4, 16, 77, "Render: set path 4 (ARB), max HW bones 77", -1, false,
       "249 parameters give 77 bones"},
  };
  // The rows share one device and one extension state, so a choice must not lean on the one
  // before. The row asking for path 2 brings in the overlay's NV names; the next row is automatic
  // on the same driver and must still get path 4, which it would not if those names stayed.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    SetDriver(row.glString, kRequiredWgl, row.vertexParameters, row.textureImageUnits);
    ::setenv(render::kDisplayDeviceEnvironment, row.deviceText, 1);
    core::cvar::r_renderpath->floatValue = row.requested;
    // The console keeps the lines of earlier rows, so the new ones are counted as a difference.
    const int linesBefore = console.LineCount();
    ASSERT_TRUE(render::ChooseRenderPath(device));
    EXPECT_EQ(device.renderPath, row.path);
    EXPECT_EQ(device.textureUnits, row.units);
    EXPECT_EQ(device.maxHardwareBones, row.bones);
    // True for the paths that run ARB fragment programs. Path 2 is left out although its driver
    // strings name them, because it shades with the combiners.
    EXPECT_EQ(device.isArbFragmentProgramPath, row.path == 1 || row.path == 4 || row.path == 5);
    EXPECT_EQ(console.LastLine(), row.line);
    EXPECT_EQ(console.LineCount() - linesBefore, row.isSlowCard ? 2 : 1);
    if (row.isSlowCard) {
      // The warning is printed before the path line, so it is the last but one.
      EXPECT_EQ(std::prev(console.Lines().end(), 2)->text,
                "Slow nVidia card detected, switching to ts1.3");
    }
    EXPECT_EQ(core::cvar::r_renderpath->Float(), row.rewritten);
    EXPECT_NE(Log().find(row.line), std::string::npos) << "the line goes to log.out as well";
  }
}

// Starts from a driver that passes, takes away one extension at a time and expects the message for
// that one alone. kArb has neither ATI nor NV names, so without GL_ARB_fragment_program no path is
// left to shade pixels with.
TEST_F(RenderPathTest, EachMissingRequiredExtensionShowsItsOwnText) {
  struct Row {
    const char* removed;  // from the GL string, or from the WGL string for WGL names
    // Null means the extension may be missing and a path is still chosen.
    const char* text;
  };
  const Row rows[] = {
      {"GL_EXT_draw_range_elements", "Отсутствует поддержка массивов вертексов"},
      {"GL_ARB_multitexture", "Отсутствует поддержка мультитекстурирования"},
      {"GL_ARB_vertex_buffer_object", "Отсутствует поддержка вертексных буферов"},
      {"WGL_ARB_pbuffer", "Отсутствует поддержка внеэкранных буферов"},
      {"WGL_ARB_render_texture", "Отсутствует поддержка отрисовки в текстуру"},
      {"GL_ARB_texture_compression", "Отсутствует поддержка сжатых текстур"},
      {"GL_ARB_texture_cube_map", "Отсутствует поддержка кубических карт"},
      {"GL_ARB_texture_border_clamp", "Отсутствует поддержка необходимой адресации текстур"},
      {"GL_ARB_texture_mirrored_repeat", "Отсутствует поддержка необходимой адресации текстур"},
      {"GL_ARB_texture_rectangle", "Отсутствует поддержка прямоугольных текстур"},
      {"GL_ARB_vertex_program", "Отсутствует поддержка вертексных шейдеров"},
      {"GL_ARB_fragment_program", "Отсутствует поддержка пиксельных шейдеров"},
      {"GL_SGIS_generate_mipmap", nullptr},  // loaded on the way, never required
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.removed);
    std::string glString = kArb, wglString = kRequiredWgl;
    std::string& from = std::string(row.removed).starts_with("WGL_") ? wglString : glString;
    const size_t at = from.find(row.removed);
    // Guards the table itself: a misspelt name would remove nothing.
    ASSERT_NE(at, std::string::npos);
    // Overwriting the name in place keeps the blanks around it, so the neighbouring names are
    // still found.
    from.replace(at, std::strlen(row.removed), "GL_NONE");
    SetDriver(glString, wglString);
    // The comparison below is with the whole file, so messages of earlier rows have to go. The log
    // is not opened again; the next message must create the file anew.
    std::filesystem::remove(folder.path / "log.out");
    const bool isChosen = render::ChooseRenderPath(device);
    EXPECT_EQ(isChosen, row.text == nullptr);
    // When the choice succeeds the log holds the path line instead of a message, so there is no
    // text to compare.
    if (row.text) {
      EXPECT_EQ(Log(), std::string(kCaption) + ": " + row.text + "\n");
    }
  }
}

// StartWgl builds the WGL string from what the GL driver offers. Framebuffer objects stand in for
// pbuffers and render textures, so without them the string is empty, whatever else is there. Two
// samples or more add multisampling, and a texture rectangle extension adds rectangle render
// textures.
TEST_F(RenderPathTest, WglStringNamesWhatStandsInThePbuffersPlace) {
  struct Row {
    std::string glString;
    int maxSamples;
    const char* missingEntry;
    const char* wglString;
    const char* reason;
  };
  const std::string kFbo = "GL_ARB_framebuffer_object";
  const std::string kSurfaces = "WGL_ARB_pixel_format WGL_ARB_pbuffer WGL_ARB_render_texture";
  const Row rows[] = {
      {"", 4, "", "", "no framebuffer objects, no WGL extensions"},
      {"GL_ARB_texture_rectangle", 4, "", "", "rectangles alone are not render targets"},
      {kFbo, 1, "", "WGL_ARB_pixel_format WGL_ARB_pbuffer WGL_ARB_render_texture",
       "one sample is no multisampling"},
      {kFbo, 2, "",
       "WGL_ARB_pixel_format WGL_ARB_pbuffer WGL_ARB_render_texture WGL_ARB_multisample",
       "two samples are"},
      {kFbo + " GL_NV_texture_rectangle", 0, "",
       "WGL_ARB_pixel_format WGL_ARB_pbuffer WGL_ARB_render_texture "
       "WGL_NV_render_texture_rectangle",
       "rectangle render textures by any rectangle name"},
      {kFbo, 4, "glBlitFramebuffer", "", "framebuffer objects without their blit are absent"},
  };
  // StartWgl runs again for each row with no StopWgl between, so it has to rebuild the string
  // instead of adding to it.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    SetDriver(row.glString, "");
    fakegl::integers[GL_MAX_SAMPLES] = row.maxSamples;
    // The last row withholds glBlitFramebuffer: the driver advertises framebuffer objects and four
    // samples, yet the string must come out empty, since an extension lacking an entry point is
    // taken as absent.
    fakegl::missingEntry = row.missingEntry;
    render::StartWgl();
    // Compares the whole string, so the order of the names and the single blanks between them
    // count as well.
    EXPECT_STREQ(render::wglGetExtensionsStringARB(), row.wglString);
  }
  render::StopWgl();
  EXPECT_STREQ(render::wglGetExtensionsStringARB(), "");
}

// Zero is the answer both for the number 0 and for text that is no number, so a caller cannot tell
// them apart. A wrong character voids the digits before it: "12G4" gives 0, not 0x12.
TEST(ParseHexNumberTest, DigitsOfBothCasesAndNothingElse) {
  struct Row {
    const char* text;
    uint32_t value;
    const char* reason;
  };
  const Row rows[] = {
      {"10DE", 0x10DE, "upper-case digits"},
      {"10de", 0x10DE, "lower-case digits"},
      {"0322", 0x322, "a leading zero"},
      {"", 0, "empty text"},
      {"XYZW", 0, "no digit at all"},
      {"12G4", 0, "one wrong character spoils all"},
      {"0x10", 0, "no prefix is known"},
      {"FFFFFFFF", 0xFFFFFFFF, "eight digits fill the value"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(render::ParseHexNumber(row.text), row.value) << row.reason;
  }
}

// The ids are read at fixed places: four digits from character 8 for the vendor and four from
// character 17 for the device. The text therefore needs 21 characters, and "PCI\VEN_10DE&DEV_032"
// with its 20 is refused. Digits that are no hex numbers do not make it fail; they give an id of
// 0.
TEST(DisplayDeviceIdsTest, VendorAndDeviceFromTheirPositions) {
  struct Row {
    const char* text;
    bool isFound;
    uint32_t vendorId;
    uint32_t deviceId;
    const char* reason;
  };
  const Row rows[] = {
      {"PCI\\VEN_10DE&DEV_0322&SUBSYS_00000000", true, 0x10DE, 0x322, "Windows' usual text"},
      {"PCI\\VEN_XYZW&DEV_0322", true, 0, 0x322, "a vendor of no hex digits gives 0"},
      {"PCI\\VEN_10DE&DEV_0322", true, 0x10DE, 0x322, "just long enough"},
      {"PCI\\VEN_10DE&DEV_032", false, 0, 0, "one character short of the device id"},
      {"", false, 0, 0, "no primary device"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    ::setenv(render::kDisplayDeviceEnvironment, row.text, 1);
    // Zeroed for each row, so ids from the row before cannot pass for a result. A refused text
    // must leave both at 0.
    uint32_t vendorId = 0, deviceId = 0;
    EXPECT_EQ(render::GetDisplayDeviceIds(vendorId, deviceId), row.isFound);
    EXPECT_EQ(vendorId, row.vendorId);
    EXPECT_EQ(deviceId, row.deviceId);
  }
  ::unsetenv(render::kDisplayDeviceEnvironment);
}

// The byte is spread over -1 to 1 and scaled by 127: 0 gives -127, never -128, so both ends are
// equally far from zero. 127 and 128 come to about -0.5 and +0.5 and both end as 0, so no byte
// stands exactly for the middle.
TEST(ExpandNormalByteTest, UnsignedBytesBecomeTheSignedOnesThatReadTheSame) {
  struct Row {
    uint8_t unsignedByte;
    int8_t signedByte;
    const char* reason;
  };
  const Row rows[] = {
      {0, -127, "0 reads as -1"},
      {255, 127, "255 reads as +1"},
      {127, 0, "127 is just below the middle"},
      {128, 0, "128 is just above it"},
      {191, 63, "(191/255*2-1)*127 = 63.26"},
      {64, -63, "(64/255*2-1)*127 = -63.25"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(render::ExpandNormalByte(row.unsignedByte), row.signedByte) << row.reason;
  }
}

// With the overlay for path 5 in place, calls through render::gl pass its own functions first. The
// test sends two texture uploads and two parameters, and reads from the fake which of them reached
// the driver and in what form.
TEST_F(RenderPathTest, OverlayListsTheNamesItSuppliesAndCatchesWhatTheyPromise) {
  SetDriver(kMesa, kRequiredWgl);
  render::ApplyNvOverlay(5);
  EXPECT_NE(Log().find("Render path 5 asked for; the extension overlay supplies "
                       "GL_NV_fragment_program_option GL_NV_texture_expand_normal "
                       "GL_NV_fragment_program2."),
            std::string::npos)
      << Log();
  // The driver's own string still lacks this name, so the answer comes from the overlay's list.
  EXPECT_TRUE(render::isExtensionSupported("GL_NV_fragment_program2", false));

  // An offset map goes up as signed red-green; anything else passes untouched.
  render::gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DSDT_NV, 8, 4, 0, GL_DSDT_NV, GL_UNSIGNED_BYTE, nullptr);
  render::gl.TexImage2D(GL_TEXTURE_2D, 1, GL_RGB8, 4, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  // The remap mode never reaches the driver; other parameters do.
  render::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_UNSIGNED_REMAP_MODE_NV, GL_UNSIGNED_IDENTITY_NV);
  render::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  char expected[4][96];
  // The fake writes enums in hexadecimal. Level, size and border are those of the call; the
  // internal format, format and type have become those of a signed two-channel texture.
  std::snprintf(expected[0], sizeof expected[0], "TexImage2D 0x%X 0 0x%X 8x4 0 0x%X 0x%X",
                GL_TEXTURE_2D, GL_RG8_SNORM, GL_RG, GL_BYTE);
  std::snprintf(expected[1], sizeof expected[1], "TexImage2D 0x%X 1 0x%X 4x2 0 0x%X 0x%X",
                GL_TEXTURE_2D, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE);
  std::snprintf(expected[2], sizeof expected[2], "TexParameteri 0x%X 0x%X 0x%X", GL_TEXTURE_2D,
                GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  // The whole list is compared: three entries for four calls show that the remap mode was
  // swallowed, and that putting the overlay in place left no recorded call of its own.
  EXPECT_EQ(fakegl::calls, (std::vector<std::string>{expected[0], expected[1], expected[2]}));

  render::RemoveNvOverlay();
  EXPECT_FALSE(render::isExtensionSupported("GL_NV_fragment_program2", false));
  // Comparing addresses shows that the driver's functions are back in the table, not merely that
  // the overlay's have stopped changing calls.
  EXPECT_EQ(render::gl.TexImage2D, &fakegl::TexImage2D);
  EXPECT_EQ(render::gl.TexParameteri, &fakegl::TexParameteri);
}

TEST_F(RenderPathTest, OverlaySuppliesOnlyWhatTheDriverLacksAndNothingForOtherPaths) {
  SetDriver(kMesa + " GL_NV_texture_expand_normal", kRequiredWgl);
  // Path 3 stands on ATI fragment shaders, which this driver has, so there is nothing to supply.
  render::ApplyNvOverlay(3);
  EXPECT_EQ(render::glExtensions.overlayString, "");
  render::ApplyNvOverlay(1);
  // Path 1 needs two names, and the one the driver already has is left out of the list.
  EXPECT_EQ(render::glExtensions.overlayString, "GL_NV_fragment_program_option");
  EXPECT_EQ(render::gl.TexParameteri, &fakegl::TexParameteri)
      << "the driver expands normals itself: no catch";
}

TEST_F(RenderPathTest, OverlayForTheTextureShaderPathsSuppliesTheCombinersAndTheirEmulation) {
  SetDriver(kMesa, kRequiredWgl);
  render::ApplyNvOverlay(0);
  EXPECT_EQ(render::glExtensions.overlayString,
            "GL_NV_register_combiners GL_NV_register_combiners2 GL_NV_texture_shader GL_NV_texture_shader2 "
            "GL_NV_texture_shader3");
  EXPECT_TRUE(render::IsNvFragmentEmulationInstalled());
  EXPECT_NE(render::gl.CombinerInputNV, nullptr);
  // The name is missing from the driver's string, yet loading succeeds because the overlay lists
  // it.
  EXPECT_TRUE(render::LoadExtension(render::GlExtension::NvRegisterCombiners));
  EXPECT_NE(render::gl.CombinerInputNV, nullptr) << "the overlay's entries are not fetched from the driver";
  render::RemoveNvOverlay();
  EXPECT_FALSE(render::IsNvFragmentEmulationInstalled());
  // The driver never had this entry, so putting things back means null here, unlike TexImage2D,
  // which returns to the driver's function.
  EXPECT_EQ(render::gl.CombinerInputNV, nullptr);

  // Path 2 needs both sets: the two names of path 1 come first, then the five of path 0. It also
  // shows that the emulation can be installed again after it was removed.
  render::ApplyNvOverlay(2);
  EXPECT_EQ(render::glExtensions.overlayString,
            "GL_NV_fragment_program_option GL_NV_texture_expand_normal GL_NV_register_combiners "
            "GL_NV_register_combiners2 GL_NV_texture_shader GL_NV_texture_shader2 GL_NV_texture_shader3");
  EXPECT_TRUE(render::IsNvFragmentEmulationInstalled());
  render::RemoveNvOverlay();
}

}  // namespace
