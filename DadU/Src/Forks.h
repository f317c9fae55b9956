// Cooperative multitasking of the script language: the running list of launched
// instances, forks (copies of an instance that share its globals and run a block of
// code on a stack of their own), priorities, the library options, and the header
// "Instances" with the four fork functions scripts import.
//
// The engine launches nothing and runs no scheduler: a `fork` in a script called by the
// engine makes a fork that waits on the running list. A scheduler (tests have one)
// walks the list and gives each launched instance slices with scRun_Slice. Statement
// boundaries, which slices count, are compiled in only with option 1100 on.
#pragma once

#include <cstdint>

#include "DadU/Src/Instance.h"

// A running list: the first launched instance; the rest chain through nextRunning.
struct scRunningList {
  scInstance* head;
};

// The list in use. scInit installs one of the library's own.
scRunningList* scGet_Running_List();
// Installs a list and returns the one it replaces. Null installs a new empty list of
// the library's (kept for the process); a list given here stays its caller's.
scRunningList* scSet_Running_List(scRunningList* list);

// Puts an idle instance at the head of the running list, its stack empty, ready to
// start at codeOffset with speed statement boundaries per slice (-1: no slices).
// 0 with "Instance already running!" for a running or launched instance, "Function not
// found in `%s'!" for the offset -1; else 1.
int32_t scLaunch_Instance(scInstance* instance, int32_t speed, int32_t codeOffset);
// Takes the instance off the running list and sets it idle; one not on it is left alone.
void scKill_Instance(scInstance* instance);
// True while the instance is on the running list.
bool scIs_Launched(const scInstance* instance);

// Runs one slice of a launched instance (its speed as the slice). An instance that
// returned (1) or failed (-1) leaves the list and is idle again; a paused one (0) stays
// and resumes from where it stopped at its next slice. An instance freed during its
// slice, or a fork that ended itself, is released before this returns: the caller must
// not touch it unless the result is 0. -1 without running for one not on the list.
int scRun_Slice(scInstance* instance);

// A new fork of the instance's family: its register file and stack copied, its R_DATA
// still the root's data area (the globals are shared). It numbers on from the root's
// last fork (1, 2, ...) and is idle. Null for null, a broken stack register or a full
// script space.
scInstance* scFork_Instance(scInstance* instance);
// The fork with that number in the instance's family, or null.
scInstance* scGet_Forked(scInstance* instance, int32_t number);
// scGet_Forked of the instance the machine runs.
scInstance* scGet_Actual_Forked(int32_t number);
// Kills and releases every fork of the instance; its next fork is number 1 again.
void scKill_Forked_Instances(scInstance* instance);

constexpr int32_t kNoPriority = 0x7fffffff;  // what the getters give for no instance
void scSet_Priority(scInstance* instance, int32_t priority);
int32_t scGet_Priority(const scInstance* instance);
int32_t scGet_Actual_Priority();

// Status of a fork as scripts see it.
constexpr int32_t scstatus_FREE = 0;     // no such fork, or not on the running list
constexpr int32_t scstatus_RUNNING = 1;  // on the running list
constexpr int32_t scstatus_PAUSED = 2;   // on the running list, paused by a host function

// Library options: 1001, 1002 (one int) and 1003 are accepted and do nothing; 1004
// (int index 0-15, scDispatcher) installs a dispatcher; 1005 (void (*)(int)) the
// compile-progress function, null for none; 1100 (int) statement boundaries on or off;
// 1101 (int bytes) the default stack size of images compiled from now on. 1 when set,
// 0 for an unknown id or a bad value (nothing changes).
int32_t scSet_Option(int32_t id, ...);

// The header "Instances" and the fork functions of scripts, for scInit.
void scRegister_InstancesHeader();
void scRegister_ForkFunctions();

// The machine's fork hooks: FORK makes a fork and launches it past the instruction
// with its stack kept; FORK -1 in a fork frees it.
int32_t scFork_Hook(scInstance* instance, int32_t speed, uint32_t startOffset);
void scFreeFork_Hook(scInstance* fork);
