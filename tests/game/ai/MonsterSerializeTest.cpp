// The monsters' saved layouts byte for byte (stored saves hold them), and a save read
// into a fresh monster writing the same bytes again.
#include <gtest/gtest.h>

#include "MonsterFixture.h"

namespace {

using core::vec3_t;
using test::SaveVariant;
using test::TestMonster;

// The base's 58 bytes of the monster Fill makes: freezeKillTime -1, the damages 17 and
// 34, the distances and factors, resizeAllowed 1, freeze_distance 3500, is_resizeable 0.
constexpr const char* kBaseHex =
    "ffffffff110000002200000000a08c450000c03f00007a4400009643000000400000c8420000484200004040000000400000003f0100c05a"
    "4500";
// The 84-byte state block: state 5 (the mode goes behind it), then aiActive 1, health
// 77, dead 0, animState 3, forwardSign 1, attackValue 100, listen_distance 1000,
// frustrum_distance 4500, and the goal, heard, aux and home points (1, 2, 3) .. (10, 11, 12).
constexpr const char* kStateHex = "05000000";
// 0x12345678 with its low byte first; four different bytes make a wrong byte order visible.
constexpr const char* kModeHex = "78563412";
// Kept apart from kStateHex because the Mode row puts its four bytes between the two. These are 80
// bytes, which with the 4 of state make the block's 84.
constexpr const char* kStateRestHex =
    "010000004d0000000000000003000000010000000000c84200007a4400a08c450000803f0000004000004040000080400000a0400000c040"
    "0000e0400000004100001041000020410000304100004041";

// Writes two lowercase digits for each byte from the start of the stream, so character n of a
// mismatch lies in byte n / 2. The read position plays no part.
std::string Hex(const scene::SerialStream& stream) {
  std::string text;
  for (int i = 0; i < stream.Size(); ++i) {
    // Two digits and the terminating zero.
    char pair[3];
    core::FormatC(pair, sizeof pair, "%02x", stream.Data()[i]);
    text += pair;
  }
  return text;
}

class MonsterSerializeTest : public test::MonsterTest {
 protected:
  // Leaves freezeKillTime alone, so the layout begins with a fresh monster's -1. The mode and the
  // flag are set for each variant, though only the Mode and Flag layouts hold them; the sizes
  // below show that the others leave them out.
  static void Fill(TestMonster& monster) {
    monster.primary_damage = 17;
    monster.secondary_damage = 34;
    monster.frustrum_distance = 4500.0f;
    monster.frustrum_angle = 1.5f;
    monster.listen_distance = 1000.0f;
    monster.front_attack_distance = 300.0f;
    monster.rear_attack_distance = 2.0f;
    monster.side_attack_distance[0] = 100.0f;
    monster.side_attack_distance[1] = 50.0f;
    monster.up_attack_distance = 3.0f;
    monster.hard_factor = 2.0f;
    monster.easy_factor = 0.5f;
    monster.resizeAllowed = 1;
    monster.freeze_distance = 3500.0f;
    monster.is_resizeable = 0;
    monster.state = 5;
    monster.aiActive = 1;
    monster.health = 77;
    monster.dead = 0;
    monster.animState = 3;
    monster.forwardSign = 1;
    monster.attackValue = 100.0f;
    monster.goalPosition = vec3_t(1, 2, 3);
    monster.heardPosition = vec3_t(4, 5, 6);
    monster.auxPoint = vec3_t(7, 8, 9);
    monster.homePosition = vec3_t(10, 11, 12);
    monster.mode = 0x12345678;
    monster.flag = 0xab;
  }
};

TEST_F(MonsterSerializeTest, EachVariantWritesItsGoldenLayoutAndReadsItBack) {
  struct Row {
    SaveVariant variant;
    std::string hex;
    int size;
    const char* reason;
  };
  // The sizes add up from the parts: 58 for the base, 58 + 84 = 142 with the state block, 4 more
  // for the mode make 146, and 1 more for the flag makes 143.
  const Row rows[] = {
      {SaveVariant::Base, kBaseHex, 58, "the base alone"},
      {SaveVariant::State, std::string(kBaseHex) + kStateHex + kStateRestHex, 142, "base and the state block"},
      {SaveVariant::Mode, std::string(kBaseHex) + kStateHex + kModeHex + kStateRestHex, 146, "the mode after state"},
      {SaveVariant::Flag, std::string(kBaseHex) + kStateHex + kStateRestHex + "ab", 143, "the flag at the end"},
  };
  for (const Row& row : rows) {
    // The variant is static, so one assignment covers both the monster written and the one read
    // back; it must come before either is serialized.
    TestMonster::variant = row.variant;
    TestMonster written(nullptr, nullptr);
    Fill(written);
    scene::SerialStream stream;
    written.Serialize(&stream);
    EXPECT_EQ(stream.Size(), row.size) << row.reason;
    EXPECT_EQ(Hex(stream), row.hex) << row.reason;

    TestMonster read(nullptr, nullptr);
    // Serialize takes no direction: the same call writes or reads according to this setting, so it
    // has to be switched between the two calls.
    scene::SetSerialDirection(scene::SerialDirection::Reading);
    read.Serialize(&stream);
    // Reading must use up exactly what was written; a field skipped or read twice would show here
    // even if its value happened to match.
    EXPECT_EQ(stream.ReadPosition(), row.size) << row.reason;
    scene::SerialStream again;
    read.Serialize(&again);
    EXPECT_EQ(Hex(again), row.hex) << row.reason << ": written, read into a fresh monster, written";
  }
}

TEST_F(MonsterSerializeTest, AShortSaveKeepsTheFieldsItLacks) {
  TestMonster::variant = SaveVariant::State;
  scene::SerialStream stream;
  int32_t notFrozen = -1;
  // The stream holds nothing but the first field, so the read runs out of data right behind it.
  // The expected 20 and 100 are the values a monster has before it reads anything.
  stream.Transfer4(&notFrozen);
  TestMonster read(nullptr, nullptr);
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  read.Serialize(&stream);
  EXPECT_FALSE(read.IsFrozen());
  EXPECT_EQ(read.primary_damage, 20);
  EXPECT_EQ(read.health, 100);
}

TEST_F(MonsterSerializeTest, TheFrozenDeadlineIsSavedAsTheTimeLeft) {
  // Moves the clock off its start, so that a deadline saved as an absolute time would differ from
  // the 2500 left.
  Frame(16);
  TestMonster::variant = SaveVariant::Base;
  TestMonster monster(nullptr, nullptr);
  monster.freezeKillTime = static_cast<int32_t>(Scene().GetTime() + 2500);
  scene::SerialStream stream;
  monster.Serialize(&stream);
  // Eight digits are the first four bytes: 2500 is 0x09c4, low byte first c4 09 00 00.
  EXPECT_EQ(Hex(stream).substr(0, 8), "c4090000") << "2500 left";
  const std::string log = LogText();
  EXPECT_NE(log.find(" saved freezed"), std::string::npos);
}

}  // namespace
