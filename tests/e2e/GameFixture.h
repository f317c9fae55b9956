// What every end-to-end test of the program needs: a private Xvfb display of 1024 x 768
// with Mesa's software OpenGL, a temporary game folder, the program started there as a
// child (unattended unless a test says otherwise) and the wait for its loop.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "FileText.h"
#include "TestFolder.h"
#include "XvfbServer.h"

class GameFixture : public ::testing::Test {
 protected:
  static constexpr int kScreenWidth = 1024;
  static constexpr int kScreenHeight = 768;

  void SetUp() override {
    game = folder.path / "game";
    std::filesystem::create_directories(game);
    // The render device refuses to start without shader setups; an empty table of them
    // is enough for a game that draws no mesh.
    WriteText(game / "shader_setup.xml", "<shaders_setup/>\n");
    xvfb = std::make_unique<XvfbServer>(folder.path / "xvfb.txt", kScreenWidth, kScreenHeight);
    ASSERT_FALSE(xvfb->Display().empty()) << xvfb->Failure();
    display = xvfb->Display();
  }

  void TearDown() override {
    KillChild(korvel);
    xvfb.reset();
  }

  // A "_default" post-process effect of one pass that puts the given ARB fragment
  // program's colour on the whole window (the game draws nothing to the window without
  // an effect).
  void WriteDefaultEffect(const std::string& fragmentProgram) const {
    WriteText(game / "shader_setup.xml",
              "<shaders_setup><postprocess name=\"_default\"><arb num_passes=\"1\">"
              "<pass0 vp=\"post\" fp=\"post\" tex0=\"main\"/></arb></postprocess></shaders_setup>\n");
    WriteText(game / "post.vp",
              "!!ARBvp1.0\nMOV result.position, vertex.position;\nMOV result.texcoord[0], vertex.texcoord[0];\n"
              "MOV result.texcoord[1], vertex.texcoord[1];\nEND\n");
    WriteText(game / "post.fp", fragmentProgram);
  }

  // KORVEL_UNATTENDED is "1" unless given: no box and no dialog waits for an answer.
  SpawnOptions GameOptions(const char* unattended = "1") const {
    SpawnOptions options;
    options.environment = {"DISPLAY=" + display, "LIBGL_ALWAYS_SOFTWARE=1",
                           std::string("KORVEL_UNATTENDED=") + unattended,
                           "XDG_RUNTIME_DIR=" + folder.path.string(), "ALSOFT_DRIVERS=null"};
    options.folder = game.string();
    options.outputFile = (folder.path / "korvel.txt").string();
    return options;
  }

  // Waits until the first empty pass of the loop has asked for the first level.
  bool WaitForLoop() {
    for (int i = 0; i < 3000; ++i) {
      if (ReadText(game / "log.out").find("LoadLevel(Start.XML)") != std::string::npos) return true;
      if (WaitForExit(korvel, std::chrono::milliseconds(0))) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::string Diagnostics() const {
    return "log.out:\n" + ReadText(game / "log.out") + "\noutput:\n" + ReadText(folder.path / "korvel.txt");
  }

  TestFolder folder{"korvel-e2e"};
  std::filesystem::path game;
  std::string display;
  std::unique_ptr<XvfbServer> xvfb;
  pid_t korvel = -1;
};
