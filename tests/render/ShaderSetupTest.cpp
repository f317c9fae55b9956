// The reader of "shader_setup.xml" and the program-file loaders over a recording GL, with
// the files in a temporary game folder on the search list: every error text with its
// caption, the edge cases of the tables, sharing and the release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileText.h"
#include "RecordingGl.h"
#include "TestFolder.h"
#include "core/Log.h"
#include "core/ResourceList.h"
#include "platform/MessageBox.h"
#include "render/RenderDevice.h"
#include "render/ShaderPrograms.h"
#include "render/ShaderSetup.h"

namespace {

namespace fs = std::filesystem;
using render::ShaderSetupLoad;
using render::ShaderSetupTable;
using render::ShaderTable;

// Fixture that runs the real setup reader against files in a temporary folder, with GL calls
// recorded instead of executed. The shader tables, the resource list, the log and the recording
// are global, so SetUp and TearDown have to bring them back to a known state around each test.
class ShaderSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetUnattended(true);
    core::OpenLog(folder.path.c_str());
    // Read before the test folder joins the search list, because TearDown passes this count to
    // ResetResourceList. Read after AddPath, it would count this test's own entry and leave it to
    // the next test.
    listCount = core::GetResourceList().Count();
    core::GetResourceList().SetGameFolder(folder.path.string());
    core::AddPath(folder.path.string());
    recgl::Install();
    render::ClearShaderTables();
    // On path 4 the reader takes the "arb" element of a setup. A test that wants another path sets
    // renderPath again before it loads.
    device.renderPath = 4;
    device.textureUnits = 16;
    // A pass names its programs without an extension, so vp="a" opens a.vp and fp="a" opens a.fp.
    // One text does for all four files, since the recording GL rejects a program only when a test
    // tells it to.
    for (const char* name : {"a.vp", "b.vp", "a.fp", "b.fp"}) WriteText(folder.path / name, "!!ARBvp1.0 END");
    WriteText(folder.path / "shaders.txt", "");
  }
  void TearDown() override {
    render::ClearShaderTables();
    // One test swaps this function pointer for a stub. SetUp does not set it, so without this line
    // the stub would stay in place for later tests.
    render::parseNvTs = render::CompileNvTextureShader;
    core::ResetResourceList(listCount);
    platform::SetUnattended(false);
  }

  // Wraps the body in the root element and replaces the file of an earlier call, which lets a test
  // write and load several setups in turn. The body starts on the second line of the file.
  void WriteSetup(const std::string& body) {
    WriteText(folder.path / "shader_setup.xml", "<shaders_setup>\n" + body + "\n</shaders_setup>\n");
  }
  std::string Log() const { return ReadText(folder.path / "log.out"); }
  // The log after "Program started." and the lines of the search list.
  std::string Boxes() const {
    std::string boxes;
    std::istringstream in(Log());
    for (std::string line; std::getline(in, line);) {
      // A box is logged as "caption: text", and the colon with its space tells it from the start
      // line and the search list. A colon alone would not do, since a folder path may contain one.
      // A warning that begins "shader_setup.xml: " passes this filter too, so it would also show
      // up in the comparisons.
      if (line.find(": ") != std::string::npos) boxes += line + "\n";
    }
    return boxes;
  }

  TestFolder folder{"korvel-shadersetup"};
  int listCount = 0;
  render::RenderDevice device;
};

// One pass with both programs, and whatever else the row adds to it.
std::string Pass(const std::string& attributes, const char* element = "pass0") {
  // The element name carries the pass number: Pass("write_color=\"0\"", "pass2") gives <pass2
  // vp="a" fp="a" write_color="0"/>. Attributes come after vp and fp, so a row that needs one of
  // those missing has to spell out its own element.
  return std::string("<") + element + " vp=\"a\" fp=\"a\" " + attributes + "/>";
}

// The count goes into num_passes as given and is not derived from the passes. Tests use this to
// declare more passes than they describe, or a count that is out of range.
std::string SetupElement(const char* name, const std::string& passes, const char* path = "arb", int count = 1) {
  return std::string("<setup name=\"") + name + "\"><" + path + " num_passes=\"" + std::to_string(count) + "\">" +
         passes + "</" + path + "></setup>";
}

