// A test folder that is the game folder and the search list's one path, with a font
// table whose textures a recording drawer hands out: width files written into the
// folder are found by the fonts' names.
#pragma once

#include <gtest/gtest.h>

#include "RecordingDraw.h"
#include "core/ResourceList.h"
#include "core/TempFolder.h"
#include "objects/Font.h"

namespace test {

class FontTest : public SearchFolderTest {
 protected:
  void SetUp() override {
    SearchFolderTest::SetUp();
    fonts.UseTextures(&draw);
  }
  void TearDown() override {
    fonts.Clear();
    SearchFolderTest::TearDown();
  }

  RecordingDraw draw;
  objects::FontTable fonts;
};

}  // namespace test
