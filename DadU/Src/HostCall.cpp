// The engine's calls into the script host and the one record each returns.
#include "DadU/Src/HostCall.h"

#include "DadU/Src/Error.h"
#include "DadU/Src/Vcpu.h"

namespace {

// Runs work with the error state cleared and the budget set, then reads both back.
template <typename Work>
scCallResult RunMeasured(int64_t stepBudget, const Work& work) {
  const int64_t savedBudget = scVcpu_StepBudget;
  if (savedBudget <= 0) scVcpu_StepBudget = stepBudget;
  const int64_t stepsBefore = scVcpu_StepsUsed;
  scError_Clear();
  work();
  scCallResult result;
  result.errorNumber = scError_Number;
  result.isOk = scError_Number == 0;
  if (!result.isOk) {
    result.errorText = scError_Message;
    result.errorLine = scError_Line;
  }
  result.stepsUsed = scVcpu_StepsUsed - stepsBefore;
  scVcpu_StepBudget = savedBudget;
  return result;
}

}  // namespace

scCallResult scRun_Compile(const char* text, scScript** image) {
  scScript* made = nullptr;
  scCallResult result = RunMeasured(0, [&] { made = scCompile_Text(text); });
  if (!result.isOk || !made) {
    scFree_Script(made);
    made = nullptr;
    result.isOk = false;
  }
  *image = made;
  return result;
}

scCallResult scRun_CreateInstance(scScript* image, const char* name, int64_t stepBudget, scInstance** instance) {
  scInstance* made = nullptr;
  scCallResult result = RunMeasured(stepBudget, [&] { made = scCreate_Instance(image, name); });
  // An instance made is kept even when its init code left an error, as before: the
  // error is the caller's to log.
  if (!made) result.isOk = false;
  *instance = made;
  return result;
}

scCallResult scRun_Call(scInstance* instance, int32_t function, const scArgBlock& arguments, int64_t stepBudget) {
  return RunMeasured(stepBudget, [&] { (void)scCall_Instance(instance, function, arguments); });
}

scCallResult scRun_FreeInstance(scInstance* instance, int64_t stepBudget) {
  return RunMeasured(stepBudget, [&] { scFree_Instance(instance); });
}
