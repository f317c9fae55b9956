// On-screen text of the real program on the sample game: the console opened with its key,
// a line typed and entered with xdotool (the shared ConsoleDriver), the open console's
// log and input line against a reference picture, history and Tab completion by real
// keys, the typed settings kept in config.cfg after SIGTERM; the sample menu's text windows (Latin and Cyrillic, left, centred and
// right, a line step of 1.5, colours, a font without widths) and the fps counter against
// a reference, and the menu's active window moving between two frames; the menu's video
// at two game times against references, its blue band keyed away to the background.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ConsoleDriver.h"
#include "Picture.h"
#include "SampleGameFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kPictures = fs::path(KORVEL_SOURCE_DIR) / "tests/e2e/pictures";
const fs::path kOutput = fs::path(KORVEL_BINARY_DIR) / "Testing/Temporary";

bool HasLine(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  for (std::string each; std::getline(in, each);) {
    if (each == line) return true;
  }
  return false;
}

// Paints a rectangle black: what may differ from run to run (the blinking cursor).
void Blank(Picture& picture, int left, int top, int width, int height) {
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      uint8_t* pixel = picture.At(x, y);
      pixel[0] = pixel[1] = pixel[2] = 0;
    }
  }
}

class ConsoleTextTest : public SampleGameFolder {
 protected:
  ConsoleTextTest() : SampleGameFolder("korvel-console-text") {}

  // The sample menu in place of the first level, grabbed at frame `frame` (the clock steps
  // 33 ms a frame, so the frame is the same every run).
  std::optional<Picture> GrabMenuFrame(int frame) {
    fs::copy_file(game / "Menu.XML", game / "Start.XML", fs::copy_options::overwrite_existing);
    const std::string file = "menu" + std::to_string(frame) + ".tga";
    StartGame({"KORVEL_GRAB_FRAME=" + std::to_string(frame), "KORVEL_GRAB_FILE=" + file});
    if (korvel <= 0) return std::nullopt;
    const std::optional<int> status = WaitForExit(korvel, 120s);
    EXPECT_TRUE(status) << "the game did not end by itself\n" << Log();
    korvel = -1;
    return ReadTga(game / file);
  }
};

TEST_F(ConsoleTextTest, TypedLinesShowInTheOpenConsoleAndTheirSettingsStayInTheConfig) {
  StartGame();
  ASSERT_GT(korvel, 0);
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(Start.XML): ")) << Log();
  ASSERT_TRUE(driver.WaitForGameWindow()) << Log();

  ASSERT_TRUE(driver.EnterConsoleLine("r_gamma 2")) << Log();
  // The screenshot command grabs the next frame whole, the console drawn over the scene.
  const std::vector<fs::path> before = driver.FilesStartingWith("screen__");
  ASSERT_TRUE(driver.EnterConsoleLine("screenshot")) << Log();
  const fs::path shot = driver.WaitForNewFile("screen__", before);
  ASSERT_FALSE(shot.empty()) << Log();
  std::optional<Picture> picture = ReadTga(shot);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width, 1024);
  // The console covers the top 388 rows whatever the scene does below; its input line
  // (empty after Return) holds only the blinking cursor, from x = 4 in the rows 368 .. 384.
  Picture console = CropPicture(*picture, 0, 0, 1024, 388);
  Blank(console, 0, 364, 24, 24);
  const PictureMatch match = ComparePicture(console, kPictures / "Console_open_gamma.png", PictureTolerance{},
                                            {{512, 100}, {6, 300}}, kOutput, "Console_open_gamma");
  EXPECT_TRUE(match.isMatch) << match.report;

  // Real keys through the line editor: Up twice brings back "r_gamma 2" past
  // "screenshot", Return runs it again; Tab completes "n_drawf".
  size_t logged = driver.LogText().size();
  driver.PressKeys({"Up", "Up", "Return"});
  EXPECT_TRUE(driver.WaitForLogLine("Console input: r_gamma 2", logged)) << Log();
  logged = driver.LogText().size();
  driver.TypeText("n_drawf");
  driver.PressKeys({"Tab"});
  driver.TypeText("1");
  driver.PressKeys({"Return"});
  EXPECT_TRUE(driver.WaitForLogLine("Console input: n_drawfps 1", logged)) << Log();

  ::kill(korvel, SIGTERM);
  const std::optional<int> status = WaitForExit(korvel, 60s);
  korvel = -1;
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Log();
  const std::string config = ReadText(game / "config.cfg");
  EXPECT_TRUE(HasLine(config, "r_gamma 2.0000")) << config;
  EXPECT_TRUE(HasLine(config, "n_drawfps 1.0000")) << config;
}

