/*
 * Turns the fuse timer and the contact messages of thrown objects into a blast, a pickup item,
 * damage or a fire. A grenade branches on its fuse in both the timer and the contact handler,
 * while a molotov acts on contact alone. What replaces the thrown object is cloned from a pool by
 * name, and a missing clone does not keep the thrown object alive. Deletion is only asked for, so
 * the code still reads owner afterwards, and flags stop the contacts that arrive in between.
 */
#include "game/Grenade.h"

#include "core/CLocale.h"
#include "core/Quaternion.h"
#include "game/EffectKit.h"
#include "game/Explosion.h"
#include "scene/Scene.h"
#include "sound/Sound.h"

namespace game {

namespace {

constexpr float kPickupRaise = 60.0f;
constexpr float kFireOffset = 30.0f;
constexpr int kMolotovMark = 5;

// An "explosion" at the world point, or null when the pool has none.
ExplosionController* CloneExplosion(const core::vec3_t& point) {
  // The explosion reads its power and ground at EM_CREATE, so a caller may still fill them in on
  // the controller returned from here.
  scene::GAME_OBJECT* explosion = CloneEffect("explosion", scene::kListDynamic);
  if (!explosion) return nullptr;
  (void)explosion->SetBonePosition(0, point);
  return ControllerCast<ExplosionController>(explosion->GetController());
}

}  // namespace

// Grenade

GrenadeController::~GrenadeController() { Uncount(); }

void GrenadeController::Uncount() {
  // EM_DESTROY and the destructor both come here; the flag makes the second call do nothing, so
  // one grenade lowers the count once.
  if (!isCounted) return;
  isCounted = false;
  --GrenadeCount;
}

void GrenadeController::OnEvent(scene::message* m) {
  if (!owner) return;
  switch (m->message_id) {
    case scene::EM_CREATE:
      // A pickup's fuse of -2 makes a timer due before its creation: it fires at the
      // first timer update.
      if (fuse != kFuseContact) (void)owner->CreateTimer(fuse, 1);
      // The flag also keeps a repeated EM_CREATE from counting the same grenade twice.
      if (!isCounted) ++GrenadeCount;
      isCounted = true;
      break;
    case scene::EM_DESTROY:
      Uncount();
      break;
    case scene::EM_TIME:
      OnTimer();
      break;
    case scene::EM_COLLISION:
      OnContact(*m);
      break;
    default:
      break;
  }
}

void GrenadeController::OnTimer() {
  core::vec3_t position;
  (void)owner->GetBonePosition(0, position);
  if (fuse == kFusePickup) {
    scene::GAME_OBJECT* item =
        CloneEffect(owner->objectClass == kClassBrick ? "item_brick" : "item_grenade_f1", scene::kListDynamic);
    // The item appears 60 above the old position: a brick at z 10 leaves its pickup at z 70.
    if (item) (void)item->SetBonePosition(0, core::vec3_t(position.x, position.y, position.z + kPickupRaise));
    DeleteLater(owner);
    return;
  }
  // A fuse of 0 or more ends here. Damage is not handed over, so the explosion keeps its default
  // power of 150.
  DeleteLater(owner);
  (void)CloneExplosion(BoneWorldPosition(*owner));
}

void GrenadeController::OnContact(const scene::message& m) {
  scene::GAME_OBJECT* touched = ObjectOf(static_cast<uint32_t>(m.lparam));
  const core::vec3_t point = FloatsOf(m, 0);
  if (fuse == kFuseContact) {
    if (done) return;
    done = 1;
    DeleteLater(owner);
    const int triangle = m.i[6];
    // Without a triangle there is no surface to pass on: the blast goes to the grenade's own
    // position with default power.
    if (triangle == -1) {
      (void)CloneExplosion(BoneWorldPosition(*owner));
      return;
    }
    if (ExplosionController* explosion = CloneExplosion(point)) {
      explosion->SetGround(touched, triangle);
      explosion->groundPoint = point;
      explosion->power = damage;
    }
    return;
  }
  // A grenade with a running fuse ignores contacts and waits for its timer.
  if (fuse != kFusePickup || !touched) return;
  if (touched->objectClass == scene::kPlayerClass) {
    // No flag is set for the player's touch, so each further contact posts another offer, with the
    // class in lparam and the handle in rparam.
    scene::message offer = scene::MakeMessage(scene::EM_COLLISION, 0);
    offer.lparam = owner->objectClass;
    offer.rparam = static_cast<int32_t>(owner->Handle());
    PostTo(touched, offer);
    return;
  }
  if (hitDone) return;
  hitDone = 1;
  scene::message hit = DamageMessage(nullptr, kDamageBrick, damage);
  SetFloats(hit, 3, point);
  PostTo(touched, hit);
}

void GrenadeController::DescribeFields(std::string& line) const {
  core::AppendFormatC(line, " fuse=%d damage=%g hit=%d", fuse, damage, hitDone);
}

// Molotov

void MolotovController::OnEvent(scene::message* m) {
  if (owner && m->message_id == scene::EM_COLLISION && !done) Break(*m);
}

void MolotovController::Break(const scene::message& m) {
  done = 1;
  const core::vec3_t point = FloatsOf(m, 0);
  const core::vec3_t normal = FloatsOf(m, 3);
  const int triangle = m.i[6];
  DeleteLater(owner);
  // A pool without the broken bottle still breaks it: the sound and the fire come all
  // the same.
  if (scene::GAME_OBJECT* shards = CloneEffect("molotov_exployed", scene::kListDynamic)) {
    (void)shards->SetBonePosition(0, point);
  }
  PlaySoundAt("glass_broke4", point, sound::SND_GRP_MONSTERS, 1, 1.0f);

  // Shards and sound come before this test, so a touched object that no longer resolves costs only
  // the fire.
  scene::GAME_OBJECT* touched = ObjectOf(static_cast<uint32_t>(m.lparam));
  if (!touched) return;
  if (touched->superclass == kSuperclassMonster) {
    scene::GAME_OBJECT* fire = CloneEffect("particles_fire_monster", 0);
    if (!fire) return;
    touched->Attach(fire);
    if (touched->objectClass == kClassRobot) (void)fire->SetBonePosition(0, core::vec3_t());
    return;
  }
  if (scene::LINK* mesh = scene::FirstNodeOfType(touched->GetChild(), scene::kLinkTypeMesh); mesh && triangle != -1) {
    PlaceWallMark(kMolotovMark, point, *mesh, triangle);
  }
  scene::GAME_OBJECT* fire = CloneEffect("particles_fire_molotov", 0);
  if (!fire) return;
  // Turns the fire's up axis onto the surface normal; on a level floor, normal (0, 0, 1), nothing
  // turns.
  if (scene::Bone* root = fire->FindBone(0)) root->rotation.FromTwoVectors(core::vec3_t(0, 0, 1), normal);
  // The fire stands 30 out from the surface, on a wall as on a moving object.
  core::vec3_t place = point;
  core::vec3_t offset;
  place.AddAssign(normal.Scaled(offset, kFireOffset));
  scene::Scene* scene = EffectScene();
  // On a dynamic object the world point is converted into bone 0's space and the fire attached, so
  // that it moves along. Anything else gets the world point, and the fire joins the scene by
  // itself.
  if (scene && scene->IsValidDynamicObject(touched) && touched->FindBone(0)) {
    core::vec3_t local;
    touched->bones[0].world.InverseTransformPoint(local, place);
    (void)fire->SetBonePosition(0, local);
    touched->Attach(fire);
    return;
  }
  (void)fire->SetBonePosition(0, place);
  if (scene) scene->Add(fire, scene::kListDynamic);
}

}  // namespace game
