// The generators as the build runs them: a good description writes its files once, a
// broken one fails the build step with a status the build sees.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "FileText.h"
#include "TestFolder.h"

namespace {

namespace fs = std::filesystem;

// Runs the built generator programs through the shell and judges them from outside, by exit code,
// by the files under out and by the captured log. A run replaces the description and the log but
// leaves out as it was, so runs within one test see each other's files. The write-once test needs
// that to compare times, while the tests of broken input clear out before a case. This surface
// serves both as a good description and as the source of the byte layout checked at the end.
constexpr const char* kTriangleSurface =
    "surface out=s/patch.meat\n  vertex pos=0,0,0\n  vertex pos=2000,0,0\n  vertex pos=0,2000,1.5\n"
    "  triangle corners=0,1,2\n";

// googletest builds a new fixture object for each test, so the folder and what the generators
// leave in it are not shared between tests.
class GeneratorToolTest : public ::testing::Test {
 protected:
  // Runs tools/<tool>/<tool> on the description text with `out` as its folder.
  int Run(const char* tool, const std::string& description) {
    WriteText(folder.path / "d.txt", description);
    // The quotes keep folder names with spaces in one piece for the shell. Standard error is
    // joined to the log after standard output is redirected, so both end up there.
    const std::string command = std::string(KORVEL_BINARY_DIR) + "/tools/" + tool + "/" + tool + " '" +
                                (folder.path / "d.txt").string() + "' '" + (folder.path / "out").string() +
                                "' > '" + (folder.path / "log.txt").string() + "' 2>&1";
    // The result is a wait status, not the exit code: a tool that exits with 1 typically comes
    // back as 256, which WEXITSTATUS turns into 1. A tool the shell cannot find gives 127, which
    // matches neither the 0 nor the 1 the tests expect.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output() const { return ReadText(folder.path / "log.txt"); }
  TestFolder folder{"korvel-generator"};
};

TEST_F(GeneratorToolTest, GoodDescriptionsWriteOnceAndAgainNothing) {
  struct Case {
    const char* tool;
    const char* description;
    const char* file;
  };
  // The file column is relative to out and carries the extension, which the tool adds itself
  // except for levelgen and growsurface, whose descriptions spell it out.
  const Case cases[] = {
      {"meshgen", "box out=m/crate size=8,8,8 material=crate_wood\n", "m/crate.meat3"},
      {"texgen", "checker out=t/c format=dxt1 size=8,8\n", "t/c.dds"},
      {"fontgen", "widths out=t/f face=DejaVuSans.ttf\n", "t/f.dat"},
      {"levelgen", "scene out=L.XML\nroom id=1 min=0,0,0 max=64,64,64 mesh=m/r floor=f wall=w\n", "L.XML"},
      {"eza", "clip out=a/spin duration=2 keys=5\n  track bone=1 turn=z,360\n  track bone=0 values=1,2,3 flags=1\n",
       "a/spin.eza"},
      {"growsurface", kTriangleSurface, "s/patch.meat"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(c.tool, c.description), 0) << c.tool << ": " << Output();
    const fs::path file = folder.path / "out" / c.file;
    ASSERT_TRUE(fs::exists(file)) << c.tool;
    const auto written = fs::last_write_time(file);
    // Without the pause a rewrite might carry the same timestamp and pass for an untouched file.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(Run(c.tool, c.description), 0) << c.tool << ": " << Output();
    EXPECT_EQ(fs::last_write_time(file), written) << c.tool << " rewrote an unchanged file";
  }
}

TEST_F(GeneratorToolTest, BrokenDescriptionsFailAndWriteNothingOfTheBadEntry) {
  struct Case {
    const char* tool;
    const char* description;
    const char* reason;
  };
  // A new row should write to m/a, t/a, L.XML or a/a, because the check in the loop looks for
  // those names and would miss a file left under another.
  const Case cases[] = {
      {"meshgen", "box out=m/a size=8,8 material=x\n", "a size of two numbers"},
      {"meshgen", "torus out=m/a material=x\n", "an unknown shape"},
      {"meshgen", "sphere out=m/a rings=1 material=x\n", "a sphere of one ring"},
      {"meshgen", "sphere out=m/a sides=256 material=x\n", "a sphere of more vertices than a mesh holds"},
      {"meshgen", "rock out=m/a sides=2 material=x\n", "a rock of two sides"},
      {"meshgen", "box out=m/a size=8,8,8 material=a-name-far-longer-than-thirty-one-characters\n", "a long material"},
      {"texgen", "checker out=t/a format=dxt1 size=512,512\n", "larger than 256"},
      {"texgen", "checker out=t/a format=png size=8,8\n", "an unknown format"},
      {"texgen", "normals out=t/a format=pal8 size=64,64 source=noise\n", "more than 256 colours for a palette"},
      {"fontgen", "sheet out=t/a face=NoSuchFace.ttf\n", "a missing face"},
      {"levelgen", "scene out=L.XML\nportal rooms=1,2\n", "a portal between rooms that do not exist"},
      {"levelgen", "room id=1 min=0,0,0 max=8,8,8 mesh=m/r floor=f wall=w\n", "no scene entry"},
      {"eza", "clip out=a/a\n  track bone=0 turn=w,90\n", "a turn about no axis"},
      {"eza", "clip out=a/a\n  track bone=0 turn=z,90 swing=x,10\n", "a turn and a swing on one track"},
      {"eza", "clip out=a/a\n  track bone=0 flags=2 values=0,0,0\n", "values that make no whole key"},
      {"eza", "clip out=a/a\n  track flags=2\n", "a track without a bone"},
      {"eza", "clip out=a/a\n  frame bone=0\n", "a body line that is no track"},
      {"meshgen", "figure out=m/a figures=nowhere.txt name=x material=y\n", "a figure file that is missing"},
      {"eza", "clip out=a/a\n  track bone=0 base=0,0,0,90\n", "a base about no axis"},
      {"eza", "clip out=a/a\n  track bone=0 base=1,0,90\n", "a base of three numbers"},
      {"eza", "clip out=a/a\n  track bones=3,1 flags=2\n", "a range that runs backwards"},
      {"eza", "clip out=a/a\n  track bones=1 flags=2\n", "a range of one number"},
      {"eza", "clip out=a/a\n  track bones=1,2 bone=1 flags=2\n", "a range and a bone"},
  };
  for (const Case& c : cases) {
    // Clears what an earlier row may have left, so that a file found afterwards comes from this
    // row.
    fs::remove_all(folder.path / "out");
    // Exactly 1 is required, so a crash or a tool that failed to start does not pass as a refusal.
    EXPECT_EQ(Run(c.tool, c.description), 1) << c.reason << ": " << Output();
    EXPECT_FALSE(fs::exists(folder.path / "out" / "m" / "a.meat3") || fs::exists(folder.path / "out" / "t" / "a.dds") ||
                 fs::exists(folder.path / "out" / "t" / "a.tga") || fs::exists(folder.path / "out" / "L.XML") ||
                 fs::exists(folder.path / "out" / "a" / "a.eza"))
        << c.reason;
  }
  EXPECT_EQ(Run("meshgen", ""), 0) << "an empty description is no failure";
}

TEST_F(GeneratorToolTest, GrowSurfacesAreLittleEndianMeatFilesAndBadTrianglesAreRefused) {
  ASSERT_EQ(Run("growsurface", kTriangleSurface), 0) << Output();
  const std::string bytes = ReadText(folder.path / "out" / "s" / "patch.meat");
  // A 16-byte header, three vertices of three 4-byte floats and three 2-byte indices: 16 + 36 + 6
  // = 58 bytes.
  ASSERT_EQ(bytes.size(), 16u + 3 * 12 + 3 * 2);
  EXPECT_EQ(bytes.substr(0, 4), "MEAT");
  // The length is passed explicitly because the text holds zero bytes, and a plain C string would
  // end at the first one. 0x31 is 49, low byte first.
  const std::string counts = std::string("\x31\0\0\0\x03\0\0\0\x03\0\0\0", 12);
  EXPECT_EQ(bytes.substr(4, 12), counts) << "version 49, three vertices, three indices";
  float z = 0;
  // Byte 48 is the z of the third vertex: 16 for the header, 24 for two whole vertices, 8 for its
  // x and y. Copying the bytes avoids reading a float through a char pointer.
  std::memcpy(&z, bytes.data() + 16 + 2 * 12 + 8, 4);
  EXPECT_EQ(z, 1.5f);
  // The indices start at 52, right after the vertices (16 + 36), and hold 0, 1, 2 as 16-bit
  // values, low byte first.
  EXPECT_EQ(bytes.substr(52, 6), std::string("\0\0\x01\0\x02\0", 6));
  struct Case {
    const char* description;
    const char* reason;
  } cases[] = {
      {"surface out=s/a.meat\n  vertex pos=0,0,0\n  triangle corners=0,0,1\n", "a corner past the last vertex"},
      {"surface out=s/a.meat\n  vertex pos=0,0,0\n  triangle corners=0,0,0.5\n", "a corner that is no whole number"},
      {"surface out=s/a.meat\n  vertex pos=0,0,0\n  triangle corners=0,0,-1\n", "a negative corner"},
      {"surface out=s/a.meat\n  vertex pos=0,0\n", "a vertex of two numbers"},
      {"surface out=s/a.meat\n  quad corners=0,1,2\n", "a body line that is neither"},
  };
  // With a single vertex, 0 is the one valid corner, so the first row's 1 already lies past the
  // end. All rows name s/a.meat, the file looked for after the run.
  for (const Case& c : cases) {
    fs::remove_all(folder.path / "out");
    EXPECT_EQ(Run("growsurface", c.description), 1) << c.reason << ": " << Output();
    EXPECT_FALSE(fs::exists(folder.path / "out" / "s" / "a.meat")) << c.reason;
  }
}

}  // namespace
