// Script controller: binding a script file, "self", and the event calls.
#include "game/ScriptController.h"

#include <bit>
#include <cstring>
#include <set>
#include <string>

#include "DadU/Src/ScriptSpace.h"
#include "DadU/Src/Vcpu.h"
#include "core/Log.h"
#include "game/ScriptCache.h"
#include "scene/Message.h"
#include "scene/SerialStream.h"

namespace game {

namespace {

// Event functions by message id; ids 0, 6 and 7 have none, 17 and 18 are routed by
// Clone alone.
constexpr const char* kEventFunctions[ScriptController::kHandlerCount] = {
    nullptr,         "ON_COLLISION", "ON_MOUSEOVER",   "ON_CREATE",    "ON_DESTROY",
    "ON_TIME",       nullptr,        nullptr,          "ON_LBUTTONDOWN", "ON_LBUTTONUP",
    "ON_SETFOCUS",   "ON_KILLFOCUS", "ON_NOTIFY",      "ON_SOUND",     "ON_DAMAGE",
    "ON_ANIMATION",  "ON_AISOUND",   nullptr,          nullptr,
};

// Reinterprets the bits instead of converting the number: the word 0x3F800000 gives 1.0, where a
// conversion would give 1065353216.0.
float WordAsFloat(int32_t word) { return std::bit_cast<float>(word); }

// The block of the event function of m's id, as scripts declare it: see the event
// table in docs/design.md.
scArgBlock EventArguments(const scene::message& m) {
  // Values must be added in the order the script function declares its parameters.
  scArgBlock block;
  switch (m.message_id) {
    case scene::EM_MOUSEOVER:
      block.Vec3(WordAsFloat(m.lparam), WordAsFloat(m.rparam), WordAsFloat(m.i[0]));
      break;
    case scene::EM_TIME:
      block.Int(m.rparam);
      break;
    case scene::EM_NOTIFY:
      block.Int(m.lparam);
      break;
    case scene::EM_SOUND:
    case scene::EM_AISOUND:
      block.Vec3(WordAsFloat(m.lparam), WordAsFloat(m.rparam), WordAsFloat(m.i[0]));
      // The message carries float bits; they are widened because the script parameter is a double.
      block.Double(WordAsFloat(m.i[1]));
      block.Int(m.i[2]);
      break;
    case scene::EM_DAMAGE:
      block.Double(WordAsFloat(m.lparam));
      // The double comes first for damage, so the vector starts one word later than in the sound
      // events: rparam, i[0], i[1].
      block.Vec3(WordAsFloat(m.rparam), WordAsFloat(m.i[0]), WordAsFloat(m.i[1]));
      block.Int(m.i[2]);
      break;
    case scene::EN_ANIMATION:
      block.Int(m.lparam).Int(m.rparam);
      break;
    // Other ids, the mouse buttons among them, call their function with an empty block.
    default:
      break;
  }
  return block;
}

// Logs text once per key for the run of the program.
void LogOnce(const std::string& key, const std::string& text) {
  static std::set<std::string> logged;
  // insert reports true only for a key not seen before, so a repeat writes nothing even if its
  // text differs.
  if (logged.insert(key).second) WriteLog(text.c_str());
}

}  // namespace

const char* EventFunctionName(int messageId) {
  return messageId >= 0 && messageId < ScriptController::kHandlerCount ? kEventFunctions[messageId] : nullptr;
}

ScriptController::ScriptController() : Controller(kType), cacheIndex(-1), instance(nullptr) {
  kind = kKindScript;
  // -1 marks an event without a function; OnEvent drops such events.
  for (int32_t& handler : handlers) handler = -1;
}

ScriptController::~ScriptController() {
  // The destructor body runs before the members go, so the image is still held while the instance
  // is freed.
  if (instance) (void)scRun_FreeInstance(instance, kEventCallStepBudget);  // the exit code runs too
  if (ScriptCache* cache = ScriptCaches()) cache->Release(cacheIndex);
}

const char* ScriptController::ScriptTitle() const {
  const ScriptCache* cache = ScriptCaches();
  const CompiledScript* record = cache ? cache->Slot(cacheIndex) : nullptr;
  return record ? record->name.c_str() : "";
}

bool ScriptController::SetScript(const char* scriptName) {
  if (!scriptName || !*scriptName) return false;
  ScriptCache* cache = ScriptCaches();
  if (!cache) return false;
  cacheIndex = cache->GetOrLoad(scriptName, ScriptCache::kScriptKeepLevel);
  if (cacheIndex < 0) return false;
  image = cache->Slot(cacheIndex)->image;
  const scCallResult made = MakeInstance();
  // Tests the instance, not made.isOk: a result that is not ok but left an instance still binds.
  // On failure cacheIndex keeps its slot, and the destructor gives the reference back.
  if (!instance) {
    WriteLogParams("%s", made.errorText.c_str());
    return false;
  }
  LookUpHandlers();
  return true;
}

scCallResult ScriptController::MakeInstance() {
  if (!image) {
    scCallResult none;
    none.isOk = false;
    return none;
  }
  return scRun_CreateInstance(image.get(), "", kEventCallStepBudget, &instance);  // the init code runs
}

void ScriptController::LookUpHandlers() {
  for (int id = 0; id < kHandlerCount; ++id) {
    // Looked up once per instance, so an event needs no search by name.
    handlers[id] = kEventFunctions[id] ? scGet_Symbol(instance, kEventFunctions[id]) : -1;
  }
}

bool ScriptController::SetSelf(uint32_t objectHandle) {
  scSymbolInfo self{};
  // The variable must be exactly 4 bytes, because that is what the memcpy below writes.
  if (!instance || !scGet_SymbolInfo(instance, "self", &self) || self.kind != scSymbolKind::Variable ||
      self.size != 4) {
    const std::string title = ScriptTitle();
    LogOnce("self " + title, "Script " + title + " has no variable self: it runs without its object.");
    return false;
  }
  // The symbol's value is an offset from the instance's data register: base 1000 and offset 24
  // give address 1024.
  const uint32_t address = scInstance_Registers(instance)[R_DATA] + static_cast<uint32_t>(self.value);
  if (!scSpace_IsValid(address, 4)) return false;
  std::memcpy(scSpace_Host(address), &objectHandle, 4);
  return true;
}

void ScriptController::CallScript(int32_t handle, const char* functionName, const scArgBlock& arguments) {
  const scCallResult result = scRun_Call(instance, handle, arguments, kEventCallStepBudget);
  if (result.isOk) return;
  const std::string title = ScriptTitle();
  // The key leaves out the error text, so a handler failing at every event logs one line, and a
  // later, different error in the same function is not logged.
  LogOnce("call " + title + " " + functionName,
          "Script " + title + ", " + functionName + ": " + result.errorText);
}

void ScriptController::OnEvent(scene::message* m) {
  if (!instance || !m) return;
  const int id = m->message_id;
  // The range test comes first because id indexes the array.
  if (id < 1 || id >= kHandlerCount || handlers[id] == -1) return;
  // An id without a table name gets here only if Clone gave it a handler, so the name logged is
  // that of the left-button function actually called.
  const char* name = kEventFunctions[id] ? kEventFunctions[id] : (id == scene::EM_RBUTTONDOWN ? "ON_LBUTTONDOWN"
                                                                                            : "ON_LBUTTONUP");
  CallScript(handlers[id], name, EventArguments(*m));
}

// Makes a new instance of the same image and runs its init code again. Variable values are not
// copied, and self is not set here, so the copy needs its own SetSelf call.
scene::ObjectController* ScriptController::Clone() const {
  ScriptCache* cache = ScriptCaches();
  CompiledScript* record = cache ? cache->Slot(cacheIndex) : nullptr;
  auto* copy = new ScriptController;
  copy->image = image;
  const scCallResult made = copy->MakeInstance();
  if (!copy->instance) {
    WriteLogParams("%s", made.errorText.c_str());
    // cacheIndex is still -1 here, so the copy's destructor does not release a reference it never
    // took.
    delete copy;
    return nullptr;
  }
  // The slot may have been reused for another file; only a record still holding this image is
  // counted, which matches the Release in the destructor.
  if (record && record->image == image) {
    copy->cacheIndex = cacheIndex;
    ++record->referenceCount;
  }
  copy->LookUpHandlers();
  // A copy answers right-button presses through its left-button functions.
  copy->handlers[scene::EM_RBUTTONDOWN] = copy->handlers[scene::EM_LBUTTONDOWN];
  // Must follow LookUpHandlers, which sets both right-button entries to -1.
  copy->handlers[scene::EM_RBUTTONUP] = copy->handlers[scene::EM_LBUTTONUP];
  return copy;
}

void ScriptController::Serialize(scene::SerialStream* stream) {
  if (!instance || !stream) return;
  const int32_t function = scGet_Symbol(instance, "Serialize");
  // Serialize is optional: a script without it is passed over silently.
  if (function == -1) return;
  HandleTable& handles = scGet_HandleTable();
  const uint32_t streamHandle = handles.Add(stream, kHandleKindSerialStream);
  scArgBlock arguments;
  arguments.Handle(streamHandle);
  CallScript(function, "Serialize", arguments);
  // The handle lives only for this call; a script that keeps it must not expect it to work later.
  handles.Remove(streamHandle);
}

void ScriptController::DescribeFields(std::string& line) const {
  // Appends to the caller's line; without a cache record nothing follows the equals sign.
  line += " script=";
  line += ScriptTitle();
}

}  // namespace game
