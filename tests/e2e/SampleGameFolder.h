// A fixture for end-to-end tests on the sample game: a private copy of data/ (made by
// the tools) without log.out and config.cfg, and a private Xvfb display. A test starts
// korvel in the copy with StartGame, or runs it to a grabbed frame with RunToGrab;
// TearDown kills a game still running.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FileText.h"
#include "TestFolder.h"
#include "XvfbServer.h"

class SampleGameFolder : public ::testing::Test {
 protected:
  explicit SampleGameFolder(const char* prefix) : folder(prefix) {}

  void SetUp() override {
    game = folder.path / "game";
    std::filesystem::copy(std::filesystem::path(KORVEL_SOURCE_DIR) / "data", game,
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(game / "log.out");
    std::filesystem::remove(game / "config.cfg");
    xvfb = std::make_unique<XvfbServer>(folder.path / "xvfb.txt", 1024, 768);
    ASSERT_FALSE(xvfb->Display().empty()) << xvfb->Failure();
  }
  void TearDown() override {
    KillChild(korvel);
    xvfb.reset();
  }

  // korvel in the game copy, unattended on Mesa's software GL, sound on the null
  // device, its output in out.txt; more environment after those.
  void StartGame(const std::vector<std::string>& environment = {}) {
    SpawnOptions options;
    options.environment = {"DISPLAY=" + xvfb->Display(), "LIBGL_ALWAYS_SOFTWARE=1", "KORVEL_UNATTENDED=1",
                           "XDG_RUNTIME_DIR=" + folder.path.string(), "ALSOFT_DRIVERS=null"};
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    options.folder = game.string();
    options.outputFile = (folder.path / "out.txt").string();
    korvel = Spawn({KORVEL_EXE}, options);
    ASSERT_GT(korvel, 0);
  }

  // The environment that puts the game's sound on OpenAL Soft's wave writer: 16-bit
  // stereo at 44100 Hz into wave, recorded in real time.
  std::vector<std::string> WaveWriterEnvironment(const std::filesystem::path& wave) const {
    const std::filesystem::path config = folder.path / "alsoft.conf";
    WriteText(config, "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=44100\n[wave]\nfile=" +
                          wave.string() + "\n");
    return {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + config.string()};
  }

  // Runs the game on a render path until it has grabbed frame `frame` (the picture
  // switch's stepped clock) from the camera spot into grab.tga; returns log.out, or
  // nothing (a failure) when the game does not start or end by itself.
  std::optional<std::string> RunToGrab(int path, const char* spot, int frame, const std::string& name,
                                       std::chrono::seconds limit = std::chrono::seconds(120)) {
    WriteText(game / "config.cfg", "r_renderpath \"" + std::to_string(path) + "\"\n");
    std::filesystem::remove(game / "log.out");
    std::filesystem::remove(game / "grab.tga");
    StartGame({"KORVEL_GRAB_FRAME=" + std::to_string(frame), "KORVEL_GRAB_FILE=grab.tga",
               std::string("KORVEL_GRAB_CAMERA=") + spot});
    if (korvel <= 0) {
      ADD_FAILURE() << name << ": the game did not start";
      return std::nullopt;
    }
    if (!WaitForExit(korvel, limit)) {
      ADD_FAILURE() << name << ": the game did not end by itself\n" << Log();
      return std::nullopt;
    }
    korvel = -1;
    return Log();
  }

  std::string Log() const { return ReadText(game / "log.out"); }

  TestFolder folder;
  std::filesystem::path game;
  std::unique_ptr<XvfbServer> xvfb;
  pid_t korvel = -1;
};
