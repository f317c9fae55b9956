// The monsters' saved layouts, which stored saves hold: the base's 58 bytes, the
// 84-byte state block, and its two variants (a 4-byte mode after state, or a flag byte
// at the end). Fields go one by one through the stream as little-endian 4-byte and
// 1-byte values; the stream's direction decides whether they are written or read.
#include <bit>

#include "core/Log.h"
#include "game/ai/MonsterAI.h"
#include "scene/SerialStream.h"

namespace game::ai {

static_assert(std::endian::native == std::endian::little, "saves hold the fields' bytes little-endian");

namespace {

void TransferPoint(scene::SerialStream& stream, core::vec3_t& point) {
  stream.Transfer4(&point.x);
  stream.Transfer4(&point.y);
  stream.Transfer4(&point.z);
}

}  // namespace

void MonsterAI::Serialize(scene::SerialStream* stream) {
  if (!stream) return;
  const bool isReading = scene::GetSerialDirection() == scene::SerialDirection::Reading;
  const uint32_t now = GameTimeMs();
  const char* objectName = owner ? owner->name : name;
  // The deadline is kept relative to the game time. A monster past its deadline (not
  // deleted yet: that waits for its next timer) is written as due now; -1 would read
  // back as "not frozen" and the monster would never wake nor go.
  int32_t freezeLeft = freezeKillTime;
  if (!isReading && IsFrozen()) {
    freezeLeft = std::max(static_cast<int32_t>(static_cast<uint32_t>(freezeKillTime) - now), 0);
    WriteLogParams("%s saved freezed", objectName);
  }
  stream->Transfer4(&freezeLeft);
  if (isReading) {
    freezeKillTime = freezeLeft;
    if (freezeLeft != -1) {
      freezeKillTime = static_cast<int32_t>(static_cast<uint32_t>(freezeLeft) + now);
      if (freezeKillTime == -1) freezeKillTime = 0;
      // Counted from its EM_CREATE only once it wakes.
      Uncount();
      WriteLogParams("%s loaded freezed", objectName);
    }
  }
  stream->Transfer4(&primary_damage);
  stream->Transfer4(&secondary_damage);
  stream->Transfer4(&frustrum_distance);
  stream->Transfer4(&frustrum_angle);
  stream->Transfer4(&listen_distance);
  stream->Transfer4(&front_attack_distance);
  stream->Transfer4(&rear_attack_distance);
  stream->Transfer4(&side_attack_distance[0]);
  stream->Transfer4(&side_attack_distance[1]);
  stream->Transfer4(&up_attack_distance);
  stream->Transfer4(&hard_factor);
  stream->Transfer4(&easy_factor);
  stream->Transfer1(&resizeAllowed);
  stream->Transfer4(&freeze_distance);
  stream->Transfer1(&is_resizeable);
}

void MonsterAI::SerializeStateBlock(scene::SerialStream* stream, int32_t* mode, int32_t* words) {
  MonsterAI::Serialize(stream);
  if (!stream) return;
  stream->Transfer4(&state);
  if (mode) stream->Transfer4(mode);
  stream->Transfer4(&aiActive);
  stream->Transfer4(&health);
  stream->Transfer4(&dead);
  stream->Transfer4(&animState);
  stream->Transfer4(&forwardSign);
  stream->Transfer4(&attackValue);
  stream->Transfer4(&listen_distance);
  stream->Transfer4(&frustrum_distance);
  TransferPoint(*stream, goalPosition);
  TransferPoint(*stream, heardPosition);
  TransferPoint(*stream, auxPoint);
  if (words) {
    for (int index = 0; index < 3; ++index) stream->Transfer4(&words[index]);
  }
  TransferPoint(*stream, homePosition);
}

void MonsterAI::SerializeMonsterState(scene::SerialStream* stream) { SerializeStateBlock(stream, nullptr); }

void MonsterAI::SerializeMonsterStateMode(scene::SerialStream* stream, int32_t& mode) {
  SerializeStateBlock(stream, &mode);
}

void MonsterAI::SerializeMonsterStateFlag(scene::SerialStream* stream, uint8_t& flag) {
  SerializeStateBlock(stream, nullptr);
  if (stream) stream->Transfer1(&flag);
}

void MonsterAI::SerializeMonsterStateWords(scene::SerialStream* stream, int32_t (&words)[3]) {
  SerializeStateBlock(stream, nullptr, words);
}

}  // namespace game::ai
