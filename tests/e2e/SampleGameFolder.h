// A fixture for end-to-end tests on the sample game: a private copy of data/ (made by
// the tools) without log.out and config.cfg, and a private Xvfb display. A test starts
// korvel in the copy with StartGame; TearDown kills a game still running.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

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
  // device, its output in out.txt.
  void StartGame() {
    SpawnOptions options;
    options.environment = {"DISPLAY=" + xvfb->Display(), "LIBGL_ALWAYS_SOFTWARE=1", "KORVEL_UNATTENDED=1",
                           "XDG_RUNTIME_DIR=" + folder.path.string(), "ALSOFT_DRIVERS=null"};
    options.folder = game.string();
    options.outputFile = (folder.path / "out.txt").string();
    korvel = Spawn({KORVEL_EXE}, options);
    ASSERT_GT(korvel, 0);
  }

  std::string Log() const { return ReadText(game / "log.out"); }

  TestFolder folder;
  std::filesystem::path game;
  std::unique_ptr<XvfbServer> xvfb;
  pid_t korvel = -1;
};
