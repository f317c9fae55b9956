// The real korvel program on its own Xvfb display with Mesa's software OpenGL, in a
// temporary game folder: it starts, runs frames, refuses a second instance, ends on
// SIGTERM through its shutdown road, and its window shows the cleared frame.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GameFixture.h"
#include "OtherXClient.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class KorvelTest : public GameFixture {
 protected:
  pid_t StartGame() { return Spawn({KORVEL_EXE}, GameOptions()); }

  // The frame count of the last log line "<prefix>N frames.", -1 when there is none.
  int LastFrameCount(const std::string& prefix) const {
    int count = -1;
    for (const std::string& line : Lines(ReadText(game / "log.out"))) {
      if (line.starts_with(prefix)) count = std::atoi(line.c_str() + prefix.size());
    }
    return count;
  }

  // Starts korvel again while the first one runs: the second start must end at once with
  // 0, and the first must log the request and go on. Returns the first one's frame count
  // at the request, -1 when any of this failed.
  int StartSecondInstance() {
    const size_t requests = CountLines(kShowRequest);
    const pid_t second = StartGame();
    if (second <= 0) return -1;
    const std::optional<int> status = WaitForExit(second, 30s);
    if (!status) {
      ::kill(second, SIGKILL);
      WaitForExit(second, 5s);
      ADD_FAILURE() << "the second instance did not end at once";
      return -1;
    }
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    const bool isReported = WaitForLines(kShowRequest, requests + 1);
    EXPECT_FALSE(WaitForExit(korvel, 0ms)) << "the first instance ended too";
    return isReported ? LastFrameCount(kShowRequest) : -1;
  }

  // Starts again and again (each start is refused and tells the first one's frame count)
  // until at least `frames` frames have run, however slow the machine. Returns the last
  // count, or -1 when a start failed.
  int WaitForFrames(int frames) {
    int count = StartSecondInstance();
    const auto limit = std::chrono::steady_clock::now() + 120s;
    while (count >= 0 && count < frames && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(100ms);
      const int later = StartSecondInstance();
      if (later >= 0) {
        EXPECT_GE(later, count) << "the frame count went back";
      }
      count = later;
    }
    return count;
  }

  // Waits up to 30 s until log.out holds `count` lines that start with prefix.
  bool WaitForLines(const std::string& prefix, size_t count) const {
    for (int i = 0; i < 3000 && CountLines(prefix) < count; ++i) std::this_thread::sleep_for(10ms);
    return CountLines(prefix) >= count;
  }

  size_t CountLines(const std::string& prefix) const {
    const std::vector<std::string> lines = Lines(ReadText(game / "log.out"));
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.starts_with(prefix); });
  }

  static constexpr const char* kShowRequest = "Another start asked for the window after ";

};

TEST_F(KorvelTest, RunsFramesRefusesSecondInstanceAndShutsDownInOrderOnSigterm) {
  korvel = StartGame();
  ASSERT_GT(korvel, 0);
  ASSERT_TRUE(WaitForLoop()) << Diagnostics();

  // Every further start is refused and reported to the first, which goes on.
  const int frames = WaitForFrames(100);
  ASSERT_GE(frames, 100) << Diagnostics();
  ASSERT_EQ(::kill(korvel, SIGTERM), 0);
  const std::optional<int> status = WaitForExit(korvel, 30s);
  ASSERT_TRUE(status) << "no exit after SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Diagnostics();
  korvel = -1;

  const std::vector<std::string> lines = Lines(ReadText(game / "log.out"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Program started.");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Program started."), 1)
      << "the second instance must not touch the log";

  // The frame count; the destroyed window gives up its focus; then the engine-wide
  // objects in the reverse of their start order.
  const auto ended = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("Main loop ended after ");
  });
  ASSERT_NE(ended, lines.end()) << Diagnostics();
  const int framesRun = std::atoi(ended->c_str() + std::strlen("Main loop ended after "));
  EXPECT_GE(framesRun, frames) << *ended;
  const std::vector<std::string> shutdown = {
      "Window lost the focus after " + std::to_string(framesRun) + " frames.",
      "Pool list destroyed.",      "Post-process manager destroyed.", "Material manager destroyed.",
      "Texture manager destroyed.", "Resource search list destroyed.", "Script cache destroyed.",
      "Mesh cache destroyed.",     "Level lightmap destroyed.",       "Font table destroyed.",
      "EZA clip table destroyed.", "Spline table destroyed.",         "Cursor picker destroyed.",
      "Sound manager destroyed.",  "Scene destroyed.",                "Console destroyed."};
  EXPECT_EQ(std::vector<std::string>(ended + 1, lines.end()), shutdown) << Diagnostics();
}

