// The calls the engine makes into the script host, each returning what it came to in
// one record: status, error number and text, and the steps the machine ran. Each
// clears the error state before it starts and runs under the step budget given, so
// callers read no global and save nothing around the call. The error state and the
// budget stay globals of the language (Error.h, Vcpu.h); only these calls touch them
// on the engine's behalf.
//
// Budget: a call made while another call runs (a host function calling back into a
// script) keeps the outer call's budget, so one handler cannot extend its own run.
#pragma once

#include <cstdint>
#include <string>

#include "DadU/Src/Host.h"

struct scCallResult {
  bool isOk = true;       // no error was left (and, for a create, the instance was made)
  int errorNumber = 0;    // 0, or a class of Error.h
  std::string errorText;  // the error message; empty when ok
  std::string errorLine;  // the source line of a compile error; empty otherwise
  int64_t stepsUsed = 0;  // machine steps of every run the call made
};

// scCompile_Text; image is null unless the result is ok.
scCallResult scRun_Compile(const char* text, scScript** image);
// scCreate_Instance, running the instance's init code; instance is null on failure.
scCallResult scRun_CreateInstance(scScript* image, const char* name, int64_t stepBudget, scInstance** instance);
// scCall_Instance of the function handle (scGet_Symbol) with the arguments.
scCallResult scRun_Call(scInstance* instance, int32_t function, const scArgBlock& arguments, int64_t stepBudget);
// scFree_Instance, running the instance's exit code.
scCallResult scRun_FreeInstance(scInstance* instance, int64_t stepBudget);
