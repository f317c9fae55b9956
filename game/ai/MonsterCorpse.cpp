// A monster's kit and its way out: the check of what the kit lacks at creation, the
// walker dropped once, the corpse's countdown with its mark, sound and the pieces it
// leaves when it goes (CorpsePhase, which each kind fills as data), and the log line of
// a clone that lacks the controller a kind expected.
#include <cstring>

#include "core/Log.h"
#include "core/Random.h"
#include "game/ai/MonsterAI.h"
#include "objects/ObjectContext.h"
#include "physics/GibAnimation.h"
#include "physics/PhysicsAnimation.h"
#include "scene/Scene.h"
#include "sound/Sound.h"

namespace game::ai {

namespace {

constexpr float kMarkDistance = 200.0f;

}  // namespace

void MonsterAI::DropWalker() {
  // A link that is already gone (deleted here before, or by anything else) is not
  // deleted again: the bleed-out check reaches here on every tick after the first.
  if (MonsterWalker* link = Walker()) link->Delete();
  walker.reset();
}

bool MonsterAI::RunCorpsePhase(const CorpsePhase& phase) {
  scene::Scene* scene = objects::Objects().scene;
  if (!scene || !owner || !dead) return true;
  if (phase.isAtOnceWhenShrunk && shrunk) {
    deathCountdown = -1;
  } else {
    --deathCountdown;
  }
  if (phase.markTick >= 0 && deathCountdown == phase.markTick) {
    // Blood marks of the dead go where the gibs' go (main hands both the directed
    // wallmark of objects/).
    if (physics::MarkSeam* marks = physics::PhysicsLinks().marks) {
      marks->PutMarkAtDirection(BoneCentre(*owner), core::vec3_t(0.0f, 0.0f, -1.0f), phase.markKind, kMarkDistance,
                                -1.0f, -1.0f);
    }
  }
  if (phase.soundTick >= 0 && deathCountdown == phase.soundTick && phase.sound) {
    if (sound::SoundManager* manager = objects::Objects().sound) {
      (void)manager->CreateSource(nullptr, phase.sound, sound::SND_GRP_MONSTERS, 0, 0, BoneCentre(*owner),
                                 phase.soundVolume);
    }
  }
  if (deathCountdown >= 0) return true;
  deathCountdown = 0;
  if (MonsterRagdoll* body = Ragdoll()) body->Delete();
  ragdoll.reset();
  const core::vec3_t at = BoneCentre(*owner);
  // The object is only marked for deletion here (its EM_DESTROY is posted), so what it
  // leaves can still be placed from it.
  scene->DeleteObject(owner);
  if (phase.fountain) (void)SpawnHitEffect(at, phase.fountain, 0, 0, -1);
  if (phase.gibName && phase.gibCount > 0) physics::SpawnGibs(phase.gibName, at, phase.gibCount, phase.gibKind);
  const char* item = phase.otherDropItem && (core::Random() & 1) == 0 ? phase.otherDropItem : phase.dropItem;
  if (item) (void)DropItem(item);
  return false;
}

void MonsterAI::CheckKit(const KitNeeds& needs) const {
  const char* objectName = owner ? owner->name : name;
  if (!owner || !owner->FindBone(needs.highestBone)) {
    WriteLogParams("%s: %d bones, %s uses bone %d.", objectName, owner ? static_cast<int>(owner->bones.size()) : 0,
                   ControllerTypeName(Type()), needs.highestBone);
  }
  const MonsterWalker* link = Walker();
  if (!link) {
    WriteLogParams("%s: no walker link.", objectName);
  } else {
    for (int index = 0; index < needs.stateCount; ++index) {
      if (!link->HasState(0, needs.states[index])) {
        WriteLogParams("%s: the walker has no state %d on layer 0.", objectName, needs.states[index]);
      }
    }
  }
  if (needs.needsRagdoll && !Ragdoll()) WriteLogParams("%s: no ragdoll link.", objectName);
}

void LogCloneWithoutController(const scene::GAME_OBJECT& clone, ControllerType expected) {
  static bool hasLogged[static_cast<size_t>(ControllerType::Count)] = {};
  bool& logged = hasLogged[static_cast<size_t>(expected)];
  if (logged) return;
  logged = true;
  WriteLogParams("%s has no controller where a %s was expected: left alone.", clone.name,
                 ControllerTypeName(expected));
}

}  // namespace game::ai