// Another X client takes the keyboard focus: the game runs no frame until it has the
// focus again, and a second start gives it back even with no window manager around.
TEST_F(KorvelTest, RunsNoFrameWithoutTheFocusAndTheNextStartGivesItBack) {
  constexpr const char* kGot = "Window got the focus after ";
  constexpr const char* kLost = "Window lost the focus after ";
  korvel = StartGame();
  ASSERT_GT(korvel, 0);
  ASSERT_TRUE(WaitForLoop()) << Diagnostics();
  ASSERT_TRUE(WaitForLines(kGot, 1)) << Diagnostics();  // may come after the first pass

  ASSERT_TRUE(TakeKeyboardFocus(display));
  ASSERT_TRUE(WaitForLines(kLost, 1)) << Diagnostics();
  const int lostAt = LastFrameCount(kLost);

  std::this_thread::sleep_for(500ms);  // an active window would run frames meanwhile
  EXPECT_EQ(StartSecondInstance(), lostAt) << "frames ran without the focus";
  ASSERT_TRUE(WaitForLines(kGot, 2)) << "the second start did not give the focus back\n"
                                     << Diagnostics();
  EXPECT_EQ(LastFrameCount(kGot), lostAt);

  EXPECT_GT(WaitForFrames(lostAt + 1), lostAt) << "no frame ran after the focus came back\n"
                                               << Diagnostics();
  ASSERT_EQ(::kill(korvel, SIGTERM), 0);
  const std::optional<int> status = WaitForExit(korvel, 30s);
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Diagnostics();
  korvel = -1;
}

TEST_F(KorvelTest, NoDisplayShowsTheWindowClassErrorAndEndsWithZero) {
  SpawnOptions options = GameOptions();
  options.environment.push_back("DISPLAY=");
  options.environment.push_back("WAYLAND_DISPLAY=");
  korvel = Spawn({KORVEL_EXE}, options);
  ASSERT_GT(korvel, 0);
  const std::optional<int> status = WaitForExit(korvel, 30s);
  ASSERT_TRUE(status) << "a game with no display must not run on, unseen";
  korvel = -1;
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Diagnostics();
  const std::vector<std::string> lines = Lines(ReadText(game / "log.out"));
  ASSERT_GE(lines.size(), 2u) << Diagnostics();
  EXPECT_EQ(lines[0], "Program started.");
  EXPECT_EQ(lines[1], "ERROR: Failed To Register The Window Class.");
  EXPECT_EQ(CountLines("Main loop ended"), 0u) << "no loop runs without a window";
}

TEST_F(KorvelTest, ConfigIsWrittenAtExitAndInForceAtTheNextStart) {
  const auto runOnce = [&] {
    fs::remove(game / "log.out");  // WaitForLoop must see this run's log, not the last one's
    korvel = StartGame();
    ASSERT_GT(korvel, 0);
    ASSERT_TRUE(WaitForLoop()) << Diagnostics();
    ASSERT_EQ(::kill(korvel, SIGTERM), 0);
    const std::optional<int> status = WaitForExit(korvel, 30s);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Diagnostics();
    korvel = -1;
  };
  runOnce();
  const std::string defaults = ReadText(game / "config.cfg");
  ASSERT_FALSE(defaults.empty()) << "no config.cfg written at exit";
  const std::vector<std::string> lines = Lines(defaults);
  EXPECT_TRUE(lines.front().starts_with("bind ")) << lines.front();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "r_gamma 1.0000"), lines.end()) << defaults;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "base_dir \"" + game.string() + "\""), lines.end())
      << defaults;

  // A player edits the file by hand between runs: the new gamma and an extra binding.
  std::string edited = "bind Q WALK_FORWARD\n" + defaults;
  edited.replace(edited.find("r_gamma 1.0000"), std::strlen("r_gamma 1.0000"), "r_gamma 2.5");
  std::ofstream(game / "config.cfg", std::ios::binary | std::ios::trunc) << edited;
  runOnce();
  const std::vector<std::string> after = Lines(ReadText(game / "config.cfg"));
  EXPECT_NE(std::find(after.begin(), after.end(), "r_gamma 2.5000"), after.end());
  EXPECT_NE(std::find(after.begin(), after.end(), "bind Q WALK_FORWARD"), after.end());
}

