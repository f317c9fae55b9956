// The manager on OpenAL Soft's loopback device, which renders exactly the samples asked
// for on the test's own thread: what is heard, how long, at which gain, and which
// source gives way when OpenAL runs out of sources.
#include <gtest/gtest.h>

#include <cstdint>

#include <thread>

#include "platform/Clock.h"
#include "sound/SoundLocal.h"
#include "SoundTestKit.h"

namespace {

using sound::SoundManager;

using soundtest::LeftChannel;
using soundtest::Tone;

// The loopback device and the tones made in SetUp share this rate, so one sample of a tone is one
// rendered frame and lengths can be compared directly.
constexpr int kRate = 44100;

// A console variable as the console leaves it: read, not modified since.
core::ConsoleEntry Variable(float value) {
  core::ConsoleEntry entry;
  entry.floatValue = value;
  return entry;
}

// Holds all that a manager needs: files in memory, a host that records ends, and console variables
// the test can write. Open is kept apart from SetUp so that a test can change these first, or
// build a second manager within one test. Sound time moves on only in Render, while the manager's
// bookkeeping moves on in Update, in calls such as IsSourcePlaying, or in a watchdog pass. A test
// therefore renders past a sound's end before it asks what became of it.
class LoopbackTest : public ::testing::Test {
 protected:
  void Open() {
    soundtest::UseQuietOpenAl();
    sound::SoundSettings settings;
    // The manager gets pointers to the fixture's variables, so a value a test writes later is seen
    // by the next Update. useReverb is a plain copy and counts only if set before Open.
    settings.volume = &volume;
    settings.music = &music;
    settings.device = &device;
    settings.useReverb = useReverb;
    manager = std::make_unique<SoundManager>(files.Opener(), settings, &host);
    ASSERT_TRUE(manager->InitLoopbackDevice(kRate));
  }
  void SetUp() override {
    files.files["tone.ogg"] = Tone(kRate, 1, kRate / 2, 440.0f);   // 0.5 s
    files.files["long.ogg"] = Tone(kRate, 1, kRate * 4, 440.0f);   // 4 s
    files.files["blip.ogg"] = Tone(kRate, 1, kRate / 10, 880.0f);  // 0.1 s
    files.files["music.ogg"] = Tone(kRate, 2, kRate * 8, 440.0f);  // 8 s stereo
  }
  // Advances the device by frameCount frames and returns one float per frame, from the left
  // channel. It runs no manager pass, so an ended sound may still hold its slot afterwards.
  std::vector<float> Render(int frameCount) {
    std::vector<int16_t> stereo(static_cast<size_t>(frameCount) * 2);
    manager->RenderLoopback(stereo.data(), frameCount);
    return LeftChannel(stereo);
  }
  // Looks at the manager's state with its lock held, as the watchdog may run a pass.
  template <typename F>
  auto Inspect(F&& look) {
    // The mutex is not recursive: look must not call anything that locks busy again, or the test
    // hangs.
    std::lock_guard<std::mutex> lock(manager->Internals().busy);
    return look(manager->Internals());
  }
  // Returns -1 when the slot holds no OpenAL source, a value no real gain can have. Only the slot
  // part of the handle is used, so a stale handle would read whichever sound has the slot now.
  float AlGain(int handle) {
    return Inspect([handle](sound::SoundSystem& system) {
      ALfloat gain = -1.0f;
      const sound::SoundSource& source = system.sources[sound::HandleSlot(handle)];
      if (source.alSource != 0) alGetSourcef(source.alSource, AL_GAIN, &gain);
      return gain;
    });
  }
  bool HasAlSource(int handle) {
    return Inspect(
        [handle](sound::SoundSystem& system) { return system.sources[sound::HandleSlot(handle)].alSource != 0; });
  }
  // OpenAL Soft gives every context at least 256 sources; holding all but sourceCount of
  // them leaves the manager that many.
  void LimitAlSources(int sourceCount) {
    // Takes sources until OpenAL refuses, then gives the first sourceCount back. With 256
    // available and a count of 2, 254 stay held. Call it before the manager creates sounds, as
    // sources it already has would come on top of the count.
    Inspect([sourceCount](sound::SoundSystem&) {
      std::vector<ALuint> held;
      for (ALuint source = 0; (ClearAlErrorAndGen(&source), source != 0);) held.push_back(source);
      alDeleteSources(sourceCount, held.data());
      return 0;
    });
  }
  static void ClearAlErrorAndGen(ALuint* source) {
    // An error left by an earlier call would otherwise be read as a failure of alGenSources and
    // end the loop in LimitAlSources too soon.
    sound::ClearAlError();
    alGenSources(1, source);
    if (alGetError() != AL_NO_ERROR) *source = 0;
  }
  int Create(const char* name, int group, int flags, core::vec3_t position = {}, float gain = 1.0f,
             sound::SoundOwner owner = nullptr, int loopDelayMs = 0) {
    return manager->CreateSource(owner, name, group, flags, loopDelayMs, position, gain);
  }

