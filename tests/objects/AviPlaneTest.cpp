// The video plane on videos the video tool writes: the uv fit, keying, timing with its
// repetitions and its end, what it uploads and draws (recorded), and the streams it
// refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "RecordingDraw.h"
#include "core/TempFolder.h"
#include "objects/AviPlane.h"
#include "objects/ObjectContext.h"
#include "platform/MessageBox.h"
#include "platform/Xml.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "tools/video/AviWriter.h"
#include "tools/video/VideoPicture.h"

namespace {

using objects::AVIPlane;

// Writes short AVI files, loads planes on them from XML text, renders them at chosen game times
// and compares the planes' fields and the recorded draw calls with what is expected. WriteVideo
// has to come before Read, which opens the video while it loads the element and attaches the plane
// to the test's object. RenderTimes then moves game time forward, and a plane picks its frame,
// uploads and draws from that time. The recorder and the log keep adding up over all planes of one
// test, so loops compare differences or look for the file's name.
class AviPlaneTest : public test::SearchFolderTest {
 protected:
  void SetUp() override {
    SearchFolderTest::SetUp();
    // A stream that fails to open raises a message box; unattended, its text goes to the log,
    // where the last test looks for it.
    platform::SetUnattended(true);
    // Services and context are installed before a plane exists, since it takes its handle from the
    // one and its texture from the other.
    scene::InstallNodeServices(&services);
    context.draw = &draw;
    objects::InstallObjectContext(&context);
    object->MakeBones(1);
  }
  void TearDown() override {
    // The object goes first, with its planes, while the services and the context they use are
    // still installed.
    object.reset();
    objects::InstallObjectContext(nullptr);
    scene::InstallNodeServices(nullptr);
    SearchFolderTest::TearDown();
  }
  // framesPerSecond, when given, is written over the stream header's rate (FFmpeg's
  // muxer keeps rates to 1000 frames a second or fewer).
  void WriteVideo(const char* name, video::AviShape shape, uint32_t framesPerSecond = 0) {
    std::string error;
    std::vector<uint8_t> bytes = video::WriteAvi(shape, (root / "scratch.avi").string(), error);
    ASSERT_FALSE(bytes.empty()) << error;
    if (framesPerSecond != 0) {
      // strh: fccType, fccHandler, flags, priority, language, initial frames, then the
      // scale and the rate: a frame lasts scale / rate seconds.
      const std::string text(bytes.begin(), bytes.end());
      // The text holds the raw bytes, zeros included, so a position in it is also a position in
      // bytes. From there, 8 skips the chunk's name and size and 20 the fields before the scale:
      // three of 4 bytes, two of 2 and one more of 4.
      const size_t strh = text.find("strh");
      ASSERT_NE(strh, std::string::npos);
      // With a scale of 1 a frame lasts 1 / rate seconds, so 2000 gives half a millisecond.
      const uint32_t fields[2] = {1, framesPerSecond};
      std::memcpy(&bytes[strh + 8 + 20], fields, sizeof fields);
    }
    test::WriteFileBytes(root / name, bytes);
  }
  // Uncompressed frames come back bit for bit, which the exact pixel comparison further down
  // needs.
  static video::AviShape Raw(int width, int height, int frameCount, int fps = 25) {
    return {.width = width, .height = height, .framesPerSecond = fps, .frameCount = frameCount,
            .codec = video::AviCodec::RawBgr24};
  }
  // A plane read from its element, hanging on the test's object.
  AVIPlane& Read(const std::string& text) {
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse(text)) << document.ErrorText();
    auto* plane = new AVIPlane(object.get());
    // From here the object owns the plane. The reference returned is good until the plane ends or
    // is deleted, so tests that play to the end keep its handle instead.
    object->Attach(plane);
    EXPECT_TRUE(plane->LoadXml(*document.Root()));
    return *plane;
  }
  // Renders the object's tree at each game time from..to in steps.
  void RenderTimes(uint32_t fromMs, uint32_t toMs, uint32_t stepMs) {
    for (uint32_t t = fromMs; t <= toMs; t += stepMs) scene::LINK::RenderTree(object.get(), t);
  }

  // Declared before services, which takes its address.
  HandleTable handles;
  scene::NodeServices services{&handles};
  test::RecordingDraw draw;
  objects::ObjectContext context;
  std::unique_ptr<scene::GAME_OBJECT> object = std::make_unique<scene::GAME_OBJECT>();
};

