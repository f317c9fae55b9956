#include "game/GameLogic.h"

#include <algorithm>

#include "core/CLocale.h"
#include "game/ControllerFactory.h"
#include "game/EffectKit.h"
#include "game/HeroController.h"
#include "game/PickableWeapon.h"
#include "game/ProximityController.h"
#include "game/ScriptController.h"
#include "game/ScriptTimer.h"
#include "physics/RagdollAnimation.h"
#include "physics/RagdollBody.h"

namespace game {

GameLogic::GameLogic(scene::Scene& gameScene, scene::NodeServices& nodeServices, ScriptCache& scripts)
    : scene(gameScene), services(nodeServices) {
  InstallScriptCache(&scripts);
  scene::NodeHooks& hooks = services.hooks;
  hooks.createController = CreateController;
  hooks.setScriptSelf = [](scene::ObjectController& controller, scene::GAME_OBJECT& object) {
    ScriptController* script = ControllerCast<ScriptController>(&controller);
    return script && script->SetSelf(object.Handle());
  };
  hooks.postCreate = [this](scene::GAME_OBJECT& object) {
    scene::message m = scene::MakeMessage(scene::EM_CREATE, object.Handle());
    (void)scene.PostMessage(m);
  };
  hooks.makeScriptTimer = [this](int intervalMs, int repeatCount, int& timerId) -> scene::ANILINK* {
    auto* timer = new ScriptTimer(scene.GetTime(), intervalMs, repeatCount);
    timerId = timer->Id();
    return timer;
  };
  SetTimerPost([this](scene::message& m) { (void)scene.PostMessage(m); });
  ProximityController::SetDynamicList(&scene.DynamicObjects());
  InstallEffectControllers(true);
  SetControllerConstructor(ControllerType::Hero, [](scene::GAME_OBJECT&, const ControllerChoice&,
                                                    const platform::XmlNode*) -> scene::ObjectController* {
    return new HeroController;
  });
  SetControllerConstructor(ControllerType::PickableWeapon, MakePickableWeapon);
}

GameLogic::~GameLogic() {
  InstallEffectControllers(false);
  ProximityController::SetDynamicList(nullptr);
  SetControllerConstructor(ControllerType::Hero, nullptr);
  SetControllerConstructor(ControllerType::PickableWeapon, nullptr);
  SetTimerPost(nullptr);
  scene::NodeHooks& hooks = services.hooks;
  hooks.createController = nullptr;
  hooks.setScriptSelf = nullptr;
  hooks.postCreate = nullptr;
  hooks.makeScriptTimer = nullptr;
}

namespace {

// Each ragdoll of the object: " ragdoll=<state>:<asleep>" and its posed bones as
// " posed=" id:height:radius,... (world z of each bone the ragdoll poses, that is each
// point a stick segment starts from, and the radius of the thickest capsule at it), so
// a test sees a body lie on the floor. A point no segment starts from (a wrist, a foot)
// only steers its parent: its bone rides on the parent's frame and is not listed.
void AppendRagdolls(std::string& line, const scene::GAME_OBJECT& object) {
  for (const scene::ANILINK* link = object.GetAniLink(); link; link = link->GetChild()) {
    const auto* ragdoll = link->GetType() == scene::kAnimationClassBodyParts
                              ? dynamic_cast<const physics::RAGDOLL_ANI*>(link)
                              : nullptr;
    const physics::RagdollBody* body = ragdoll ? ragdoll->Body() : nullptr;
    if (!body) continue;
    core::AppendFormatC(line, " ragdoll=%d:%d posed=", ragdoll->State(), body->isAsleep);
    bool isFirst = true;
    for (int k = 0; k < body->pointCount; ++k) {
      const scene::Bone* bone = body->PointBone(k);
      if (!bone) continue;
      // The thickest capsule that ends at the point: a body lying still holds the point
      // that high above the floor.
      float radius = 0.0f;
      bool isPosed = false;
      for (int c = 0; c < body->constraintCount; ++c) {
        const physics::VerletConstraint& constraint = body->constraints[static_cast<size_t>(c)];
        if (constraint.i == k || constraint.j == k) radius = std::max(radius, constraint.radius);
        if (constraint.i == k && constraint.type == physics::kConstraintStick) isPosed = true;
      }
      if (!isPosed) continue;
      core::AppendFormatC(line, "%s%d:%.2f:%.2f", isFirst ? "" : ",", bone->id, bone->world.m[14], radius);
      isFirst = false;
    }
  }
}

}  // namespace

void AppendObjectState(std::string& line, const scene::GAME_OBJECT& object) {
  const scene::ObjectController* controller = object.GetController();
  const ControllerType type = TypeOf(controller);
  core::AppendFormatC(line, " class=%d superclass=%d controller=%s", object.objectClass, object.superclass,
                      !controller ? "none" : type == ControllerType::None ? "other" : ControllerTypeName(type));
  if (type != ControllerType::None) static_cast<const Controller*>(controller)->DescribeFields(line);
  line += " timers=";
  bool hasTimers = false;
  for (const scene::ANILINK* link = object.GetAniLink(); link; link = link->GetChild()) {
    const ScriptTimer* timer = ScriptTimer::FromLink(link);
    if (!timer) continue;
    core::AppendFormatC(line, "%s%d:%u:%d:%d", hasTimers ? "," : "", timer->Id(), timer->DueTime(), timer->Interval(),
                        timer->RepeatCount());
    hasTimers = true;
  }
  if (!hasTimers) line += "none";
  AppendRagdolls(line, object);
}

}  // namespace game