  soundtest::MemoryFiles files;
  soundtest::RecordingHost host;
  core::ConsoleEntry volume = Variable(1.0f);
  core::ConsoleEntry music = Variable(0.8f);
  core::ConsoleEntry device = Variable(-1.0f);
  bool useReverb = true;
  // Declared last so that it is destroyed first: it holds pointers to the host and the variables
  // above.
  std::unique_ptr<SoundManager> manager;
};

TEST_F(LoopbackTest, WholeSoundPlaysAtItsFrequencyForItsLength) {
  Open();
  const int handle = Create("tone", sound::SND_GRP_INTERFACE, sound::SND_RELATIVE);
  ASSERT_NE(handle, 0);
  EXPECT_TRUE(manager->IsSourcePlaying(handle));
  const std::vector<float> out = Render(kRate);
  // The window from 1000 to 20000 leaves out the start ramp and stays inside the tone's 22050
  // samples.
  EXPECT_NEAR(soundtest::ToneFrequency(out, 1000, 20000, kRate), 440.0, 1.0);
  EXPECT_NEAR(static_cast<double>(soundtest::SoundEnd(out, 0.01f)), kRate / 2, 64.0);
  // The sound is over on the device, but its slot is freed only when a pass notices.
  manager->Update(100);
  EXPECT_EQ(manager->SourceFileName(handle), "") << "a one-shot frees its slot at its end";
}

// A caller that polls IsPlaying may be the first to see the end: the slot still goes.
TEST_F(LoopbackTest, OneShotWhoseEndACallerSawIsFreedByTheNextPass) {
  Open();
  int owner = 0;
  const int handle = Create("blip", 4, sound::SND_RELATIVE, {}, 1.0f, &owner);
  ASSERT_NE(handle, 0);
  Render(kRate / 5);
  // This call itself may discover the end. The Update after it must still free the slot, yet not
  // report the same end a second time.
  EXPECT_FALSE(manager->IsSourcePlaying(handle));
  manager->Update(10);
  EXPECT_EQ(manager->SourceFileName(handle), "");
  EXPECT_EQ(host.Ends().size(), 1u) << "the owner hears of the end once";
}

TEST_F(LoopbackTest, StreamShorterThanAChunkEndsAfterItsAudioAndTellsItsOwner) {
  Open();
  // Files can be added after Open because a name is looked up when its sound is created.
  files.files["short.ogg"] = Tone(kRate, 2, kRate * 3 / 10, 440.0f);  // 0.3 s of a 1 s chunk
  int owner = 0;
  const int handle = Create("short", sound::SND_GRP_AMBIENT, sound::SND_STREAMING | sound::SND_RELATIVE, {}, 1.0f, &owner);
  ASSERT_NE(handle, 0);
  // Renders the full second of a chunk: had the unfilled part been queued as sound, the end would
  // lie past frame 13230.
  const std::vector<float> out = Render(kRate);
  EXPECT_NEAR(static_cast<double>(soundtest::SoundEnd(out, 0.01f)), kRate * 3 / 10, 64.0);
  manager->Update(100);
  const auto ends = host.Ends();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].owner, &owner);
  EXPECT_EQ(ends[0].handle, handle);
  EXPECT_EQ(manager->SourceFileName(handle), "");
  // Played to its end and created again, it starts from the beginning.
  ASSERT_NE(Create("short", sound::SND_GRP_AMBIENT, sound::SND_STREAMING | sound::SND_RELATIVE), 0);
  EXPECT_NEAR(static_cast<double>(soundtest::SoundEnd(Render(kRate), 0.01f)), kRate * 3 / 10, 64.0);
}

TEST_F(LoopbackTest, CacheGivesOneBufferPerNameInAnyCase) {
  Open();
  // Persistent sources hold their slots without being played, so all four can be inspected
  // together.
  const int first = Create("tone", 1, sound::SND_PERSISTENT);
  const int upper = Create("TONE", 1, sound::SND_PERSISTENT);
  const int mixed = Create("Tone", 1, sound::SND_PERSISTENT | sound::SND_STREAMING);
  const int other = Create("blip", 1, sound::SND_PERSISTENT);
  ASSERT_TRUE(first && upper && mixed && other);
  Inspect([&](sound::SoundSystem& system) {
    const sound::SoundBuffer* buffer = system.sources[sound::HandleSlot(first)].buffer;
    EXPECT_EQ(system.sources[sound::HandleSlot(upper)].buffer, buffer);
    EXPECT_EQ(system.sources[sound::HandleSlot(mixed)].buffer, buffer) << "a stream request shares the whole buffer";
    EXPECT_FALSE(buffer->isStreamed);
    // One reference each for first, upper and mixed; other has a buffer of its own.
    EXPECT_EQ(buffer->refCount, 3);
    // 22050 mono samples of 2 bytes are 44100 bytes.
    EXPECT_EQ(buffer->dataSize, static_cast<uint32_t>(kRate / 2 * 2));
    EXPECT_NE(system.sources[sound::HandleSlot(other)].buffer, buffer);
    return 0;
  });
  EXPECT_EQ(files.openCounts["tone.ogg"], 1);
  // The name reported is the one the buffer was first loaded under, not the spelling of the later
  // request.
  EXPECT_EQ(manager->SourceFileName(upper), "tone");
}

TEST_F(LoopbackTest, LongNamesAreCutAndNeverShared) {
  Open();
  const std::string name(70, 'a');
  files.files[name.substr(0, 63) + ".ogg"] = Tone(kRate, 1, 1000, 440.0f);
  const int first = Create(name.c_str(), 1, sound::SND_PERSISTENT);
  const int second = Create(name.c_str(), 1, sound::SND_PERSISTENT);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(manager->SourceFileName(first), name.substr(0, 63));
  Inspect([&](sound::SoundSystem& system) {
    // Different long names can agree in their first 63 characters, so a match on a cut name does
    // not prove that the sound is the same. Each request therefore loads its own buffer.
    EXPECT_NE(system.sources[sound::HandleSlot(first)].buffer, system.sources[sound::HandleSlot(second)].buffer);
    return 0;
  });
}