TEST_F(ShaderSetupTest, EachErrorShowsItsTextAndCaption) {
  struct Row {
    std::string body;
    const char* box;  // "caption: text"
    const char* reason;
  };
  // The rows go from the outer elements inward, and each one is complete up to the check it is
  // meant to fail. An earlier error would otherwise be reported in its place.
  const Row rows[] = {
      {"<shader/>", "Shaders parsing error: No params for shader!", "a shader without attributes"},
      {"<shader flags=\"1\"/>", "Shaders parsing error: Unnamed shader!", "a shader without a name"},
      {"<setup/>", "Shaders parsing error: Shader setup have no atttribs!", "a setup without attributes"},
      {"<setup x=\"1\"/>", "Shaders parsing error: Unnamed shader setup!", "a setup without a name"},
      {"<setup name=\"s\"><arb/></setup>", "Shaders parsing error: Shader setup s have no attribs!", "a bare path"},
      {"<setup name=\"s\"><arb x=\"1\"/></setup>", "Shaders parsing error: Shader setup s have no passes!",
       "no num_passes"},
      {SetupElement("s", "", "arb", 9), "Shaders parsing error: Shader setup s more than 8 passes!", "num_passes 9"},
      {SetupElement("s", "<pass0/>"), "Shaders parsing error: Shader setup s pass 0 have no attribs!", "a bare pass"},
      {SetupElement("s", "<pass0 fp=\"a\"/>"), "Shaders parsing error: Shader setup s pass 0 have no vertex program!", "no vp"},
      {SetupElement("s", "<pass0 vp=\"a\"/>"), "Shaders parsing error: Shader setup s pass 0 have no fragment program!",
       "no fp"},
      {SetupElement("s", Pass("vp_param0=\"bogus\"")), "Shaders parsing error: Shader setup s pass 0 have invalid vertex param!",
       "a vertex param"},
      {SetupElement("s", Pass("fp_param7=\"none\"")), "Shaders parsing error: Shader setup s pass 0 have invalid fragment param!",
       "a fragment param"},
      {SetupElement("s", Pass("tex15=\"bumpy\"")),
       "Shaders parsing error: Shader setup s pass 0 have invalid texture binding!", "a texture binding"},
      {SetupElement("s", "<pass1 vp=\"missing\" fp=\"a\"/>", "arb", 2), "Shaders parsing error: missing.vp: file not found",
       "a program file nowhere on the search list"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    // Starts the log afresh, so that Boxes returns the output of this row alone.
    core::OpenLog(folder.path.c_str());
    WriteSetup(row.body);
    EXPECT_EQ(device.LoadShaderSetups(), ShaderSetupLoad::Failed);
    // Compares everything Boxes found, not just a part of it, so a second message after the first
    // error would fail the row as well.
    EXPECT_EQ(Boxes(), std::string(row.box) + "\n");
  }
}

TEST_F(ShaderSetupTest, FileErrorsShowTheXmlCaptions) {
  // SetUp writes no shader_setup.xml, so this first load finds nothing and returns its own result,
  // distinct from Failed.
  EXPECT_EQ(device.LoadShaderSetups(), ShaderSetupLoad::FileNotFound);
  EXPECT_EQ(Boxes(), "XML parsing error: Shader setup file not found\n");
  core::OpenLog(folder.path.c_str());
  WriteText(folder.path / "shader_setup.xml", "<shaders_setup><shader name=\"a\"></shaders_setup>");
  EXPECT_EQ(device.LoadShaderSetups(), ShaderSetupLoad::Failed);
  EXPECT_TRUE(Boxes().starts_with("XML parser error: mismatched tag at line 1")) << Boxes();
}

TEST_F(ShaderSetupTest, ADriverRejectingAProgramGivesTheFileAndItsText) {
  recgl::programErrorPosition = 3;
  recgl::programErrorText = "line 1, column 4: error: bad token";
  WriteSetup(SetupElement("s", Pass("")));
  EXPECT_EQ(device.LoadShaderSetups(), ShaderSetupLoad::Failed);
  // The pass names both a.vp and a.fp and the GL would reject either one. The message names a.vp
  // because the vertex program is loaded first and its failure ends the load.
  EXPECT_EQ(Boxes(), "Shaders parsing error: a.vp: line 1, column 4: error: bad token\n");
}

TEST_F(ShaderSetupTest, ShadersTakeTheirAttributesAndResolveTheirSetups) {
  // The numbers are chosen to tell flags from plain values: sort="5" must be stored as 1, while
  // light_scale="3" and alpha_test="-2" must keep their value. Attributes left out, such as
  // two_side, show the defaults.
  WriteSetup("<shader name=\"stone\" subst=\"rock\" sort=\"5\" write_z=\"0\" light_scale=\"3\" alpha_test=\"-2\"/>\n"
             "<shader name=\"skin\" skin_type=\"1\"/>\n" +
             SetupElement("rock_ambient", Pass("")) + SetupElement("stone_omni", Pass("")) + SetupElement("skin_fog_skin", Pass("")) +
             SetupElement("only_nv", Pass(""), "nv20") + "<postprocess name=\"p\"/>");
  ASSERT_EQ(device.LoadShaderSetups(), ShaderSetupLoad::Loaded) << Log();
  const render::Shader& stone = ShaderTable[0];
  EXPECT_STREQ(stone.name, "stone");
  EXPECT_EQ(stone.sort, 1) << "0/1 fields are 1 for any non-zero number";
  EXPECT_EQ(stone.writeZ, 0);
  EXPECT_EQ(stone.twoSide, 0);
  EXPECT_EQ(stone.lightScale, 3);
  EXPECT_EQ(stone.alphaTest, -2);
  // Positions of the ambient, omni and fog kinds in a shader's setup table. The first index of
  // that table is 0 for the plain setups and 1 for those whose name ends in "_skin".
  const int ambient = 3, omni = 4, fog = 0;
  // No "stone_ambient" exists, so the lookup falls back to the subst name and finds
  // "rock_ambient". The omni setup exists under the shader's own name and is taken from there.
  EXPECT_EQ(stone.setups[0][ambient], device.FindShaderSetup("rock_ambient")) << "from the subst shader";
  EXPECT_EQ(stone.setups[0][omni], device.FindShaderSetup("stone_omni"));
  EXPECT_EQ(stone.setups[0][fog], -1);
  for (int kind = 0; kind < render::kShaderSetupKindCount; ++kind) EXPECT_EQ(stone.setups[1][kind], -1);
  EXPECT_STREQ(ShaderTable[1].subst, "skin") << "subst defaults to the own name";
  EXPECT_EQ(ShaderTable[1].writeZ, 1);
  EXPECT_EQ(ShaderTable[1].setups[1][fog], device.FindShaderSetup("skin_fog_skin"));
  EXPECT_EQ(device.FindShaderSetup("only_nv"), -1) << "no recipe for the ARB path: no slot";
  EXPECT_EQ(device.FindShader("skin"), 1);
  EXPECT_EQ(device.FindShader("none"), -1);
  // Slots are given out in file order: rock_ambient 0, stone_omni 1, skin_fog_skin 2.
  EXPECT_EQ(device.FindShaderSetup("skin_fog_skin"), 2) << "the nv20-only setup took no slot before it";
}

TEST_F(ShaderSetupTest, PassesTakeTheirAttributesAndIgnoreNumbersBeyondTheCount) {
  // Setup "s" declares three passes, so the valid numbers are 0 to 2. It describes pass 0 twice,
  // once as "pass0" and once as "pass" without a number, leaves out pass 1, and adds a pass 5
  // beyond the count.
  WriteSetup(SetupElement("s",
                   Pass("blend=\"decal_add\" vp_param2=\"light_pos\" fp_param0=\"light_matrix\" "
                        "tex0=\"diffuse\" tex15=\"intensity\"") +
                       Pass("blend=\"bogus\" write_color=\"0\"", "pass2") + Pass("write_color=\"-1\"", "pass5") +
                       Pass("write_alpha=\"2\"", "pass"),
                   "arb", 3) +
             SetupElement("t", Pass("write_color=\"-1\" blend=\"modulate_add\""), "arb", 2));
  ASSERT_EQ(device.LoadShaderSetups(), ShaderSetupLoad::Loaded) << Log();
  const render::ShaderSetup& s = ShaderSetupTable[0];
  EXPECT_EQ(s.passCount, 3);
  const render::ShaderPass& first = s.passes[0];
  EXPECT_EQ(first.blend, 0) << "the element \"pass\" read pass 0 again: blend missing is none";
  EXPECT_EQ(first.writeAlpha, 1) << "from the element \"pass\"";
  EXPECT_EQ(first.writeColor, 1) << "write_color missing: on";
  // The second reading of pass 0 has no vp_param2, yet the value from "pass0" is still there.
  // Parameters and texture bindings that are missing keep what they had, whereas a missing blend
  // is set back to none.
  EXPECT_EQ(first.vertexParams[2], 5);
  EXPECT_EQ(first.fragmentParams[0], 7);
  EXPECT_EQ(first.textureBindings[0], 1);
  EXPECT_EQ(first.textureBindings[15], 12);
  EXPECT_STREQ(first.vertexProgramName, "a");
  EXPECT_EQ(s.passes[1].vertexProgram, 0u) << "counted, not described: all zero";
  EXPECT_EQ(s.passes[2].blend, 0) << "an unknown blend leaves a fresh pass at none";
  EXPECT_EQ(s.passes[2].writeColor, 0);
  EXPECT_EQ(s.passes[5].vertexProgram, 0u) << "pass5 of 3 is ignored";
  // Differs from the 0/1 fields of a shader, where any non-zero number counts as 1: here a
  // negative number switches colour writes off.
  EXPECT_EQ(ShaderSetupTable[1].passes[0].writeColor, 0) << "write_color -1: off";
  EXPECT_EQ(ShaderSetupTable[1].passes[0].blend, 7);
  // The count comes from num_passes, not from the passes found: "t" declares two and describes
  // only pass 0.
  EXPECT_EQ(ShaderSetupTable[1].passCount, 2);
}

// A pass counted but never described (renamed, misspelt) draws nothing, and a count
// below 0 reads as none: each is a log line naming the setup.
TEST_F(ShaderSetupTest, MissingPassesAndNegativeCountsAreLogged) {
  struct Row {
    std::string setup;
    // The exact warnings expected for the row; an empty text means that none may appear.
    const char* log;
    const char* why;
  };
  const Row rows[] = {
      {SetupElement("s", Pass(""), "arb", 1), "", "every counted pass described"},
      {SetupElement("s", Pass("", "pas0"), "arb", 1),
       "shader_setup.xml: setup \"s\" has 1 passes but no <pass0>; that pass draws nothing.\n", "a renamed pass"},
      {SetupElement("s", Pass("") + Pass("", "pass2"), "arb", 3),
       "shader_setup.xml: setup \"s\" has 3 passes but no <pass1>; that pass draws nothing.\n", "a gap"},
      {SetupElement("s", Pass(""), "arb", 0) + SetupElement("t", Pass("")), "", "no passes: nothing to miss"},
      {SetupElement("s", Pass(""), "arb", -1) + SetupElement("t", Pass("")),
       "shader_setup.xml: setup \"s\" has num_passes -1; read as no passes.\n", "below 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    render::ClearShaderTables();
    WriteSetup(row.setup);
    // The log is not restarted in this loop. Its length before the load marks where the lines of
    // this row begin.
    const size_t logSize = Log().size();
    ASSERT_EQ(device.LoadShaderSetups(), ShaderSetupLoad::Loaded) << Log();
    std::string lines;
    std::istringstream in(Log().substr(logSize));
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("shader_setup.xml: ")) lines += line + "\n";
    }
    EXPECT_EQ(lines, row.log);
    // A negative num_passes must not reach the table; the row with -1 has to be stored as 0.
    EXPECT_GE(ShaderSetupTable[0].passCount, 0);
  }
}

