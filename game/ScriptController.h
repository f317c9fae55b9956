// The controller of an object run by a script file: one instance of the file's
// compiled image per object (its own variables), "self" holding the object's handle,
// and the scene's messages turned into calls of the script's event functions with the
// argument blocks scripts declare them with.
//
// Every call into the script runs under a step budget (kEventCallStepBudget) far above
// any real handler: a handler that never returns stops with a runtime error instead of
// hanging the game. A runtime error of an event call is logged once per script and
// function. The script API the scripts compile against is registered elsewhere.
#pragma once

#include <cstdint>
#include <memory>

#include "DadU/Src/HostCall.h"
#include "game/Controller.h"

namespace scene {
class SerialStream;
}

namespace game {

// Handle kind of a save stream handed to a script's "Serialize" for the call.
constexpr uint8_t kHandleKindSerialStream = 3;

// Steps of the virtual CPU one call into a script may take. A real handler takes a few
// thousand; 100 million take a few tenths of a second.
constexpr int64_t kEventCallStepBudget = 100'000'000;

// The event function of a message id (1 .. 16 without 6 and 7), or null.
const char* EventFunctionName(int messageId);

class ScriptController : public Controller {
 public:
  static constexpr ControllerType kType = ControllerType::Script;
  static constexpr int kHandlerCount = 19;  // message ids 0 .. 18

  ScriptController();
  ~ScriptController() override;  // frees the instance, releases the cache record

  // Binds the script file name: compiled through the installed cache, an instance
  // made, the event functions looked up. False when any of it fails (the compile
  // error is logged by the cache; the caller logs the missing script).
  bool SetScript(const char* scriptName);
  // Points the script's "self" at the object's handle; false (logged once per script)
  // when the script exports no 4-byte "self": it then runs without one.
  bool SetSelf(uint32_t objectHandle);

  void OnEvent(scene::message* m) override;
  // A new controller on the same compiled script with a fresh instance; right-button
  // messages reach its left-button functions. Null when no instance can be made.
  ObjectController* Clone() const override;
  // Calls the script's "Serialize" with the stream (a handle for the call), if it has one.
  void Serialize(scene::SerialStream* stream) override;
  void DescribeFields(std::string& line) const override;

  scInstance* GetInstance() const { return instance; }
  const char* ScriptTitle() const;  // the cache record's name, "" without one

  int cacheIndex;
  scInstance* instance;  // owned
  int32_t handlers[kHandlerCount];  // script function handles by message id; -1 none

 private:
  scCallResult MakeInstance();
  void LookUpHandlers();
  // Calls a function of the instance under the budget; logs a runtime error once.
  void CallScript(int32_t handle, const char* functionName, const scArgBlock& arguments);

  std::shared_ptr<scScript> image;  // kept while the instance lives
};

}  // namespace game