TEST_F(LoopbackTest, GroupVolumesAndSoloFollowTheirRules) {
  using Step = std::function<void(SoundManager&, core::ConsoleEntry& music)>;
  // The steps run in order on a fresh manager, then all eight group volumes are compared. These
  // are the volumes in effect, so a group muted by a solo reads 0 whatever volume it has stored.
  struct Case {
    std::vector<Step> steps;
    std::array<float, sound::kGroupCount> volumes;
    const char* reason;
  };
  // The numbers are captured by value, since a step runs long after the call that built it has
  // returned.
  const auto solo = [](int g) { return Step([g](SoundManager& m, core::ConsoleEntry&) { m.GroupSolo(g); }); };
  const auto unsolo = Step([](SoundManager& m, core::ConsoleEntry&) { m.GroupUnsolo(); });
  const auto setVolume = [](int g, float v) {
    return Step([g, v](SoundManager& m, core::ConsoleEntry&) { m.GroupVolume(g, v); });
  };
  const auto setMusic = [](float v) {
    return Step([v](SoundManager& m, core::ConsoleEntry& music) {
      music.floatValue = v;
      // A new value is taken up only when this flag is set and a pass runs, so both belong to the
      // step.
      music.modified = true;
      m.Update(10);
    });
  };
  // For setVolume(2, 0.5), solo(1), solo(2), group 2 goes from 0.5 to 0 and back to 0.5, while
  // group 1 goes from 1 to 0. The other groups, music included, were silenced by the first solo
  // and stay at 0.
  const Case cases[] = {
      {{}, {0.8f, 1, 1, 1, 1, 1, 1, 1}, "music starts at snd_music, the rest at 1"},
      {{setVolume(3, 0.5f), solo(1), unsolo}, {0.8f, 1, 1, 0.5f, 1, 1, 1, 1}, "a solo's end restores every group"},
      {{solo(0)}, {0.8f, 0, 0, 0, 0, 0, 0, 0}, "music solo keeps snd_music and silences the rest"},
      {{solo(1), setVolume(3, 0.25f)}, {0, 1, 0, 0, 0, 0, 0, 0}, "a muted group only stores its volume"},
      {{solo(1), setVolume(3, 0.25f), unsolo}, {0.8f, 1, 1, 0.25f, 1, 1, 1, 1}, "...heard when the solo ends"},
      {{unsolo}, {0.8f, 1, 1, 1, 1, 1, 1, 1}, "no solo: unsolo changes nothing"},
      {{setVolume(2, 0.5f), solo(1), solo(2)}, {0, 0, 0.5f, 0, 0, 0, 0, 0}, "a second solo: the new group is heard again"},
      {{solo(2), setMusic(0.3f)}, {0, 0, 1, 0, 0, 0, 0, 0}, "snd_music waits while music is muted"},
      {{solo(2), setMusic(0.3f), unsolo, setMusic(0.3f)}, {0.3f, 1, 1, 1, 1, 1, 1, 1}, "...and applies after the solo"},
      {{setMusic(1.5f)}, {1, 1, 1, 1, 1, 1, 1, 1}, "snd_music is clamped to 0..1"},
      {{setVolume(8, 0.5f), setVolume(-1, 0.5f), solo(8)}, {0.8f, 1, 1, 1, 1, 1, 1, 1}, "groups outside 0..7 are ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // An earlier case may have changed the variable, and the manager reads its starting music
    // volume from it.
    music = Variable(0.8f);
    // Without this, Open would build the new manager while the old one still exists, as the
    // assignment destroys the old one last.
    manager.reset();
    Open();
    for (const Step& step : c.steps) step(*manager, music);
    Inspect([&](sound::SoundSystem& system) {
      for (int g = 0; g < sound::kGroupCount; ++g) EXPECT_FLOAT_EQ(system.groups[g].volume, c.volumes[g]) << "group " << g;
      return 0;
    });
  }
}

TEST_F(LoopbackTest, GainIsGroupTimesDistanceTimesVolumeAndFollowsTheGroupAtOnce) {
  Open();
  const int near = Create("long", 3, sound::SND_RELATIVE, {}, 0.5f);
  const int far = Create("long", 4, 0, {1500, 0, 0}, 2.0f);
  ASSERT_TRUE(near && far);
  // Group 1 x distance 1 x own gain 0.5.
  EXPECT_FLOAT_EQ(AlGain(near), 0.5f);
  EXPECT_FLOAT_EQ(AlGain(far), 0.875f * 2.0f) << "(2500 - 1500 / 2) x 0.0005 = 0.875";
  manager->GroupVolume(3, 0.5f);
  // 0.5 x 0.5 = 0.25, and no Update lies in between: a group change reaches playing sources within
  // the call.
  EXPECT_FLOAT_EQ(AlGain(near), 0.25f);
  manager->GroupSolo(4);
  EXPECT_FLOAT_EQ(AlGain(near), 0.0f);
  manager->GroupUnsolo();
  // The end of the solo brings back the 0.5 set before it, not the starting volume of 1.
  EXPECT_FLOAT_EQ(AlGain(near), 0.25f);
}

TEST_F(LoopbackTest, HalfTheGroupVolumeIsHalfTheLoudness) {
  Open();
  // At distance 0 the inverse-distance model gives 100 / (100 + 0.1 x (0 - 100)) = 1.11,
  // and OpenAL caps a source's gain at 1: below 0.9 the cap stays out of the way.
  ASSERT_NE(Create("long", 3, sound::SND_RELATIVE, {}, 0.8f), 0);
  Render(4410);  // OpenAL ramps every gain change, the start too
  // 4410 frames hold exactly 44 periods of 440 Hz, so the RMS does not depend on where in a period
  // the window starts.
  const double full = soundtest::Rms(Render(4410), 0, 4410);
  manager->GroupVolume(3, 0.5f);
  Render(4410);
  const double half = soundtest::Rms(Render(4410), 0, 4410);
  // Guards the division below: two nearly silent renders could give any ratio.
  ASSERT_GT(full, 0.1);
  EXPECT_NEAR(half / full, 0.5, 0.01);
}

TEST_F(LoopbackTest, MasterVolumeAndSndVolumeSetTheListenerGain) {
  Open();
  const auto listenerGain = [this] {
    return Inspect([](sound::SoundSystem&) {
      ALfloat gain = -1.0f;
      alGetListenerf(AL_GAIN, &gain);
      return gain;
    });
  };
  manager->MasterVolume(0.0f);
  EXPECT_FLOAT_EQ(listenerGain(), 0.0f);
  EXPECT_FLOAT_EQ(volume.floatValue, 1.0f) << "muting leaves the variable alone";
  // A value above 1 is clamped, and the clamped value is written back, so the variable itself
  // reads 1 after the pass.
  volume.floatValue = 1.5f;
  volume.modified = true;
  manager->Update(10);
  EXPECT_FLOAT_EQ(volume.floatValue, 1.0f);
  EXPECT_FALSE(volume.modified);
  EXPECT_FLOAT_EQ(listenerGain(), 1.0f);
}

TEST_F(LoopbackTest, DistanceRuleFadesCullsAndFadesLoopsIn) {
  Open();
  // 3000 is out of range, so the one-shot is dropped during creation. Callers cannot take a
  // nonzero handle as proof that something plays.
  const int far = Create("tone", 4, 0, {3000, 0, 0});
  EXPECT_NE(far, 0) << "the handle is returned although the slot is already free";
  EXPECT_EQ(manager->SourceFileName(far), "");

  // The loop's factor is traced through three places: 0 at distance 100 where it starts, 0.75 once
  // the listener is 1000 away, and still 0.75 when the listener is back at 100.
  const int loop = Create("long", 2, sound::SND_LOOPING, {100, 0, 0});
  ASSERT_NE(loop, 0);
  EXPECT_FLOAT_EQ(AlGain(loop), 0.0f) << "a loop beside the listener starts silent";
  manager->SetListenerPosition({1100, 0, 0});
  manager->Update(10);
  EXPECT_FLOAT_EQ(AlGain(loop), 0.75f) << "1000 away: (2500 - 1000) x 0.0005";
  manager->SetListenerPosition({0, 0, 0});
  manager->Update(20);
  EXPECT_FLOAT_EQ(AlGain(loop), 0.75f) << "back close it keeps its last factor";

  const int fadeless = Create("long", 2, sound::SND_LOOPING | sound::SND_NOFADEIN, {100, 0, 0});
  // At 100 away the formula would give (2500 - 100) x 0.0005 = 1.2, but the gain read is 1: close
  // by, a sound is at full volume and no louder.
  EXPECT_FLOAT_EQ(AlGain(fadeless), 1.0f);

  // A positional sound follows its owner and stops beyond the range.
  int owner = 0;
  // The source was created at the origin, but each pass takes the position from its owner, so
  // moving the owner alone carries the sound to 200 and then out of range at 2600.
  host.Place(&owner, {200, 0, 0});
  const int follower = Create("long", 4, 0, {}, 1.0f, &owner);
  manager->Update(30);
  EXPECT_TRUE(manager->IsSourcePlaying(follower));
  host.Place(&owner, {2600, 0, 0});
  manager->Update(40);
  EXPECT_EQ(manager->SourceFileName(follower), "") << "out of range: the one-shot is stopped and freed";
}

// On the real clock, as the watchdog may run a pass of its own in between.
TEST_F(LoopbackTest, LoopWithDelayEndsTellsItsOwnerAndStartsAgainAfterTheDelay) {
  Open();
  int owner = 0;
  // Starts the manager on the real clock before the sound exists, so that later passes measure the
  // delay in one and the same time.
  manager->Update(platform::Milliseconds());
  const int handle = Create("blip", 2, sound::SND_LOOPING | sound::SND_RELATIVE, {}, 1.0f, &owner, 2000);
  ASSERT_NE(handle, 0);
  Render(kRate / 5);
  // Read just before the pass that is to see the end. The delay runs from the moment the end is
  // noticed, not from the moment the audio ran out on the device.
  const uint32_t endMs = platform::Milliseconds();
  manager->Update(endMs);
  EXPECT_FALSE(manager->IsSourcePlaying(handle));
  EXPECT_EQ(host.Ends().size(), 1u);
  platform::SleepMilliseconds(1000);
  manager->Update(platform::Milliseconds());
  EXPECT_FALSE(manager->IsSourcePlaying(handle)) << "a second after its end";
  while (platform::Milliseconds() - endMs < 2000) platform::SleepMilliseconds(10);
  manager->Update(platform::Milliseconds());
  EXPECT_TRUE(manager->IsSourcePlaying(handle));
  // The blip is 4410 samples long, so the window from 500 to 4000 lies inside its second run.
  const std::vector<float> again = Render(kRate / 5);
  EXPECT_NEAR(soundtest::ToneFrequency(again, 500, 4000, kRate), 880.0, 3.0);
  manager->DeleteSource(handle);
  EXPECT_EQ(manager->SourceFileName(handle), "");
}

// A looping stream plays to its end, waits its delay and starts over from the top.
TEST_F(LoopbackTest, LoopingStreamStartsAgainFromTheBeginningAfterItsDelay) {
  Open();
  files.files["short.ogg"] = Tone(kRate, 2, kRate * 3 / 10, 440.0f);  // 0.3 s
  int owner = 0;
  manager->Update(platform::Milliseconds());
  const int handle = Create("short", 2, sound::SND_STREAMING | sound::SND_LOOPING | sound::SND_RELATIVE, {},
                            1.0f, &owner, 300);
  ASSERT_NE(handle, 0);
  Render(kRate / 2);
  const uint32_t endMs = platform::Milliseconds();
  manager->Update(endMs);
  EXPECT_FALSE(manager->IsSourcePlaying(handle));
  // The owner is told at the end of a run, even though the loop will start again by itself.
  EXPECT_EQ(host.Ends().size(), 1u);
  EXPECT_EQ(manager->SourceFileName(handle), "short") << "a loop keeps its slot between its runs";
  while (platform::Milliseconds() - endMs < 300) platform::SleepMilliseconds(10);
  manager->Update(platform::Milliseconds());
  ASSERT_TRUE(manager->IsSourcePlaying(handle));
  EXPECT_NEAR(static_cast<double>(soundtest::SoundEnd(Render(kRate / 2), 0.01f)), kRate * 3 / 10, 64.0)
      << "the whole 0.3 s again, from the beginning";
}

// Stopping a seamless loop pauses it for its delay of 0: the next pass starts it again.
TEST_F(LoopbackTest, StopSilencesASeamlessLoopForOnePassOnly) {
  Open();
  const int handle = Create("long", 2, sound::SND_LOOPING | sound::SND_RELATIVE);
  ASSERT_TRUE(manager->IsSourcePlaying(handle));
  manager->StopSource(handle);
  EXPECT_FALSE(manager->IsSourcePlaying(handle));
  // A stopped loop gives its OpenAL source back, so its restart has to obtain one anew.
  EXPECT_FALSE(HasAlSource(handle));
  manager->Update(platform::Milliseconds());
  EXPECT_TRUE(manager->IsSourcePlaying(handle));
  manager->DeleteSource(handle);
  EXPECT_EQ(manager->SourceFileName(handle), "") << "only a delete ends it";
}

TEST_F(LoopbackTest, WholeMonoSoundIsOneBufferOfItsOwnSizeAndRate) {
  Open();
  files.files["mono.ogg"] = Tone(22050, 1, 1000, 440.0f);
  const int handle = Create("mono", 2, sound::SND_RELATIVE | sound::SND_PERSISTENT);
  ASSERT_NE(handle, 0);
  // Persistent sources do not start by themselves; the buffer is looked at while a source plays
  // it.
  manager->PlaySource(handle, false);
  Inspect([handle](sound::SoundSystem& system) {
    const sound::SoundBuffer& buffer = *system.sources[sound::HandleSlot(handle)].buffer;
    EXPECT_EQ(buffer.dataSize, 2000u);
    EXPECT_EQ(buffer.alBufferCount, 1);
    // These values come from OpenAL, not from the manager's own fields, so they show what was
    // really handed over: 1000 samples x 2 bytes, still at 22050 although the device runs at
    // 44100.
    ALint size = 0, frequency = 0, channels = 0;
    alGetBufferi(buffer.alBuffers[0], AL_SIZE, &size);
    alGetBufferi(buffer.alBuffers[0], AL_FREQUENCY, &frequency);
    alGetBufferi(buffer.alBuffers[0], AL_CHANNELS, &channels);
    EXPECT_EQ(size, 2000);
    EXPECT_EQ(frequency, 22050);
    EXPECT_EQ(channels, 1);
    return 0;
  });
}

// A whole sound that lost its OpenAL buffer keeps its decoded data and plays from it.
TEST_F(LoopbackTest, WholeSoundRebuildsItsLostOpenAlBufferWithoutDecoding) {
  Open();
  const int handle = Create("blip", 2, sound::SND_PERSISTENT | sound::SND_RELATIVE);
  ASSERT_NE(handle, 0);
  manager->PlaySource(handle, false);
  // Only the address is compared. The persistent source keeps its reference to the buffer, so the
  // pointer stays valid through the test as long as the data is not replaced.
  const auto data = [&] {
    return Inspect([handle](sound::SoundSystem& system) { return system.sources[sound::HandleSlot(handle)].buffer->data.get(); });
  };
  const uint8_t* const decoded = data();
  ASSERT_NE(decoded, nullptr);
  Render(kRate / 5);
  // The check does work here: no Update is called, and once the end is noticed the OpenAL buffer
  // must be gone.
  EXPECT_FALSE(manager->IsSourcePlaying(handle));
  EXPECT_EQ(Inspect([handle](sound::SoundSystem& system) { return system.sources[sound::HandleSlot(handle)].buffer->alBuffers[0]; }),
            0u) << "its only player ended: the OpenAL buffer goes";
  EXPECT_EQ(data(), decoded);
  manager->PlaySource(handle, false);
  EXPECT_EQ(data(), decoded) << "no second decoding";
  // The rebuilt buffer must hold the right audio, not merely exist; 0.1 s is the whole blip.
  EXPECT_NEAR(soundtest::ToneFrequency(Render(kRate / 10), 500, 4000, kRate), 880.0, 3.0);
}

TEST_F(LoopbackTest, PersistentOneShotKeepsItsSlotAfterItsEnd) {
  Open();
  int owner = 0;
  const int handle = Create("blip", 2, sound::SND_PERSISTENT | sound::SND_RELATIVE, {}, 1.0f, &owner);
  ASSERT_NE(handle, 0);
  EXPECT_FALSE(manager->IsSourcePlaying(handle)) << "persistent sources wait for PlaySource";
  manager->PlaySource(handle, false);
  Render(kRate / 5);
  EXPECT_FALSE(manager->IsSourcePlaying(handle));
  // Asked twice on purpose: two polls and a pass all meet the same ended source, and the owner
  // must still hear of it once.
  EXPECT_FALSE(manager->IsSourcePlaying(handle));
  manager->Update(10);
  EXPECT_EQ(host.Ends().size(), 1u) << "the owner hears of the end once";
  EXPECT_EQ(manager->SourceFileName(handle), "blip");
  manager->PlaySource(handle, true);
  EXPECT_TRUE(manager->IsSourcePlaying(handle));
}

TEST_F(LoopbackTest, ReleaseByOwnerAndReleaseAllFreeWhatTheyShould) {
  Open();
  // An owner is known by its address alone. The integers supply distinct addresses and their
  // values do not matter.
  int first = 0, second = 0;
  const int a = Create("long", 4, sound::SND_RELATIVE, {}, 1.0f, &first);
  const int b = Create("long", 4, sound::SND_RELATIVE | sound::SND_LOOPING, {}, 1.0f, &first);
  const int c = Create("long", 4, sound::SND_RELATIVE, {}, 1.0f, &second);
  manager->ReleaseByOwner(&first);
  EXPECT_EQ(manager->SourceFileName(a), "");
  EXPECT_EQ(manager->SourceFileName(b), "");
  EXPECT_EQ(manager->SourceFileName(c), "long");
  // A deleted subtree: its objects' sounds go, the others' stay.
  int child = 0, grandchild = 0, bystander = 0;
  const int d = Create("long", 4, sound::SND_RELATIVE, {}, 1.0f, &child);
  const int e = Create("long", 4, sound::SND_RELATIVE | sound::SND_PERSISTENT, {}, 1.0f, &grandchild);
  const int f = Create("long", 4, sound::SND_RELATIVE, {}, 1.0f, &bystander);
  // The list mixes an owner from the first part with two new ones, so sounds c, d and e go in one
  // call, whether one-shot or persistent.
  const sound::SoundOwner subtree[] = {&second, &child, &grandchild};
  manager->ReleaseByOwners(subtree, 3);
  for (int gone : {c, d, e}) EXPECT_EQ(manager->SourceFileName(gone), "") << gone;
  EXPECT_EQ(manager->SourceFileName(f), "long");
  // Set so that the release has something to undo: the solo mutes group 4, which must read 1 again
  // afterwards.
  manager->GroupSolo(2);
  manager->ReleaseAll();
  EXPECT_EQ(manager->SourceFileName(f), "");
  Inspect([](sound::SoundSystem& system) {
    EXPECT_EQ(system.soloGroup, -1);
    // An empty name marks a free buffer slot, so no buffer may outlive the release.
    for (const sound::SoundBuffer& buffer : system.buffers) EXPECT_EQ(buffer.name[0], '\0');
    EXPECT_FLOAT_EQ(system.groups[4].volume, 1.0f);
    return 0;
  });
  // The first 1024 frames are left out, as a sound being cut off may still fade there.
  EXPECT_LT(soundtest::Rms(Render(2048), 1024, 2048), 1e-4) << "nothing plays after a release of all";
}

TEST_F(LoopbackTest, BadHandlesAndGroupsAreIgnored) {
  soundtest::LogFolder log;
  Open();
  // 1024 and 5000 name slots 0 and 904 with generations 1 and 4, both free.
  for (int handle : {0, -1, 1024, 5000, 7, INT32_MIN}) {
    manager->PlaySource(handle, true);
    manager->StopSource(handle);
    manager->DeleteSource(handle);
    manager->SetSourceVolume(handle, 2.0f);
    EXPECT_FALSE(manager->IsSourcePlaying(handle));
    EXPECT_EQ(manager->SourceFileName(handle), "");
  }
  // A failed creation returns 0, which the calls above accept as a handle that names nothing.
  EXPECT_EQ(Create("tone", 8, 0), 0);
  EXPECT_EQ(Create("tone", -1, 0), 0);
  EXPECT_EQ(Create("missing", 1, 0), 0);
  EXPECT_NE(log.Text().find("group 8 is not one of 0..7"), std::string::npos);
  EXPECT_NE(log.Text().find("Звук не найден: missing.ogg"), std::string::npos);
}

// A one-shot's slot is taken again once it ends; whoever kept its handle (a voice, a
// loop, a script) must not stop or free the sound that took the slot.
TEST_F(LoopbackTest, AStaleHandleOfAReusedSlotLeavesTheNewSoundOn) {
  Open();
  const sound::SoundOwner owner = &volume;
  const int old = Create("long", sound::SND_GRP_MONSTERS, sound::SND_PERSISTENT, {}, 1.0f, owner);
  ASSERT_GT(old, 0);
  manager->DeleteSource(old);
  const int reused = Create("long", sound::SND_GRP_MONSTERS, sound::SND_RELATIVE, {}, 1.0f, owner);
  // The test means something only if the slot is the same: then the two handles differ in their
  // generation alone.
  ASSERT_EQ(sound::HandleSlot(reused), sound::HandleSlot(old)) << "the freed slot is taken again";
  EXPECT_NE(reused, old);
  EXPECT_GT(reused, 0);
  manager->StopSource(old);
  manager->PauseSource(old);
  manager->DeleteSource(old);
  // Both sounds have the same owner, so the owner check cannot protect the new one here; only the
  // generation in the handle can.
  manager->DeleteSourceOf(old, owner);
  manager->SetSourceVolume(old, 0.0f);
  EXPECT_FALSE(manager->IsSourcePlaying(old));
  EXPECT_EQ(manager->SourceFileName(old), "");
  EXPECT_TRUE(manager->IsSourcePlaying(reused));
  // Also shows that the volume of 0 set through the old handle did not reach the new sound.
  EXPECT_GT(soundtest::Rms(Render(4096), 0, 4096), 0.01) << "the new sound plays on at its volume";
  manager->DeleteSource(reused);
  EXPECT_FALSE(manager->IsSourcePlaying(reused));
}

TEST_F(LoopbackTest, RoomEnvironmentAddsAReverbTailUnlessSwitchedOff) {
  struct Case {
    bool useReverb;
    int roomEnvironment;
    int forcedEnvironment;  // -2: none forced
    bool hasTail;
    const char* reason;
  };
  const Case cases[] = {
      {true, 8, -2, true, "a cave rings on after the sound"},
      {true, 1, -2, false, "a padded cell dies away at once"},
      {true, 1, 8, true, "a forced environment wins over the room's"},
      {true, 8, 1, false, "...both ways"},
      {true, 1, sound::SND_ENV_DEFAULT, false, "SND_ENV_DEFAULT goes back to the room's"},
      {false, 8, -2, false, "the setting switches environments off"},
      {true, 26, -2, true, "a number past the list is refused: generic, set at start, stays"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // Copied into the settings by Open, so it has to be set before the new manager is built.
    useReverb = c.useReverb;
    manager.reset();
    Open();
    manager->SetRoomEnvironment(c.roomEnvironment);
    // A forced environment is set after the room's, so the cases test which of the two wins. The
    // -2 is this table's own mark for making no call at all.
    if (c.forcedEnvironment != -2) manager->SetEnvironment(c.forcedEnvironment);
    ASSERT_NE(Create("blip", 4, 0, {0, 0, -100}), 0);  // positional, 0.1 s
    const std::vector<float> out = Render(kRate * 6 / 10);
    // The blip ends at 0.1 s, so between 0.2 and 0.5 s only reverb can be heard.
    const double tail = soundtest::Rms(out, kRate * 2 / 10, kRate * 5 / 10);
    // The two limits lie a factor of ten apart, so a faint remainder passes neither as a tail nor
    // as silence.
    if (c.hasTail) {
      EXPECT_GT(tail, 1e-3);
    } else {
      EXPECT_LT(tail, 1e-4);
    }
  }
}

// OpenAL with room for two sources: who gives way to whom.
TEST_F(LoopbackTest, StealingTakesFromHigherGroupsOnlyAndNeverFromLoops) {
  struct Playing {
    int group;
    int flags;
  };
  struct Case {
    std::vector<Playing> playing;  // fill both OpenAL sources
    int newGroup;
    int victim;  // index into playing, -1: the new source stays silent
    const char* reason;
  };
  constexpr int kOneShot = sound::SND_RELATIVE;
  constexpr int kLoop = sound::SND_RELATIVE | sound::SND_LOOPING;
  // In the first case both groups, 4 and 5, are above 3, and the source in group 4 is taken: the
  // first that qualifies, not the one in the highest group. In the second that one loops and is
  // passed over, so the one-shot at index 1 goes.
  const Case cases[] = {
      {{{4, kOneShot}, {5, kOneShot}}, 3, 0, "the first one-shot of a higher group gives way"},
      {{{4, kLoop}, {5, kOneShot}}, 3, 1, "a loop is never taken"},
      {{{3, kOneShot}, {3, kOneShot}}, 3, -1, "never from the own group"},
      {{{2, kOneShot}, {1, kOneShot}}, 3, -1, "never from a lower group"},
      {{{4, kOneShot}, {7, kOneShot}}, 0, 0, "music takes from every other group"},
      {{{4, kLoop}, {6, kLoop}}, 0, -1, "not even music takes a loop"},
      {{{4, kOneShot}, {5, kOneShot}}, 7, -1, "group 7 finds no victim"},
      {{{5, kOneShot | sound::SND_PERSISTENT}, {6, kOneShot}}, 3, 0, "a persistent victim keeps its slot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    manager.reset();
    Open();
    // After Open, which creates the context, and before the first sound, so that exactly two
    // sources are left for the two playing ones.
    LimitAlSources(2);
    std::vector<int> handles;
    for (const Playing& p : c.playing) {
      handles.push_back(Create("long", p.group, p.flags));
      if (p.flags & sound::SND_PERSISTENT) manager->PlaySource(handles.back(), false);
      // Both must really hold an OpenAL source, or the newcomer would find a free one and steal
      // nothing.
      ASSERT_TRUE(HasAlSource(handles.back()));
    }
    // Persistent, so that its handle stays valid even when it finds no source and remains silent.
    const int newcomer = Create("long", c.newGroup, kOneShot | sound::SND_PERSISTENT);
    ASSERT_NE(newcomer, 0);
    manager->PlaySource(newcomer, false);
    EXPECT_EQ(manager->IsSourcePlaying(newcomer), c.victim >= 0);
    for (size_t i = 0; i < handles.size(); ++i) {
      const bool isVictim = static_cast<int>(i) == c.victim;
      EXPECT_EQ(HasAlSource(handles[i]), !isVictim) << "source " << i;
      const bool isPersistent = (c.playing[i].flags & sound::SND_PERSISTENT) != 0;
      // A one-shot that loses its source loses its slot too and its name reads empty. A persistent
      // one gives up only the OpenAL source and can be played again.
      EXPECT_EQ(manager->SourceFileName(handles[i]).empty(), isVictim && !isPersistent) << "slot " << i;
    }
  }
}

// The console belongs to the main thread: the watchdog's passes leave its variables to
// the frame's next pass.
TEST_F(LoopbackTest, WatchdogPassesLeaveConsoleVariablesToTheFrame) {
  Open();
  const uint32_t startPassMs = Inspect([](sound::SoundSystem& system) { return system.lastPassMs.load(); });
  music.floatValue = 0.3f;
  music.modified = true;
  platform::SleepMilliseconds(1300);  // two watchdog periods, no frame
  EXPECT_TRUE(music.modified);
  Inspect([startPassMs](sound::SoundSystem& system) {
    EXPECT_FLOAT_EQ(system.groups[0].volume, 0.8f);
    // Without this the test would also succeed if no watchdog pass had run at all.
    EXPECT_NE(system.lastPassMs.load(), startPassMs) << "the watchdog did run its passes";
    return 0;
  });
  // The same change, left alone for over a second, is taken up by the first pass of the frame.
  manager->Update(platform::Milliseconds());
  EXPECT_FALSE(music.modified);
  Inspect([](sound::SoundSystem& system) {
    EXPECT_FLOAT_EQ(system.groups[0].volume, 0.3f);
    return 0;
  });
}

// While frames run every 100 ms the last pass is never 501 ms old: the watchdog stays out.
TEST_F(LoopbackTest, WatchdogLeavesThePassesToFramesThatRun) {
  Open();
  // 14 frames of 100 ms last 1.4 s, long enough for the watchdog to wake more than once.
  for (int frame = 0; frame < 14; ++frame) {
    const uint32_t frameMs = platform::Milliseconds();
    manager->Update(frameMs);
    platform::SleepMilliseconds(100);
    // A pass stores its own time here, so any value other than the frame's would mean that the
    // watchdog had stepped in during the sleep.
    EXPECT_EQ(Inspect([](sound::SoundSystem& system) { return system.lastPassMs.load(); }), frameMs)
        << "frame " << frame;
  }
}

// The scene's queue belongs to the main thread: ends a watchdog pass sees wait for the
// frame, and an owner deleted meanwhile never hears of its sound.
TEST_F(LoopbackTest, EndsSeenByTheWatchdogReachOwnersAtTheNextFrame) {
  Open();
  int kept = 0, deleted = 0;
  const int keptHandle = Create("blip", 4, sound::SND_RELATIVE, {}, 1.0f, &kept);
  const int deletedHandle = Create("blip", 4, sound::SND_RELATIVE, {}, 1.0f, &deleted);
  ASSERT_TRUE(keptHandle && deletedHandle);
  Render(kRate / 5);
  platform::SleepMilliseconds(1300);  // the watchdog's passes see both ends
  // Both ends have been seen by now but are held back, as the watchdog runs on its own thread.
  EXPECT_TRUE(host.Ends().empty());
  EXPECT_EQ(manager->SourceFileName(keptHandle), "") << "the watchdog freed the one-shot";
  // Comes between the end and its delivery: the waiting notice must be dropped along with the
  // owner's sounds.
  manager->ReleaseByOwner(&deleted);
  manager->Update(platform::Milliseconds());
  const auto ends = host.Ends();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].owner, &kept);
  // The notice still carries the original handle, although the slot behind it was freed before
  // delivery.
  EXPECT_EQ(ends[0].handle, keptHandle);
}

// Nobody calls Update: the watchdog alone keeps an 8 s stream fed for 5 s, while three
// chunks hold only 3 s.
TEST_F(LoopbackTest, WatchdogFeedsAStreamWhileTheFrameDoesNotRun) {
  Open();
  ASSERT_NE(Create("music", sound::SND_GRP_MUSIC, sound::SND_STREAMING | sound::SND_RELATIVE), 0);
  // Each turn sleeps 100 ms and then renders 100 ms of sound, so the device uses up audio at about
  // the speed of the real clock on which the watchdog runs.
  constexpr int kSliceFrames = kRate / 10;
  for (int slice = 0; slice < 50; ++slice) {
    platform::SleepMilliseconds(100);
    const std::vector<float> out = Render(kSliceFrames);
    // Checked in every slice, so even a short gap between two refills is caught and its time is
    // printed.
    ASSERT_GT(soundtest::Rms(out, 0, out.size()), 0.1) << "silent at " << slice * 100 << " ms";
    // At 4.5 s the three chunks queued at the start are long used up: the right pitch here shows
    // that the refilled audio is the tone and not just noise.
    if (slice == 45) {
      EXPECT_NEAR(soundtest::ToneFrequency(out, 0, out.size(), kRate), 440.0, 5.0);
    }
  }
}

}  // namespace
