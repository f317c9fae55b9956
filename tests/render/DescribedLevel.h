// A level written from description lines by the level generator, as the sample game's
// levels are, and loaded into a scene: the rooms Mesa tests draw in.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scene/Scene.h"
#include "tools/content/Description.h"
#include "tools/levelgen/LevelWriter.h"

namespace test {

// Writes folder/level.txt and loads what the generator makes of it.
inline void LoadDescribedLevel(scene::Scene& scene, const std::filesystem::path& folder,
                               const std::string& description) {
  const std::filesystem::path path = folder / "level.txt";
  std::ofstream(path) << description;
  std::vector<content::Entry> entries;
  ASSERT_TRUE(content::ReadDescription(path, entries));
  std::vector<levelgen::Room> rooms;
  std::string xml;
  ASSERT_TRUE(levelgen::WriteLevel(entries, rooms, xml));
  scene.LoadLevelFromText(xml);
}

}  // namespace test