// The sound output is OpenAL Soft's, chosen by its own configuration: with no device the
// box goes to the terminal (nobody can answer it; the log is not open yet when the scene
// starts its sound) and the game runs on silent; with the null
// or the wave-file output nothing is said and the wave writer records the mix.
TEST_F(KorvelTest, SoundOutputsOfOpenAlSoft) {
  struct Row {
    const char* drivers;
    bool isBoxExpected;
    bool isWaveExpected;
    const char* reason;
  };
  const Row rows[] = {
      {"null", false, false, "the null output is a device: no box"},
      {"wave", false, true, "the wave writer records the mix into its file"},
      {"no-such-output", true, false, "no device: the box is logged and the game goes on"},
  };
  const std::string boxLine =
      "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0: "  // "Ошибка: "
      "\xD0\x92 \xD1\x81\xD0\xB8\xD1\x81\xD1\x82\xD0\xB5\xD0\xBC\xD0\xB5";  // "В системе"
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    const fs::path wave = folder.path / (std::string(row.drivers) + ".wav");
    std::ofstream(folder.path / "alsoft.conf") << "[wave]\nfile = " << wave.string() << "\n";
    fs::remove(game / "log.out");
    fs::remove(folder.path / "korvel.txt");
    SpawnOptions options = GameOptions();
    options.environment.push_back(std::string("ALSOFT_DRIVERS=") + row.drivers);
    options.environment.push_back("ALSOFT_CONF=" + (folder.path / "alsoft.conf").string());
    korvel = Spawn({KORVEL_EXE}, options);
    ASSERT_GT(korvel, 0);
    ASSERT_TRUE(WaitForLoop()) << Diagnostics();
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(::kill(korvel, SIGTERM), 0);
    const std::optional<int> status = WaitForExit(korvel, 30s);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Diagnostics();
    korvel = -1;
    const std::string output = ReadText(folder.path / "korvel.txt");
    EXPECT_EQ(output.find(boxLine) != std::string::npos, row.isBoxExpected) << output;
    const std::string log = ReadText(game / "log.out");
    EXPECT_NE(log.find("Main loop ended after "), std::string::npos) << log;
    if (row.isWaveExpected) {
      const std::string recorded = ReadText(wave);
      ASSERT_GT(recorded.size(), 44u);
      EXPECT_EQ(recorded.substr(0, 4), "RIFF");
      EXPECT_EQ(recorded.substr(8, 4), "WAVE");
      // A second of running mixes far more than a tenth of a second at any rate.
      EXPECT_GT(recorded.size(), 44u + 4410u * 2u) << "the mixer did not run";
    }
  }
}

TEST_F(KorvelTest, WindowShowsTheDefaultEffect) {
  WriteDefaultEffect("!!ARBfp1.0\nMOV result.color, { 0.1, 0.2, 0.4, 1 };\nEND\n");
  korvel = StartGame();
  ASSERT_GT(korvel, 0);
  ASSERT_TRUE(WaitForLoop()) << Diagnostics();
  ASSERT_GE(WaitForFrames(3), 3) << "no frame presented yet\n" << Diagnostics();

  const fs::path shot = folder.path / "screen.rgb";
  SpawnOptions options;
  options.environment = {"DISPLAY=" + display};
  options.outputFile = (folder.path / "import.txt").string();
  const pid_t grab = Spawn({"import", "-window", "root", "-depth", "8", "rgb:" + shot.string()}, options);
  ASSERT_GT(grab, 0);
  const std::optional<int> grabStatus = WaitForExit(grab, 30s);
  ASSERT_TRUE(grabStatus && WIFEXITED(*grabStatus) && WEXITSTATUS(*grabStatus) == 0)
      << ReadText(folder.path / "import.txt");

  const std::string pixels = ReadText(shot);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kScreenWidth * kScreenHeight * 3));
  // The effect's colour (0.1, 0.2, 0.4) in 8 bits, within 3 for rounding in the driver.
  const int expected[3] = {26, 51, 102};
  const int points[][2] = {{0, 0}, {kScreenWidth - 1, 0}, {kScreenWidth / 2, kScreenHeight / 2},
                           {0, kScreenHeight - 1}, {kScreenWidth - 1, kScreenHeight - 1}};
  for (const auto& point : points) {
    const size_t at = (static_cast<size_t>(point[1]) * kScreenWidth + point[0]) * 3;
    for (int channel = 0; channel < 3; ++channel) {
      const int value = static_cast<unsigned char>(pixels[at + channel]);
      EXPECT_NEAR(value, expected[channel], 3) << "pixel " << point[0] << "," << point[1] << " channel " << channel;
    }
  }
  ::kill(korvel, SIGTERM);
  const std::optional<int> status = WaitForExit(korvel, 30s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  korvel = -1;
}

}  // namespace