TEST_F(AviPlaneTest, OpenFitsTheUvRectangleToTheFrameInsideTheTexture) {
  WriteVideo("intro.avi", {.width = 320, .height = 240, .framesPerSecond = 25, .frameCount = 10});
  const AVIPlane& plane = Read(R"(<avi_plane aviname="intro.avi"><uvsize x="1" y="1"/></avi_plane>)");
  ASSERT_TRUE(plane.isPlaying);
  EXPECT_EQ(plane.width, 320);
  EXPECT_EQ(plane.height, 240);
  EXPECT_EQ(plane.frameCount, 10);
  EXPECT_EQ(plane.frameTimeMs, 40u);
  // 320 / 1024 is 0.3125 and 240 / 1024 is 0.234375; the fit takes 0.01 off each, which leaves
  // 0.3025 and 0.224375.
  EXPECT_NEAR(plane.uvSize.x, 0.3025f, 1e-6f);
  EXPECT_NEAR(plane.uvSize.y, 0.224375f, 1e-6f);
  // Minus one, less the fitted height of 0.224375.
  EXPECT_NEAR(plane.uvPosition.y, -1.224375f, 1e-6f);
  ASSERT_EQ(draw.created.size(), 1u);
  EXPECT_EQ(draw.created[0].width, 1024);
  EXPECT_EQ(draw.created[0].bitsPerPixel, 32);
  EXPECT_EQ(plane.GetType(), objects::kLinkTypeAviPlane);
  EXPECT_EQ(plane.SaveXML(), "") << "video planes are not saved";
}

