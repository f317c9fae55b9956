// Controllers by scriptname in the real program on the sample game: the level's scripted
// objects log what the factory says of them (a compile error with its line, scripts not
// found, classes not built yet), and "dumpstate" typed at the console through xdotool
// lists each object's class, controller and timers; the running script's timer ticks,
// the laser trap runs its own and the spawn point polls for a hero the level lacks.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "ConsoleDriver.h"
#include "SampleGameFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class ScriptedObjectsTest : public SampleGameFolder {
 protected:
  ScriptedObjectsTest() : SampleGameFolder("korvel-scripted-objects") {}
};

TEST_F(ScriptedObjectsTest, TheLevelLogsWhatTheFactoryBuiltAndDumpStateListsTheControllers) {
  StartGame();
  ConsoleDriver driver(xvfb->Display(), game, korvel, folder.path);
  ASSERT_TRUE(driver.WaitForLogLine("LoadLevel(Start.XML): ")) << Log();
  const std::string log = Log();
  // The compile error, its source line, then the script counts as not found.
  const size_t notFound = log.find("Скрипт не найден: scripts\\broken.scv\n");
  ASSERT_NE(notFound, std::string::npos) << log;
  const size_t error = log.rfind(" Error :", notFound);
  ASSERT_NE(error, std::string::npos) << log;
  EXPECT_NE(log.find("\n> void ON_CREATE() { events = events + 1; }\n", error), std::string::npos) << log;
  for (const char* line : {
                           "Скрипт не найден: scripts\\missing.scv\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  EXPECT_EQ(log.find("Скрипт не найден: scripts\\counter.scv"), std::string::npos) << log;
  EXPECT_EQ(log.find("DoorController: controller not built yet"), std::string::npos) << "the key door runs\n" << log;
  EXPECT_EQ(log.find("LaserEmitterController: controller not built yet"), std::string::npos)
      << "the trap runs (its level's pool has no laser to fire)\n" << log;
  EXPECT_EQ(log.find("SteamController: controller not built yet"), std::string::npos) << "the vent runs\n" << log;
  EXPECT_EQ(log.find("has no variable self"), std::string::npos) << log;

  ASSERT_TRUE(driver.WaitForGameWindow()) << Log();
  const std::string state = driver.DumpState();
  ASSERT_FALSE(state.empty()) << Log();
  struct Row {
    const char* name;
    const char* objectClass;  // as the factory leaves it
    const char* fields;
  };
  const Row rows[] = {
      {"scripted_counter", " class=", ":250:-1"},
      {"scripted_counter2", " class=", ":250:-1"},
      {"scripted_broken", " class=", " controller=none timers=none"},
      {"scripted_missing", " class=", " controller=none timers=none"},
      {"keyed_door", " class=8 ", ":20:-1"},
      {"spawn_point", " class=5 ", ":-1"},
      {"laser_trap", " class=", ":1500:-1"},
      {"steam_vent", " class=", ":300:-1"},
  };
  // The key door stands shut, wants the key and ticks every 20 ms.
  const std::string door = StateLineOf(state, "keyed_door");
  EXPECT_NE(door.find(" controller=DoorController angle=0 opening=0 needskey=1 timers="), std::string::npos) << door;
  // The spawn point runs its poll, with no hero in this level to spawn for.
  const std::string point = StateLineOf(state, "spawn_point");
  EXPECT_NE(point.find(" controller=RespawnController template=zombie remaining=3 active=1 pending=0 spawned=0 "
                       "areas=0 hero=none timers="),
            std::string::npos)
      << point;
  // Created at the first frame: without areas it says so, and it spawns nothing.
  EXPECT_NE(Log().find("spawn_point has no activators\n"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("spawn_point spawn "), std::string::npos) << Log();
  const std::string trap = StateLineOf(state, "laser_trap");
  EXPECT_NE(trap.find(" controller=LaserEmitterController period=1500 timers="), std::string::npos) << trap;
  // "_steam_10_2": a cone 10 degrees wide hurting by 2, blowing all the time.
  const std::string vent = StateLineOf(state, "steam_vent");
  EXPECT_NE(vent.find(" controller=SteamController phase=-1000000 period=-1 damage=2 spread=10 box=0 timers="),
            std::string::npos)
      << vent;
  // The counters each run their own endless 250 ms timer, made through "self".
  for (const char* name : {"scripted_counter", "scripted_counter2"}) {
    const std::string line = StateLineOf(state, name);
    EXPECT_NE(line.find(" controller=ScriptController script=counter timers="), std::string::npos)
        << name << ": " << line;
    EXPECT_EQ(line.find(','), std::string::npos) << "one timer each: " << line;
  }
  for (const Row& row : rows) {
    const std::string line = StateLineOf(state, row.name);
    EXPECT_NE(line.find(row.objectClass), std::string::npos) << row.name << ": " << line << "\n" << state;
    EXPECT_TRUE(line.ends_with(row.fields)) << row.name << ": " << line << "\n" << state;
  }

  // Both counters reach their third tick and say so through the script's WriteLog.
  for (int i = 0; i < 200 && Count(Log(), "counter: third tick\n") < 2; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Count(Log(), "counter: third tick\n"), 2u) << Log();

  ::kill(korvel, SIGTERM);
  const std::optional<int> status = WaitForExit(korvel, 60s);
  korvel = -1;
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Log();
}

}  // namespace