TEST_F(ShaderSetupTest, PassesNamingOneFileShareOneProgramAndTheReleaseDeletesItOnce) {
  // The four described passes refer to programs eight times but to only four files: pass 0 uses
  // a.vp and a.fp, pass 1 adds b.vp, pass 5 adds b.fp, and setup "t" uses a.vp and a.fp again.
  // Passes 2 to 4 stay undescribed.
  WriteSetup(SetupElement("s", Pass("") + "<pass1 vp=\"b\" fp=\"a\"/>" + "<pass5 vp=\"a\" fp=\"b\"/>", "arb", 6) +
             SetupElement("t", Pass("")));
  ASSERT_EQ(device.LoadShaderSetups(), ShaderSetupLoad::Loaded) << Log();
  const std::vector<std::string> generated = {"GenPrograms 1", "GenPrograms 2", "GenPrograms 3", "GenPrograms 4"};
  std::vector<std::string> gens;
  for (const std::string& line : recgl::recorded) {
    // Other GL calls are recorded during the load as well, so only the creation of program objects
    // is picked out.
    if (line.starts_with("GenPrograms")) gens.push_back(line);
  }
  EXPECT_EQ(gens, generated) << "a.vp, a.fp, b.vp, b.fp: each file once";
  EXPECT_EQ(ShaderSetupTable[1].passes[0].vertexProgram, ShaderSetupTable[0].passes[0].vertexProgram);
  EXPECT_EQ(ShaderSetupTable[0].passes[5].vertexProgram, 1u) << "pass 5 shares a.vp of pass 0";

  recgl::recorded.clear();
  device.ReleaseShaderSetups();
  // The order matters here: the unbind comes before the first delete. The undescribed passes hold
  // program 0, and no delete is recorded for them.
  EXPECT_EQ(recgl::recorded,
            (std::vector<std::string>{"BindProgram vertex 0", "DeletePrograms 1", "DeletePrograms 2",
                                      "DeletePrograms 3", "DeletePrograms 4"}))
      << "the ARB path unbinds its vertex program; each program once";
  EXPECT_EQ(ShaderSetupTable[0].name[0], '\0');
  EXPECT_EQ(device.FindShaderSetup("s"), -1);
}

