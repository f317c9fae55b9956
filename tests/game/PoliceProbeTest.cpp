// The police level's probe, as the level generator wrote its script into data/scripts:
// made, it posts each policeman of the level, by name, one EM_DAMAGE that kills him
// (the hips, a pistol shot of 100, his whole health: no overkill), with no attacker.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "GameFixture.h"
#include "scene/Message.h"

namespace {

namespace fs = std::filesystem;

const fs::path kProbe = fs::path(KORVEL_SOURCE_DIR) / "data" / "scripts" / "probe_police.scv";

class PoliceProbeTest : public test::GameTest {};

TEST_F(PoliceProbeTest, TheProbePostsEachPolicemanOneKillingBlow) {
  if (!fs::exists(kProbe)) GTEST_SKIP() << "the sample game is not built";
  std::ifstream file(kProbe, std::ios::binary);
  WriteGameFile("probe_police.scv", std::string(std::istreambuf_iterator<char>(file), {}));
  LoadLevelText(Scripted("police1", "", 100.0f) + Scripted("police2", "", 200.0f) +
                Scripted("probe", "probe_police.scv"));
  Frame(16);  // the probe's ON_CREATE posts; the blows wait in the queue for the next frame
  EXPECT_NE(LogText().find("probe: a killing blow posted to 2 monsters"), std::string::npos) << LogText();
  std::vector<scene::message> blows;
  for (const scene::message& m : Scene().Queue()) {
    if (m.message_id == scene::EM_DAMAGE) blows.push_back(m);
  }
  ASSERT_EQ(blows.size(), 2u);
  const char* names[] = {"police1", "police2"};
  for (size_t i = 0; i < blows.size(); ++i) {
    const scene::message& m = blows[i];
    SCOPED_TRACE(names[i]);
    ASSERT_NE(Find(names[i]), nullptr);
    EXPECT_EQ(m.p_target, Find(names[i])->Handle()) << "posted by name";
    EXPECT_EQ(m.lparam, 0) << "no attacker";
    EXPECT_EQ(m.rparam, 5) << "a pistol shot";
    EXPECT_EQ(m.i[6], 3) << "the hips, factor 1";
    EXPECT_EQ(std::bit_cast<float>(m.i[7]), 100.0f) << "his whole health";
    for (const int k : {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13}) EXPECT_EQ(m.i[k], 0) << k;
  }
}

}  // namespace