TEST_F(ConsoleTextTest, MenuTextWindowsAndTheFpsCounterMatchTheirReference) {
  WriteText(game / "config.cfg", "n_drawfps 1\n");
  const std::optional<Picture> first = GrabMenuFrame(40);
  ASSERT_TRUE(first) << Log();
  ASSERT_NE(Log().find("0 static, 0 dynamic, 0 pool, 1 interface."), std::string::npos) << Log();
  // The fps text sits at the top right: some of it is white. Its figure depends on how
  // often the sound thread read the stepped clock, and the active window's letters
  // drift with the clock too: both are blanked before the comparison.
  const Picture counter = CropPicture(*first, 880, 0, 144, 24);
  int whitePixels = 0;
  for (int y = 0; y < counter.height; ++y) {
    for (int x = 0; x < counter.width; ++x) whitePixels += counter.At(x, y)[0] > 200 && counter.At(x, y)[2] > 200;
  }
  EXPECT_GT(whitePixels, 20) << "no fps text";
  Picture still = *first;
  Blank(still, 880, 0, 144, 24);
  Blank(still, 112, 560, 800, 80);
  const PictureMatch match = ComparePicture(still, kPictures / "Menu_text_windows.png", PictureTolerance{},
                                            {{500, 140}, {520, 225}, {160, 318}, {850, 318}}, kOutput,
                                            "Menu_text_windows");
  EXPECT_TRUE(match.isMatch) << match.report;

  // One frame later only the active window ("Press any key", y 576 .. 616) has moved.
  const std::optional<Picture> second = GrabMenuFrame(41);
  ASSERT_TRUE(second) << Log();
  const auto differs = [&](int left, int top, int width, int height) {
    const Picture a = CropPicture(*first, left, top, width, height);
    const Picture b = CropPicture(*second, left, top, width, height);
    return a.rgb != b.rgb;
  };
  EXPECT_TRUE(differs(112, 570, 800, 60)) << "the active window stood still";
  EXPECT_FALSE(differs(112, 90, 800, 300)) << "still windows moved";
}

TEST_F(ConsoleTextTest, MenuVideoShowsItsFrameAtTheGameTimeAndItsKeyedBandShowsTheBackground) {
  // The plane covers (736, 536) .. (992, 728); the video's lowest eighth is its blue band.
  constexpr int kLeft = 736, kTop = 536, kWidth = 256, kHeight = 192;
  std::vector<Picture> videos;
  for (const int frame : {20, 45}) {
    const std::optional<Picture> picture = GrabMenuFrame(frame);
    ASSERT_TRUE(picture) << Log();
    const Picture video = CropPicture(*picture, kLeft, kTop, kWidth, kHeight);
    const std::string name = "Menu_video_" + std::to_string(frame);
    // Probes: the marker at the top left, the background at the middle left.
    const PictureMatch match =
        ComparePicture(video, kPictures / (name + ".png"), PictureTolerance{}, {{8, 6}, {20, 100}}, kOutput, name);
    EXPECT_TRUE(match.isMatch) << match.report;
    const uint8_t* marker = picture->At(kLeft + 8, kTop + 6);
    EXPECT_GT(marker[0] + marker[1] + marker[2], 3 * 240) << "the white marker at the plane's top left";
    // The band shows what lies behind the plane: the black of the empty menu, as just
    // below the plane; just above the band the video's own colour.
    for (const int x : {kLeft + 20, kLeft + 128, kLeft + 240}) {
      const uint8_t* band = picture->At(x, kTop + kHeight - 8);
      const uint8_t* below = picture->At(x, kTop + kHeight + 8);
      for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(band[channel], below[channel], 8) << "x " << x;
    }
    const uint8_t* above = picture->At(kLeft + 20, kTop + kHeight - 40);
    EXPECT_GT(above[1], 60) << "the video's green background above the band";
    videos.push_back(video);
  }
  EXPECT_NE(videos[0].rgb, videos[1].rgb) << "the video moved on between the two times";
}

}  // namespace