TEST_F(ShaderSetupTest, TablesStopAtTheirLimitsWithOneLogLine) {
  std::string body;
  // Two entries too many rather than one, so that a second rejected entry exists. With 32 slots,
  // sh0 to sh31 fit, sh32 is named in the log and sh33 must be dropped silently.
  for (int i = 0; i < render::kMaxShaders + 2; ++i) body += "<shader name=\"sh" + std::to_string(i) + "\"/>\n";
  for (int i = 0; i < render::kMaxShaderSetups + 2; ++i) body += SetupElement(("s" + std::to_string(i)).c_str(), Pass(""));
  WriteSetup(body);
  ASSERT_EQ(device.LoadShaderSetups(), ShaderSetupLoad::Loaded) << "the load goes on";
  EXPECT_EQ(device.FindShader("sh31"), 31);
  EXPECT_EQ(device.FindShader("sh32"), -1);
  EXPECT_EQ(device.FindShaderSetup("s1023"), 1023);
  EXPECT_EQ(device.FindShaderSetup("s1024"), -1);
  const std::string log = Log();
  EXPECT_NE(log.find("shader_setup.xml: more than 32 shaders; \"sh32\" and the later ones are left out.\n"),
            std::string::npos) << log;
  EXPECT_NE(log.find("shader_setup.xml: more than 1024 setups; \"s1024\" and the later ones are left out.\n"),
            std::string::npos);
  EXPECT_EQ(log.find("sh33"), std::string::npos) << "one line per table";
}