// A pixel is keyed when r + g fits in 8 bits and blue is at least that sum: alpha becomes 255 - b
// and blue 0, with red and green kept. Otherwise alpha becomes 255, whatever it was. In the third
// row the sum is 300; wrapped to 44 it would wrongly key.
TEST_F(AviPlaneTest, KeyingMakesStrongBlueTransparent) {
  struct Case {
    uint8_t in[4], out[4];
    const char* why;
  };
  const Case cases[] = {
      {{0, 0, 255, 255}, {0, 0, 0, 0}, "pure blue is fully transparent black"},
      {{100, 100, 250, 255}, {100, 100, 0, 5}, "bluish: alpha 255 - b, blue gone"},
      {{200, 100, 250, 255}, {200, 100, 250, 255}, "r + g overflows 8 bits: opaque"},
      {{128, 127, 255, 0}, {128, 127, 0, 0}, "r + g at 255 exactly still keys"},
      {{100, 100, 199, 0}, {100, 100, 199, 255}, "blue below r + g: opaque"},
      {{100, 100, 200, 0}, {100, 100, 0, 55}, "blue equal to r + g keys"},
  };
  for (const Case& c : cases) {
    // KeyFrame writes in place, so each row works on a copy.
    uint8_t pixel[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    AVIPlane::KeyFrame(pixel, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pixel[i], c.out[i]) << c.why << ", byte " << i;
  }
}

TEST_F(AviPlaneTest, RepetitionsEndThePlaneWhichLeavesItsParentAndItsHandle) {
  WriteVideo("hundred.avi", Raw(16, 16, 100));  // 40 ms a frame: 4 s a play
  struct Case {
    int repeat;
    uint32_t lastAliveMs, goneMs;  // 0: never gone
    const char* why;
  };
  const Case cases[] = {
      {2, 7960, 8040, "repeat 2 plays twice: gone after 8 s"},
      {1, 3960, 4040, "repeat 1 plays once"},
      {0, 3960, 4040, "repeat 0 plays once too"},
      {-1, 30000, 0, "a negative repeat plays for ever"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    AVIPlane& plane = Read(R"(<avi_plane aviname="hundred.avi" repeat=")" + std::to_string(c.repeat) + R"("/>)");
    // Kept because the plane is destroyed at its end: asking for the handle then shows it is gone
    // without touching the dangling reference.
    const uint32_t handle = plane.Handle();
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(plane.isPlaying);
    // Game time starts at 1000; the first render counts 1 ms.
    RenderTimes(1000, 1000 + c.lastAliveMs, 40);
    EXPECT_EQ(services.NodeFromHandle(handle), &plane) << "still playing";
    if (c.goneMs == 0) {
      // 30 s at 40 ms a frame are about 750 frame changes, seven and a half plays; the bound
      // leaves some room.
      EXPECT_GT(plane.uploadCount, 700);
      plane.Delete();
      continue;
    }
    // Starts one step after the last time rendered, so the sequence stays an even 40 ms and the
    // plane ends within these two renders.
    RenderTimes(1000 + c.lastAliveMs + 40, 1000 + c.goneMs, 40);
    EXPECT_EQ(services.NodeFromHandle(handle), nullptr);
    EXPECT_EQ(object->GetChild(), nullptr) << "the plane left its parent";
    // The recorder still holds the batches of the earlier rows, so the count is compared with
    // itself ten renders later, not with zero.
    const size_t drawn = draw.batches.size();
    RenderTimes(1000 + c.goneMs + 40, 1000 + c.goneMs + 400, 40);
    EXPECT_EQ(draw.batches.size(), drawn) << "nothing is drawn after the end";
  }
}

TEST_F(AviPlaneTest, APausedGameHoldsTheFrameAndAFrameIsUploadedOnlyWhenItChanges) {
  WriteVideo("clip.avi", Raw(16, 16, 50));
  AVIPlane& plane = Read(R"(<avi_plane aviname="clip.avi" repeat="-1"/>)");
  // This render counts 1 ms and stays on frame 0. The one at 540 brings the play time to 41 ms,
  // which is frame 1 at 40 ms a frame.
  RenderTimes(500, 500, 1);
  EXPECT_EQ(plane.uploadCount, 0) << "frame 0 is not uploaded until the frame first changes";
  RenderTimes(540, 540, 1);
  EXPECT_EQ(plane.currentFrame, 1u);
  EXPECT_EQ(plane.uploadCount, 1);
  for (int i = 0; i < 20; ++i) RenderTimes(540, 540, 1);  // game speed 0: the time stands
  EXPECT_EQ(plane.currentFrame, 1u);
  EXPECT_EQ(plane.uploadCount, 1);
  // One render at 500, one at 540 and the twenty with the time standing.
  EXPECT_EQ(draw.batches.size(), 22u) << "it is still drawn every time";
  // The play time goes to 61 and then 101 ms, so the frame changes once, on the second of the two
  // renders.
  RenderTimes(560, 600, 20);
  EXPECT_EQ(plane.currentFrame, 2u);
  EXPECT_EQ(plane.uploadCount, 2);
}

TEST_F(AviPlaneTest, ACloneIsABareNodeWithoutVideo) {
  WriteVideo("clip.avi", Raw(16, 16, 5));
  const AVIPlane& plane = Read(R"(<avi_plane aviname="clip.avi"/>)");
  // A clone has no parent to delete it, so the test owns it.
  std::unique_ptr<scene::LINK> clone(plane.Clone());
  EXPECT_EQ(clone->GetType(), scene::kLinkTypeBare);
  EXPECT_EQ(draw.created.size(), 1u) << "no second texture";
  clone->Render(5000);
  EXPECT_TRUE(draw.batches.empty());
}

TEST_F(AviPlaneTest, KeyedFramesUploadTheirExactPixelsAndTheMarkerShowsAtThePlanesTopLeft) {
  // The fit leaves a hundredth of the texture out at the picture's edges: the marker (a
  // 30-pixel square here) shows inside it.
  WriteVideo("menu.avi", Raw(320, 240, 5));
  // As the sample menu places it: the interface layer's y grows downwards.
  const AVIPlane& plane = Read(R"(<avi_plane aviname="menu.avi" keying="1" repeat="-1">)"
                         R"(<position x="10" y="20"/><size x="320" y="240"/>)"
                         R"(<uvposition x="0" y="1"/><uvsize x="1" y="-1"/></avi_plane>)");
  RenderTimes(1000, 1040, 40);
  ASSERT_EQ(plane.uploadCount, 1);
  ASSERT_EQ(draw.replaced.size(), 1u);
  const test::ReplacedRegion& region = draw.replaced[0];
  ASSERT_TRUE(region.hasAlpha);
  ASSERT_EQ(region.width, 320);
  int wrong = 0;
  for (int row = 0; row < 240; ++row) {
    for (int x = 0; x < 320; ++x) {
      const video::Rgb rgb = video::PixelAt(x, 239 - row, 320, 240, 1, 5);
      uint8_t want[4] = {rgb.r, rgb.g, rgb.b, 255};
      // The expected pixel goes through the same KeyFrame whose rules are tested above, so this
      // loop checks the frame, the row order and the byte order.
      AVIPlane::KeyFrame(want, 1);
      // Mismatches are counted so that a wrong layout gives one failure, not up to 76,800.
      wrong += std::memcmp(&region.pixels[(row * 320 + x) * 4], want, 4) != 0;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(region.pixels[3], 0) << "the blue band (first row) is transparent";
  // The texel under a point just inside the quad's top-left corner.
  ASSERT_FALSE(draw.batches.empty());
  const std::vector<core::TexVertex>& quad = draw.batches.back().vertices;
  ASSERT_EQ(quad.size(), 4u);
  EXPECT_EQ(quad[1].x, 10.0f);
  EXPECT_EQ(quad[1].y, 20.0f);
  // Three hundredths of the way from the corner towards its neighbours: across, 0.3025 x 1024 x
  // 0.03 is about 9 texels, well inside the 30-pixel marker.
  const float s = quad[1].u + (quad[0].u - quad[1].u) * 0.03f;
  const float t = quad[1].v + (quad[2].v - quad[1].v) * 0.03f;
  // Floor, not a plain cast: a coordinate just below 0 must become -1 and fail the range checks,
  // where a cast would turn it into 0.
  const int texelX = static_cast<int>(std::floor(s * 1024.0f));
  const int texelRow = static_cast<int>(std::floor(t * 1024.0f));
  // The four range checks come before the texel's address is formed, which would otherwise point
  // outside the region.
  ASSERT_GE(texelX, 0);
  ASSERT_LT(texelX, 320);
  ASSERT_GE(texelRow, 0);
  ASSERT_LT(texelRow, 240);
  const uint8_t* texel = &region.pixels[(texelRow * 320 + texelX) * 4];
  EXPECT_EQ(texel[0], 255);
  EXPECT_EQ(texel[1], 255);
  EXPECT_EQ(texel[2], 255) << "the white marker, not the background";
}

TEST_F(AviPlaneTest, StreamsThatCannotBeShownAreRefusedLikeOneThatDoesNotOpen) {
  struct Case {
    const char* name;
    video::AviShape shape;
    uint32_t framesPerSecond;
    bool isShown;
    const char* logged;
    const char* why;
  };
  const Case cases[] = {
      {"wide.avi", Raw(1032, 8, 2), 0, false, "frames outside", "wider than the texture"},
      {"tall.avi", Raw(8, 1032, 2), 0, false, "frames outside", "taller than the texture"},
      {"edge.avi", Raw(1024, 1024, 2), 0, true, "", "exactly the texture's size"},
      {"empty.avi", Raw(8, 8, 0), 0, false, "no frames", "zero frames would divide by zero"},
      {"fast.avi", Raw(8, 8, 4), 2000, false, "frames under 1 ms", "half a millisecond a frame"},
      {"quick.avi", Raw(8, 8, 4), 1000, true, "", "one millisecond a frame"},
  };
  const AVIPlane& missing = Read(R"(<avi_plane aviname="nothing.avi"/>)");
  EXPECT_FALSE(missing.isPlaying);
  EXPECT_NE(LogText().find(objects::kAviStreamFailedText), std::string::npos) << "the box goes to the log";
  RenderTimes(100, 1000, 100);
  EXPECT_TRUE(draw.batches.empty()) << "a plane without video draws nothing";
  // Checked before the loop, because the rows that are shown do make textures.
  EXPECT_TRUE(draw.created.empty()) << "nor makes a texture";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteVideo(c.name, c.shape, c.framesPerSecond);
    const AVIPlane& plane = Read(std::string(R"(<avi_plane aviname=")") + c.name + R"("/>)");
    EXPECT_EQ(plane.isPlaying, c.isShown);
    if (!c.isShown) {
      // The log isn't cleared between rows, so the text looked for includes the file's name and an
      // earlier refusal can't stand in for this one.
      EXPECT_NE(LogText().find(std::string("Video ") + c.name + ": " + c.logged), std::string::npos) << LogText();
    }
  }
}

}  // namespace
