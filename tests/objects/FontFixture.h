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

class FontTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    core::GetResourceList().SetGameFolder(root.string());
    core::ResetResourceList(0);
    ASSERT_EQ(core::AddPath(root.string()), 0);
    fonts.UseTextures(&draw);
  }
  void TearDown() override {
    fonts.Clear();
    core::ResetResourceList(0);
    TempFolderTest::TearDown();
  }

  RecordingDraw draw;
  objects::FontTable fonts;
};

}  // namespace test