TEST_F(ShaderSetupTest, LookupsCompareTheFirst32Or64Characters) {
  // Longer than both name fields, so both are cut. A shader keeps 31 characters and a setup 63,
  // which leaves the last byte of each field for the terminating zero.
  const std::string longName(70, 'x');
  WriteSetup("<shader name=\"" + longName + "\"/>" + SetupElement(longName.c_str(), Pass("")));
  ASSERT_EQ(device.LoadShaderSetups(), ShaderSetupLoad::Loaded);
  EXPECT_EQ(std::string(ShaderTable[0].name), longName.substr(0, 31));
  EXPECT_EQ(std::string(ShaderSetupTable[0].name), longName.substr(0, 63));
  EXPECT_EQ(device.FindShaderSetup(longName.substr(0, 63)), 0);
  EXPECT_EQ(device.FindShader(longName.substr(0, 31)), 0);
  // One character shorter than the stored name: the comparison meets the end of this text where
  // the table still has an "x", so a mere prefix does not match.
  EXPECT_EQ(device.FindShaderSetup(longName.substr(0, 62)), -1);
}

// Stands in for the texture shader compiler behind parseNvTs and accepts the text unread, so the
// test depends on the attributes alone.
bool AcceptAnyTextureShader(const char*) { return true; }

TEST_F(ShaderSetupTest, StageAttributesShorterThanThreeCharactersMeanTheGlobalConstant) {
  render::parseNvTs = AcceptAnyTextureShader;
  // Path 0 reads the "nv20" element, and there fp="a" stands for the file a.ts, which SetUp does
  // not provide.
  device.renderPath = 0;
  device.textureUnits = 4;
  WriteText(folder.path / "a.ts", "!!NVts1.0");
  // The form is a stage digit, a separator and a constant digit, so "2,1" gives stage 2 and
  // constant 1. Anything shorter than three characters cannot hold both and is stored as stage -1.
  WriteSetup(SetupElement("s", Pass("fp_param0_stage=\"2,1\" fp_param1_stage=\"3\" fp_param2_stage=\"\""), "nv20"));
  ASSERT_EQ(device.LoadShaderSetups(), ShaderSetupLoad::Loaded) << Log();
  const render::ShaderPass& pass = ShaderSetupTable[0].passes[0];
  EXPECT_EQ(pass.fragmentParamStage[0], 2);
  EXPECT_EQ(pass.fragmentParamConstant[0], 1);
  EXPECT_EQ(pass.fragmentParamStage[1], -1) << "one character";
  EXPECT_EQ(pass.fragmentParamStage[2], -1) << "empty";
  EXPECT_EQ(pass.fragmentParamStage[3], -1) << "missing";
  recgl::recorded.clear();
  device.ReleaseShaderSetups();
  // On this path the fragment half of a pass is a display list, so the release deletes object 1 as
  // a program and object 2 as a list.
  EXPECT_EQ(recgl::recorded, (std::vector<std::string>{"BindProgram vertex 0", "DeletePrograms 1", "DeleteLists 2"}));
}

