// Start-up of sound on real OpenAL outputs: none at all, the null output, and the wave
// writer whose file is measured afterwards. OpenAL Soft picks its output once per
// process, so each case runs in a child process of its own with its own environment.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>

#include "TempFolder.h"
#include "core/Console.h"
#include "platform/Clock.h"
#include "SoundTestKit.h"

// Under ThreadSanitizer: OpenAL Soft is not built with it, and its mixer thread hands
// data over through its own atomics, which the sanitizer cannot see; what the library
// does inside itself is left out. Everything of ours stays checked.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libopenal.so.1\n"; }

namespace {

constexpr int kRate = 44100;

// Runs body in a child with the environment set; the child's exit code, or -1.
int RunInChild(const std::vector<std::pair<const char*, std::string>>& environment,
               const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    for (const auto& [name, value] : environment) ::setenv(name, value.c_str(), 1);
    ::_exit(body());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class SoundStartTest : public ::testing::Test {
 protected:
  void SetUp() override { files.files["tone.ogg"] = soundtest::Tone(kRate, 1, kRate / 2, 440.0f); }

  TempFolder folder;
  soundtest::MemoryFiles files;
};

TEST_F(SoundStartTest, WithoutADeviceTheBoxIsShownAndTheGameGoesOnSilent) {
  const int result = RunInChild({{"ALSOFT_DRIVERS", "no-such-output"}}, [this] {
    core::OpenLog(folder.Path().c_str());
    sound::SoundManager manager(files.Opener(), {}, nullptr);
    std::string boxText, boxCaption;
    sound::StartSound(manager, [&](const char* text, const char* caption) {
      boxText = text;
      boxCaption = caption;
    });
    if (boxText != sound::kNoSoundDeviceText || boxCaption != sound::kNoSoundDeviceCaption) return 1;
    // Everything still answers; a one-shot that cannot start does not keep its slot.
    const int handle = manager.CreateSource(nullptr, "tone", 1, sound::SND_RELATIVE, 0, {}, 1.0f);
    if (handle == 0 || !manager.SourceFileName(handle).empty()) return 2;
    manager.SetRoomEnvironment(3);
    manager.SetEnvironment(5);
    manager.Update(platform::Milliseconds());
    return manager.IsSourcePlaying(handle) ? 3 : 0;
  });
  EXPECT_EQ(result, 0);
  const std::string log = folder.Read("log.out");
  EXPECT_NE(log.find("Sound: using "), std::string::npos) << log;
  EXPECT_NE(log.find("В системе не найдено звуковой карты! Вывод звука невозможен."), std::string::npos) << log;
}

TEST_F(SoundStartTest, NullOutputStartsWithoutABoxAndStopsPromptly) {
  const int result = RunInChild({{"ALSOFT_DRIVERS", "null"}}, [this] {
    core::OpenLog(folder.Path().c_str());
    core::ConsoleEntry device;
    device.floatValue = 5.0f;  // past the end of the list: the default device's entry
    sound::SoundSettings settings;
    settings.device = &device;
    auto manager = std::make_unique<sound::SoundManager>(files.Opener(), settings, nullptr);
    bool isBoxShown = false;
    sound::StartSound(*manager, [&](const char*, const char*) { isBoxShown = true; });
    if (isBoxShown) return 1;
    const int handle = manager->CreateSource(nullptr, "tone", 1, sound::SND_RELATIVE, 0, {}, 1.0f);
    if (!manager->IsSourcePlaying(handle)) return 2;
    manager->Update(platform::Milliseconds());
    // The watchdog is woken to stop, not waited out for its 600 ms.
    const auto start = std::chrono::steady_clock::now();
    manager.reset();
    return std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300) ? 0 : 3;
  });
  EXPECT_EQ(result, 0);
  const std::string log = folder.Read("log.out");
  EXPECT_NE(log.find("Sound: using device "), std::string::npos) << log;
  EXPECT_NE(log.find("Sound: provider - "), std::string::npos) << log;
}

// The wave writer's file: 16-bit stereo at 44.1 kHz, as the configuration asks.
std::vector<float> LeftChannelOfWave(const std::string& bytes) {
  std::vector<float> left;
  size_t at = 12;  // "RIFF", size, "WAVE"
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (id == "data") {
      const size_t end = std::min(bytes.size(), at + 8 + size);
      for (size_t i = at + 8; i + 4 <= end; i += 4) {
        int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + i, 2);
        left.push_back(sample / 32768.0f);
      }
      break;
    }
    at += 8 + size;
  }
  return left;
}

TEST_F(SoundStartTest, WaveOutputHoldsTheToneThatWasPlayed) {
  folder.Write("alsoft.conf",
               "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=44100\n"
               "[wave]\nfile=" + folder.Path("out.wav") + "\n");
  const int result = RunInChild({{"ALSOFT_CONF", folder.Path("alsoft.conf")}, {"ALSOFT_DRIVERS", "wave"}}, [this] {
    core::OpenLog(folder.Path().c_str());
    sound::SoundManager manager(files.Opener(), {}, nullptr);
    if (!manager.InitDevice()) return 1;
    if (manager.CreateSource(nullptr, "tone", 1, sound::SND_RELATIVE, 0, {}, 1.0f) == 0) return 2;
    // The wave writer runs in real time: a second covers the half-second tone.
    for (int i = 0; i < 20; ++i) {
      platform::SleepMilliseconds(50);
      manager.Update(platform::Milliseconds());
    }
    return 0;
  });
  ASSERT_EQ(result, 0);
  const std::vector<float> left = LeftChannelOfWave(folder.Read("out.wav"));
  ASSERT_GT(left.size(), static_cast<size_t>(kRate / 2));
  size_t first = 0;
  while (first < left.size() && std::fabs(left[first]) < 0.01f) ++first;
  const size_t end = soundtest::SoundEnd(left, 0.01f);
  ASSERT_LT(first, end);
  EXPECT_NEAR(static_cast<double>(end - first), kRate / 2, 200.0);
  EXPECT_NEAR(soundtest::ToneFrequency(left, first + 500, end - 500, kRate), 440.0, 2.0);
}

}  // namespace
