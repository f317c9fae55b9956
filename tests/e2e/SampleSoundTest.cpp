// The sample level's sounds, heard for real: the game runs on OpenAL Soft's wave writer
// and the recorded mix is measured. The caster's emitters start at the level's first
// frame: the 440 Hz hum (one second, looped at the listener) is there from the start and
// still past its own length, the 220 Hz music streams beside it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "SampleGameFolder.h"
#include "sound/WaveFile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRate = 44100;

class SampleSoundTest : public SampleGameFolder {
 protected:
  SampleSoundTest() : SampleGameFolder("korvel-sample-sound") {}

  bool WaitForLogLine(const std::string& line, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Log().find(line) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
};

TEST_F(SampleSoundTest, LevelPlaysItsLoopAndItsMusicIntoTheWaveWriter) {
  const fs::path wave = folder.path / "out.wav";
  StartGame(WaveWriterEnvironment(wave));
  ASSERT_TRUE(WaitForLogLine("LoadLevel(Start.XML): ", 60s)) << Log();
  std::this_thread::sleep_for(4s);  // the writer records in real time
  ASSERT_EQ(::kill(korvel, SIGTERM), 0);
  const std::optional<int> status = WaitForExit(korvel, 60s);
  korvel = -1;
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Log();
  // The scene starts its sound before the shell opens log.out (the engine's start order),
  // so the device line reaches the terminal.
  const std::string output = ReadText(folder.path / "out.txt");
  EXPECT_NE(output.find("Sound: using "), std::string::npos) << output;

  const std::vector<float> left = soundtest::LeftChannelOfWave(ReadText(wave));
  size_t first = 0;
  while (first < left.size() && std::fabs(left[first]) < 0.01f) ++first;
  ASSERT_LT(first + 3 * kRate, left.size()) << "less than three seconds of sound were recorded";
  struct Window {
    double fromSec;
    double hum440, music220;  // least amplitudes
    const char* why;
  };
  const Window windows[] = {
      {0.1, 0.05, 0.05, "both from the first second"},
      {1.6, 0.05, 0.05, "the one-second hum loops on; the music streams on"},
      {2.5, 0.05, 0.05, "still later"},
  };
  for (const Window& w : windows) {
    const size_t begin = first + static_cast<size_t>(w.fromSec * kRate);
    const size_t end = begin + kRate / 4;
    EXPECT_GT(soundtest::ToneAmplitude(left, begin, end, 440.0, kRate), w.hum440) << w.why;
    EXPECT_GT(soundtest::ToneAmplitude(left, begin, end, 220.0, kRate), w.music220) << w.why;
    EXPECT_LT(soundtest::ToneAmplitude(left, begin, end, 330.0, kRate), 0.01) << w.why << ": nothing between";
  }
}

}  // namespace
