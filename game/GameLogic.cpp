#include "game/GameLogic.h"

#include "core/CLocale.h"
#include "game/ControllerFactory.h"
#include "game/EffectKit.h"
#include "game/HeroController.h"
#include "game/ProximityController.h"
#include "game/ScriptController.h"
#include "game/ScriptTimer.h"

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
}

GameLogic::~GameLogic() {
  InstallEffectControllers(false);
  ProximityController::SetDynamicList(nullptr);
  SetControllerConstructor(ControllerType::Hero, nullptr);
  SetTimerPost(nullptr);
  scene::NodeHooks& hooks = services.hooks;
  hooks.createController = nullptr;
  hooks.setScriptSelf = nullptr;
  hooks.postCreate = nullptr;
  hooks.makeScriptTimer = nullptr;
}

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
}

}  // namespace game