TEST_F(ShaderSetupTest, ProgramLoadersReportMissingAndRejectedFiles) {
  // Neither 0 nor a name the recording GL hands out here, so the later check for 0 proves that the
  // loader wrote the variable even though it failed.
  uint32_t program = 77;
  EXPECT_FALSE(render::loadVertexProgram("nowhere.vp", program));
  EXPECT_STREQ(render::ShaderErrorText, "nowhere.vp: file not found");
  EXPECT_EQ(program, 0u);
  EXPECT_TRUE(recgl::recorded.empty()) << "no GL object for a missing file";

  WriteText(folder.path / "empty.fs", "");
  EXPECT_FALSE(render::loadAtiFragmentShader("empty.fs", program));
  EXPECT_STREQ(render::ShaderErrorText, "empty.fs: Parse error at line 1, pos 2: Header expected");
  EXPECT_EQ(program, 1u) << "a failed compile keeps its object";
  // Begin and End stay paired although the text is rejected; the compile must not leave GL inside
  // an open shader definition.
  EXPECT_EQ(recgl::recorded, (std::vector<std::string>{"GenFragmentShaders 1", "BindFragmentShader 1",
                                                       "BeginFragmentShader", "EndFragmentShader"}));

  std::string text(300, 'y');
  // The 300 characters alone exceed the limit, so the fixed part of the message is cut away
  // completely and only the first 255 remain.
  render::SetShaderErrorText("%s: file not found", text.c_str());
  EXPECT_EQ(std::string(render::ShaderErrorText), text.substr(0, 255)) << "cut at 255 bytes";
  std::string found;
  // The length is given because the literal contains a zero byte: 10 characters of header, the
  // zero and 3 of "END" make 14. Without it the string would end at the zero and the file would
  // not test anything.
  WriteText(folder.path / "zero.fp", std::string("!!ARBfp1.0\0END", 14));
  ASSERT_TRUE(render::readProgramText("zero.fp", found));
  EXPECT_EQ(found, "!!ARBfp1.0") << "the text ends at its first zero byte";
  // The long text set above is still stored when the read begins, so an empty text here shows that
  // a successful read clears it.
  EXPECT_STREQ(render::ShaderErrorText, "") << "emptied by every read";
}

}  // namespace
