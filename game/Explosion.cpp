/*
 * Runs two area effects: a single blast that pushes and hurts what is near, and a fire that hurts
 * again at each burn tick. Both do their setup at EM_CREATE and then live on timers, counting
 * ticks down until they post their own deletion. Each looks for victims with QuerySphere, which
 * fills the found list, then filters them by centre distance and sends EM_DAMAGE through PostTo.
 * The light is kept as a handle and resolved at each use, so it may disappear before its owner.
 */
#include "game/Explosion.h"

#include <algorithm>

#include "core/CLocale.h"
#include "core/Random.h"
#include "game/EffectKit.h"
#include "objects/ParticleEmitter.h"
#include "physics/PhysicsAnimation.h"
#include "render/LightNodes.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"
#include "sound/Sound.h"

namespace game {

namespace {

constexpr float kPushScale = 0.033333335f;  // a thirtieth: the push is spread over a physics step
// Eight pushes of a thirtieth each come to 8/30, about 0.27 of the strength at that distance.
constexpr int kPushRepeats = 8;
constexpr float kGroundRayLength = 200.0f;
constexpr float kScorchDistance = 200.0f;
constexpr int kScorchMark = 4;
constexpr float kFadePerMs = 0.7f;

// Null for handle 0, a handle that no longer resolves, or a node that is not a light.
render::LIGHT_SOURCE* LightOf(uint32_t handle) {
  scene::LINK* node = handle != 0 ? scene::Services().NodeFromHandle(handle) : nullptr;
  return node && node->GetType() == scene::kLinkTypeLight ? static_cast<render::LIGHT_SOURCE*>(node) : nullptr;
}

float Distance(const core::vec3_t& a, const core::vec3_t& b) { return a.Minus(b).Len(); }

// About -1 .. 1 from one draw of the generator.
float Jitter() { return static_cast<float>(core::Random() - 16383) * 6.103888e-05f; }

}  // namespace

// Explosion

void ExplosionController::OnEvent(scene::message* m) {
  if (!owner) return;
  if (m->message_id == scene::EM_CREATE) Explode();
  // The timer's id is not compared, so any EM_TIME that reaches the owner counts as a tick and
  // shortens its life.
  if (m->message_id == scene::EM_TIME) Tick();
}

void ExplosionController::Explode() {
  // Must come before the reads below: the centre goes through the world matrix, which may still
  // show where the clone stood before it was placed.
  RefreshBones(*owner);
  core::vec3_t position;
  (void)owner->GetBonePosition(0, position);
  const float radius = BoneRadius(*owner);
  const core::vec3_t centre = BoneCentre(*owner);
  const int count = QuerySphere(position, radius);
  for (int i = 0; i < count; ++i) {
    scene::GAME_OBJECT* object = found[i];
    if (object->objectClass == kClassDragon) continue;
    const core::vec3_t objectCentre = BoneCentre(*object);
    const float distance = Distance(objectCentre, centre);
    // The query is made around the bone position, while falloff is measured between centres, so a
    // listed object can still be out of reach. Passing this test also means radius is above 0, so
    // the division below is sound.
    if (physics::PhysicsAnimation* body = FirstRigidLink(*object); body && distance < radius) {
      core::vec3_t direction = objectCentre.Minus(centre);
      direction.normalize();
      // Added after normalising, so the push also lifts: a level (1, 0, 0) becomes (1, 0, 0.5),
      // slightly longer than 1.
      direction.z += 0.5f;
      // Falls off linearly. With radius 200, distance 50 and power 100 this is 0.75 * 100 / 30 =
      // 2.5 per push, 20 over the eight.
      const float strength = std::min((radius - distance) / radius * power, power) * kPushScale;
      for (int push = 0; push < kPushRepeats; ++push) body->Hit(direction, 0, strength, false);
    }
    if (distance < radius) {
      // The same falloff without the push scale: 75 in that example. The attacker is null, so
      // nobody is credited.
      scene::message hit = DamageMessage(nullptr, kDamageExplosion, (radius - distance) / radius * power);
      // The hit's origin is put 50 units below the blast's centre.
      SetFloats(hit, 0, core::vec3_t(centre.x, centre.y, centre.z - 50.0f));
      SetFloats(hit, 3, object->bones[0].centre);
      hit.i[6] = 2;
      hit.i[8] = katana;
      PostTo(object, hit);
    }
  }
  // Scorch also plays the bang, so a katana explosion gets neither mark nor sound from here.
  if (!katana) Scorch(centre);
  (void)owner->CreateTimer(10, -1);
  const scene::LINK* node = scene::FirstNodeOfType(owner->GetChild(), scene::kLinkTypeLight);
  light = node ? node->Handle() : 0u;
}

void ExplosionController::Scorch(const core::vec3_t& centre) {
  scene::Scene* scene = EffectScene();
  if (!scene) return;
  // A ground object and triangle filled in beforehand are used as they are; otherwise a ray
  // straight down looks for them.
  if (!ObjectOf(groundObject) || groundTriangle == -1) {
    const scene::GAME_OBJECT* hit = scene->GetRayCollision(centre, core::vec3_t(0, 0, -1), groundPoint, groundBone,
                                                           groundTriangle, owner, kGroundRayLength, true, 0);
    groundObject = HandleOf(hit);
  }
  scene::GAME_OBJECT* ground = ObjectOf(groundObject);
  // Without a ground the bang sounds where it is, not at a point no ray wrote.
  PlaySoundAt("explosion_rocket", ground ? groundPoint : centre, kSoundGroupRockets, 0, 3.0f);
  // Monsters get the sound but no surface effect.
  if (!ground || ground->superclass == kSuperclassMonster) return;
  scene::ObjectController* controller = ground->GetController();
  // The cast below needs a controller of the game's own kind, which a type other than None vouches
  // for.
  if (TypeOf(controller) == ControllerType::None) return;
  // A preset ground 260 units away still gets the particles, but -1 instead of the scorch mark.
  const int mark = Distance(groundPoint, centre) < kScorchDistance ? kScorchMark : -1;
  (void)static_cast<Controller*>(controller)->SpawnHitEffect(groundPoint, "particles_explosion", groundBone,
                                                             groundTriangle, mark);
}

void ExplosionController::Tick() {
  --ticksLeft;
  render::LIGHT_SOURCE* source = LightOf(light);
  if (source && ticksLeft < kFadeTicks) {
    const scene::Scene* scene = EffectScene();
    // Scaled by frame time, not by tick: a 20 ms frame takes 14 units off the radius, which stops
    // at 0.
    source->radius -= kFadePerMs * static_cast<float>(scene ? scene->FrameTime() : 0);
    if (source->radius <= 0.0f) source->radius = 0.0f;
  }
  // Below zero, not at zero: a count of 3 runs out on the fourth tick.
  if (ticksLeft < 0) DeleteLater(owner);
}

void ExplosionController::DescribeFields(std::string& line) const {
  core::AppendFormatC(line, " power=%g ticks=%d katana=%d", power, ticksLeft, katana);
}

// Fire

FireController::FireController(bool isPersistent)
    : ProximityController(kType), burnTicks(22 + core::Random() % 18), persistent(isPersistent ? 1 : 0) {}

// The loop is a persistent source, so it has to be released when the fire goes.
FireController::~FireController() { ReleaseSound(sound); }

void FireController::OnEvent(scene::message* m) {
  if (!owner) return;
  if (m->message_id == scene::EM_CREATE) Start();
  if (m->message_id != scene::EM_TIME) return;
  // A fire without a light has flickerTimer 0; the first test keeps a message with rparam 0 from
  // matching it.
  if (flickerTimer != 0 && m->rparam == flickerTimer) Flicker();
  if (m->rparam == burnTimer) Burn();
}

void FireController::Start() {
  const scene::LINK* node = scene::FirstNodeOfType(owner->GetChild(), scene::kLinkTypeLight);
  if (node) {
    const auto* source = static_cast<const render::LIGHT_SOURCE*>(node);
    light = node->Handle();
    flickerTimer = owner->CreateTimer(kFlickerMs, -1);
    // Radius and position are remembered so that each flicker varies around fixed values; varying
    // the light's current ones would let it drift.
    baseRadius = source->radius;
    basePosition = source->localPosition;
  }
  burnTimer = owner->CreateTimer(kBurnMs, -1);
  sound = PlaySoundOn(*owner, "fire_loop", sound::SND_GRP_MONSTERS, sound::SND_LOOPING | sound::SND_PERSISTENT, 1.0f);
  // A persistent source does not start by itself.
  if (sound::SoundManager* manager = EffectSound(); manager && sound != 0) manager->PlaySource(sound, false);
}

void FireController::Flicker() {
  // Each flicker multiplies by 0.92, so ten leave about 43 percent. The bone radius shrinks too,
  // and since Burn reads it, the reach of the damage narrows with the flame. Without a light there
  // is no flicker timer and so no shrinking.
  if (burnTicks < kShrinkBelow) {
    baseRadius *= 0.92f;
    SetBoneRadius(*owner, BoneRadius(*owner) * 0.92f);
    soundVolume *= 0.92f;
    if (sound::SoundManager* manager = EffectSound(); manager && sound != 0) {
      manager->SetSourceVolume(sound, soundVolume);
    }
  }
  render::LIGHT_SOURCE* source = LightOf(light);
  if (!source) return;
  // Gives 0.90 to 1.00 of the base radius. The light also moves by up to 3 percent of it on each
  // axis: 3 units for a radius of 100.
  source->radius = (Jitter() * 0.05f + 0.95f) * baseRadius;
  const float spread = baseRadius * 0.03f;
  const float dx = Jitter() * spread;
  const float dy = Jitter() * spread;
  const float dz = Jitter() * spread;
  source->localPosition = core::vec3_t(basePosition.x + dx, basePosition.y + dy, basePosition.z + dz);
}

void FireController::Burn() {
  // A persistent fire is never counted down here, so it does not burn out.
  if (!persistent) --burnTicks;
  // Equality makes a counting fire do this once, ahead of its deletion, so that particles already
  // in the air can fade.
  if (burnTicks == kEmittersStopAt) {
    for (scene::LINK* node = owner->GetChild(); node; node = node->GetChild()) {
      if (node->GetType() != scene::kLinkTypeParticleEmitter) continue;
      static_cast<objects::PART_EMITTER*>(node)->SetNeedPart(-10000);
    }
  }
  // Deletion is only posted, so the fire still burns its neighbours on this last tick.
  if (burnTicks == 0) DeleteLater(owner);

  const core::vec3_t centre = BoneCentre(*owner);
  const float radius = BoneRadius(*owner);
  // Asks for only 0.3 of the radius, while the loop accepts centres up to the full radius: 30 and
  // 100 for a radius of 100.
  const int count = QuerySphere(centre, radius * 0.3f);
  // The object the fire hangs on burns after the listed ones, never as a 101st entry;
  // one the query found as well burns twice.
  scene::LINK* parent = owner->parent;
  auto* carrier =
      parent && parent->GetType() == scene::kLinkTypeGameNode ? static_cast<scene::GAME_OBJECT*>(parent) : nullptr;
  // Runs one turn past the list: with count 3, turn 3 is the carrier, which may be null and must
  // pass the same class and distance tests.
  for (int i = 0; i <= count; ++i) {
    scene::GAME_OBJECT* object = i < count ? found[i] : carrier;
    if (!object || object->objectClass == kClassDragon) continue;
    if (Distance(BoneCentre(*object), centre) > radius) continue;
    // The amount is the same at any distance, unlike the explosion's.
    scene::message hit = DamageMessage(nullptr, kDamageFire, kBurnDamage);
    hit.i[6] = 0;
    PostTo(object, hit);
  }
}

void FireController::DescribeFields(std::string& line) const {
  core::AppendFormatC(line, " burn=%d persistent=%d", burnTicks, persistent);
}

}  // namespace game
