// Start-up of sound on real OpenAL outputs: none at all, the null output, and the wave
// writer whose file is measured afterwards. OpenAL Soft picks its output once per
// process, so each case runs in a fresh process of this program with its own
// environment: the disabled test SoundStartChild.DISABLED_<case>, which the parent test
// starts and whose exit code it checks.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "TestFolder.h"
#include "core/Console.h"
#include "platform/Clock.h"
#include "SoundTestKit.h"
#include "WaveFile.h"

// Under ThreadSanitizer: OpenAL Soft is not built with it, and its mixer thread hands
// data over through its own atomics, which the sanitizer cannot see; what the library
// does inside itself is left out. Everything of ours stays checked.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libopenal.so.1\n"; }

namespace {

constexpr int kRate = 44100;

constexpr const char* kFolderVariable = "KORVEL_SOUND_TEST_FOLDER";

// Runs SoundStartChild.DISABLED_<name> in a fresh process with the environment set and
// the folder named in it; the process's exit code (0: the child test passed), or -1.
int RunChildTest(const std::string& name, const std::string& folder,
                 std::vector<std::pair<const char*, std::string>> environment) {
  environment.emplace_back(kFolderVariable, folder);
  const std::string filter = "--gtest_filter=SoundStartChild.DISABLED_" + name;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    for (const auto& [variable, value] : environment) ::setenv(variable, value.c_str(), 1);
    ::execl("/proc/self/exe", "test_sound", filter.c_str(), "--gtest_also_run_disabled_tests",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// What a child test works with: the parent's folder, the log in it, the test tone.
struct ChildKit {
  ChildKit() : folder(std::getenv(kFolderVariable) ? std::getenv(kFolderVariable) : ".") {
    core::OpenLog(folder.c_str());
    files.files["tone.ogg"] = soundtest::Tone(kRate, 1, kRate / 2, 440.0f);
  }
  std::string folder;
  soundtest::MemoryFiles files;
};

TEST(SoundStartChild, DISABLED_NoDevice) {
  ChildKit kit;
  sound::SoundManager manager(kit.files.Opener(), {}, nullptr);
  std::string boxText, boxCaption;
  sound::StartSound(manager, [&](const char* text, const char* caption) {
    boxText = text;
    boxCaption = caption;
  });
  EXPECT_EQ(boxText, sound::kNoSoundDeviceText);
  EXPECT_EQ(boxCaption, sound::kNoSoundDeviceCaption);
  // Everything still answers; a one-shot that cannot start does not keep its slot.
  const int handle = manager.CreateSource(nullptr, "tone", 1, sound::SND_RELATIVE, 0, {}, 1.0f);
  EXPECT_NE(handle, 0);
  EXPECT_EQ(manager.SourceFileName(handle), "");
  manager.SetRoomEnvironment(3);
  manager.SetEnvironment(5);
  manager.Update(platform::Milliseconds());
  EXPECT_FALSE(manager.IsSourcePlaying(handle));
}

TEST(SoundStartChild, DISABLED_NullOutput) {
  ChildKit kit;
  core::ConsoleEntry device;
  device.floatValue = 5.0f;  // past the end of the list: the default device's entry
  sound::SoundSettings settings;
  settings.device = &device;
  auto manager = std::make_unique<sound::SoundManager>(kit.files.Opener(), settings, nullptr);
  bool isBoxShown = false;
  sound::StartSound(*manager, [&](const char*, const char*) { isBoxShown = true; });
  EXPECT_FALSE(isBoxShown);
  const int handle = manager->CreateSource(nullptr, "tone", 1, sound::SND_RELATIVE, 0, {}, 1.0f);
  EXPECT_TRUE(manager->IsSourcePlaying(handle));
  manager->Update(platform::Milliseconds());
}

TEST(SoundStartChild, DISABLED_WaveOutput) {
  ChildKit kit;
  sound::SoundManager manager(kit.files.Opener(), {}, nullptr);
  ASSERT_TRUE(manager.InitDevice());
  ASSERT_NE(manager.CreateSource(nullptr, "tone", 1, sound::SND_RELATIVE, 0, {}, 1.0f), 0);
  // The wave writer runs in real time: a second covers the half-second tone.
  for (int i = 0; i < 20; ++i) {
    platform::SleepMilliseconds(50);
    manager.Update(platform::Milliseconds());
  }
}

// Just made, the watchdog has begun its 600 ms wait: it is woken to stop, not waited out.
TEST(SoundStartTest, ManagerStopsItsWatchdogPromptly) {
  soundtest::MemoryFiles files;
  auto manager = std::make_unique<sound::SoundManager>(files.Opener(), sound::SoundSettings{}, nullptr);
  // Only the stop is timed: it must wake the watchdog, not wait out its 600 ms period.
  const auto start = std::chrono::steady_clock::now();
  manager.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
}

TEST(SoundStartTest, WithoutADeviceTheBoxIsShownAndTheGameGoesOnSilent) {
  TestFolder folder("korvel-sound-start");
  EXPECT_EQ(RunChildTest("NoDevice", folder.path.string(), {{"ALSOFT_DRIVERS", "no-such-output"}}), 0);
  const std::string log = ReadText(folder.path / "log.out");
  EXPECT_NE(log.find("Sound: using "), std::string::npos) << log;
  EXPECT_EQ(log.find("В системе не найдено звуковой карты!"), std::string::npos)
      << "the box, shown by the child, is the one word about it; unattended it is the log line\n"
      << log;
}

TEST(SoundStartTest, NullOutputStartsWithoutABox) {
  TestFolder folder("korvel-sound-start");
  EXPECT_EQ(RunChildTest("NullOutput", folder.path.string(), {{"ALSOFT_DRIVERS", "null"}}), 0);
  const std::string log = ReadText(folder.path / "log.out");
  EXPECT_NE(log.find("Sound: using device "), std::string::npos) << log;
  EXPECT_NE(log.find("Sound: provider - "), std::string::npos) << log;
}

TEST(SoundStartTest, WaveOutputHoldsTheToneThatWasPlayed) {
  TestFolder folder("korvel-sound-start");
  WriteText(folder.path / "alsoft.conf",
            "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=44100\n"
            "[wave]\nfile=" + (folder.path / "out.wav").string() + "\n");
  const int result = RunChildTest("WaveOutput", folder.path.string(),
                                  {{"ALSOFT_CONF", (folder.path / "alsoft.conf").string()}, {"ALSOFT_DRIVERS", "wave"}});
  ASSERT_EQ(result, 0);
  const std::vector<float> left = soundtest::LeftChannelOfWave(ReadText(folder.path / "out.wav"));
  ASSERT_GT(left.size(), static_cast<size_t>(kRate / 2));
  size_t first = 0;
  while (first < left.size() && std::fabs(left[first]) < 0.01f) ++first;
  const size_t end = soundtest::SoundEnd(left, 0.01f);
  ASSERT_LT(first, end);
  EXPECT_NEAR(static_cast<double>(end - first), kRate / 2, 200.0);
  EXPECT_NEAR(soundtest::ToneFrequency(left, first + 500, end - 500, kRate), 440.0, 2.0);
}

}  // namespace
