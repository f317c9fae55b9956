// Scriptnames to controllers: the token table with its suffix grammars, and what the
// factory builds and writes for each road.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "core/CLocale.h"
#include "game/ControllerFactory.h"
#include "game/Explosion.h"
#include "game/Laser.h"
#include "game/Respawn.h"
#include "platform/Xml.h"

namespace {

using game::ChooseController;
using game::ControllerChoice;
using game::ControllerType;

// The class and the fields that mean something for the choice's type.
std::string Summary(const ControllerChoice& choice) {
  // An objectClass of -1 means the choice leaves the object's class alone: the factory test below
  // keeps its object at class 3 for the empty name, whose row here reads class=-1.
  std::string text = game::ControllerTypeName(choice.type);
  core::AppendFormatC(text, " class=%d", choice.objectClass);
  // A new type that carries a flag, number or other field needs its case here, otherwise the table
  // below compares only its name and class and a wrong field passes unseen.
  switch (choice.type) {
    case ControllerType::Bomj:
    case ControllerType::GrandMom:
    case ControllerType::Fire:
    case ControllerType::Explosion:
    case ControllerType::Door:
    case ControllerType::AutoDoor:
      core::AppendFormatC(text, " flag=%d", choice.flag ? 1 : 0);
      break;
    case ControllerType::LaserEmitter:
    case ControllerType::PickableWeapon:
    case ControllerType::Lifetime:
      core::AppendFormatC(text, " number=%d", choice.number);
      break;
    case ControllerType::Steam:
      // %g prints floats without trailing zeros, so the defaults come out as 25,5 and a field of
      // 1.5 stays 1.5; the expected strings rely on this form.
      core::AppendFormatC(text, " steam=%g,%g,%d,%d", choice.steamFloats[0], choice.steamFloats[1],
                          choice.steamInts[0], choice.steamInts[1]);
      break;
    case ControllerType::Respawn:
      core::AppendFormatC(text, " template=%s count=%d areas=%d", choice.templateName.c_str(), choice.spawnCount,
                          choice.areaCount);
      // Only the first areaCount entries are printed, so the contents of unused slots never decide
      // a comparison.
      for (int i = 0; i < choice.areaCount; ++i) {
        const game::ActivatorArea& area = choice.areas[i];
        core::AppendFormatC(text, " (%g,%g,%g,%g)", area.x, area.y, area.z, area.radius);
      }
      break;
    default:
      break;
  }
  return text;
}

// Runs without the game fixture, since ChooseController needs just the name: it returns a
// description and builds no object. Each row holds the name, the whole expected Summary text and a
// reason shown when the row fails.
TEST(ControllerFactoryTest, ScriptnamesChooseTheirControllerAndFields) {
  struct Row {
    const char* name;
    const char* expected;
    const char* reason;
  };
  // The respawn areas show the least obvious grammar: x, y and z are each read up to a _, and what
  // is left over is the radius. So "#10_20_30" uses its two _ for x=10 and y=20, leaves z at 0 and
  // gives radius 30, while "#77" has no _ and is all radius. For steam, the last number of
  // "_steam_1_2_3_4_5" is read from "4_5" and stops at the _, giving 4.
  const Row rows[] = {
      {"", "DefaultController class=-1", "empty: the default controller"},
      {"door.scv", "ScriptController class=-1", "no underscore: a script file"},
      {"_", "none class=-1", "an underscore that matches no row"},
      {"_unknown", "none class=-1", "no row, no controller"},
      {"_watch_camera1", "WatchCameraController class=-1", ""},
      {"_cam_12", "CameraZoneController class=-1", ""},
      {"_tps_player", "TPSPlayerController class=-1", ""},
      {"_player_main", "HeroController class=-1", "prefix rows take any tail"},
      {"_police2x", "PoliceAI2 class=-1", "the last matching row decides"},
      {"_policeman", "PoliceAI class=-1", ""},
      {"_robotes", "RobotesAI class=-1", "_robot matches too; the later row decides"},
      {"_robot_1", "RobotAI class=-1", ""},
      {"_robogun", "RoboGunAI class=-1", ""},
      {"_chicken", "ChickenAI class=-1", "exact"},
      {"_chickenx", "none class=-1", "one more character: no controller"},
      {"_door", "DoorController class=8 flag=0", ""},
      {"_door_key", "DoorController class=8 flag=1", "needs the key"},
      {"_door_keyx", "none class=-1", "exact rows take no tail"},
      {"_door_auto", "AutoDoorController class=9 flag=0", ""},
      {"_door_auto_key", "AutoDoorController class=9 flag=1", "starts locked"},
      {"_door_autox", "none class=-1", ""},
      {"_bomj_sleep", "BomjAI class=-1 flag=1", "token, _ and the word"},
      {"_bomj_sleepy", "BomjAI class=-1 flag=0", "a character after the word"},
      {"_bomjsleep", "BomjAI class=-1 flag=0", "the word without the _"},
      {"_bomj", "BomjAI class=-1 flag=0", ""},
      {"_grandmom_sit", "GrandMomAI class=-1 flag=1", ""},
      {"_grandmom_sitx", "GrandMomAI class=-1 flag=0", ""},
      {"_laser_emitter", "LaserEmitterController class=-1 number=2000", "the default period"},
      {"_laser_emitter_500", "LaserEmitterController class=-1 number=500", ""},
      {"_laser_emitter_1500_x", "LaserEmitterController class=-1 number=1500", "the field ends at the next _"},
      {"_laser_emitter_abc", "LaserEmitterController class=-1 number=0", "a field that is no number reads 0"},
      {"_laser_emitter500", "LaserEmitterController class=-1 number=2000", "no _: the default"},
      {"_laser_emitter_99999999999", "LaserEmitterController class=-1 number=2147483647", "saturated"},
      {"_laser_emitter_-99999999999", "LaserEmitterController class=-1 number=-2147483648", "saturated"},
      {"_laser_beam", "LaserController class=-1", ""},
      {"_picableweapon", "PickableWeaponController class=-1 number=-1", "default amount"},
      {"_picableweapon_30", "PickableWeaponController class=-1 number=30", ""},
      {"_picableweapon_ 7", "PickableWeaponController class=-1 number=7", "leading blanks skipped"},
      {"_steam", "SteamController class=-1 steam=25,5,0,-1", "defaults"},
      {"_steam_10_2", "SteamController class=-1 steam=10,2,0,-1", "two fields"},
      {"_steam_", "SteamController class=-1 steam=0,5,0,-1", "a lone _ sets the first to 0"},
      {"_steam_1.5_2.5_3_4", "SteamController class=-1 steam=1.5,2.5,3,4", "all four"},
      {"_steam_1_2_3_4_5", "SteamController class=-1 steam=1,2,3,4", "a fifth field reads into the fourth's number"},
      {"_steam_x_y", "SteamController class=-1 steam=0,0,0,-1", "fields that are no numbers"},
      {"_steam1", "SteamController class=-1 steam=25,5,0,-1", "no _: defaults"},
      {"_fire_persistent", "FireController class=-1 flag=1", ""},
      {"_fire-persistent", "FireController class=-1 flag=1", "any one separator"},
      {"_firepersistent", "FireController class=-1 flag=0", "no separator: the first letter is skipped"},
      {"_fire_persistentx", "FireController class=-1 flag=0", ""},
      {"_explosion_katana", "ExplosionController class=-1 flag=1", ""},
      {"_explosion", "ExplosionController class=-1 flag=0", ""},
      {"_molotov_coctail", "MolotovController class=-1", ""},
      {"_grenade", "GrenadeController class=-1", ""},
      {"_lifetime_3000", "LifetimeController class=-1 number=3000", ""},
      {"_lifetime_", "LifetimeController class=-1 number=0", "empty"},
      {"_lifetime_soon", "LifetimeController class=-1 number=0", "no number"},
      {"_respawn_zombie", "RespawnController class=5 template=zombie count=1 areas=0", "a template alone"},
      {"_respawn_zombie_3", "RespawnController class=5 template=zombie count=3 areas=0", ""},
      {"_respawn_zombie_3#100_200_0_500#-50_0_0_300",
       "RespawnController class=5 template=zombie count=3 areas=2 (100,200,0,500) (-50,0,0,300)", "two areas"},
      {"_respawn_rat_2#10_20_30", "RespawnController class=5 template=rat count=2 areas=1 (10,20,0,30)",
       "no _ left: z not read is 0, the rest is r"},
      {"_respawn_rat_2#77", "RespawnController class=5 template=rat count=2 areas=1 (0,0,0,77)", "r alone"},
      {"_respawn_rat_x#1_2_3_4", "RespawnController class=5 template=rat count=0 areas=1 (1,2,3,4)",
       "a count that is no number"},
      {"_respawn_a_1#1_1_1_1#2_2_2_2#3_3_3_3#4_4_4_4#5_5_5_5",
       "RespawnController class=5 template=a count=1 areas=5 (1,1,1,1) (2,2,2,2) (3,3,3,3) (4,4,4,4) (5,5,5,5)",
       "five areas fit"},
      {"_respawn_a_1#1_1_1_1#2_2_2_2#3_3_3_3#4_4_4_4#5_5_5_5#6_6_6_6",
       "RespawnController class=5 template=a count=1 areas=5 (1,1,1,1) (2,2,2,2) (3,3,3,3) (4,4,4,4) (5,5,5,5)",
       "the sixth is ignored"},
      {"_respawn_", "RespawnController class=5 template= count=1 areas=0", "nothing behind the token"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. Summary returns a
  // std::string, so the comparison with the row's char pointer is by content and not by address.
  for (const Row& row : rows) EXPECT_EQ(Summary(ChooseController(row.name)), row.expected) << row.name << ": " << row.reason;
}

// The fixture supplies WriteGameFile and LogText. The log text keeps growing within a test, so the
// tests below either compare it whole or save it first and expect exactly the saved text plus the
// new lines.
class ControllerFactoryLogTest : public test::GameTest {};

// A class that asks for rockets, as the hero will.
struct RocketStandIn : game::Controller {
  static constexpr ControllerType kType = ControllerType::Rocket;
};

TEST_F(ControllerFactoryLogTest, OverLongNamesAndTemplatesAreCutAndASixthAreaIgnoredEachLogged) {
  // A script file of a 63- and of a 64-character name: found by the whole name, kept cut.
  const std::string name63 = std::string(59, 's') + ".scv";
  // The extra letter goes in front so that the cut falls on the extension: the first 63 characters
  // end in ".sc", and no file of that name is written. A lookup by the cut name would therefore
  // find nothing.
  const std::string name64 = "x" + name63;
  for (const std::string& name : {name63, name64}) WriteGameFile(name.c_str(), "#include korvel\n#include journal\nint a;\n");
  scene::GAME_OBJECT* fits = scene::CreateGameObject(1, name63.c_str(), {}, {1, 1, 1});
  // ASSERT stops the test here on null, because the next line reads through the pointer.
  ASSERT_NE(fits->GetController(), nullptr);
  EXPECT_EQ(fits->GetController()->name, name63);
  EXPECT_EQ(LogText(), "") << "63 characters fit";
  scene::GAME_OBJECT* cut = scene::CreateGameObject(1, name64.c_str(), {}, {1, 1, 1});
  ASSERT_NE(cut->GetController(), nullptr) << "the file of the whole name";
  EXPECT_EQ(cut->GetController()->name, name64.substr(0, 63));
  // The log was still empty after the first object, so this one line is the whole text and also
  // proves that the 63-character name added nothing.
  EXPECT_EQ(LogText(), "Scriptname " + name64 + " longer than 63 characters, cut.\n");
  delete fits;
  delete cut;

  // Saved as the base for the next comparisons; the line about the 64-character script name is
  // already in it.
  std::string before = LogText();
  const std::string template63(63, 't');
  // The limit applies twice, to the scriptname and to the template inside it. Here the name has 9
  // + 63 + 2 = 74 characters and is reported, yet the template is read from the uncut name and
  // comes out with all its 63 characters.
  EXPECT_EQ(ChooseController(("_respawn_" + template63 + "_2").c_str()).templateName, template63);
  before += "Scriptname _respawn_" + template63 + "_2 longer than 63 characters, cut.\n";
  EXPECT_EQ(LogText(), before) << "a template of 63 characters fits";
  // With one more t the template itself is too long and loses its last character. Two lines
  // follow, the scriptname's first and the template's second, and the order matters because the
  // log is compared whole.
  EXPECT_EQ(ChooseController(("_respawn_" + template63 + "t_2").c_str()).templateName, template63);
  EXPECT_EQ(LogText(), before + "Scriptname _respawn_" + template63 + "t_2 longer than 63 characters, cut.\n"
                                "_respawn_" + template63 + "t_2: template name longer than 63 characters, cut.\n");

  // Six areas of a radius alone keep the name short, so no line about its length mixes in and the
  // single new line must be the one about the areas. The choice itself is checked in the table
  // test.
  before = LogText();
  (void)ChooseController("_respawn_a_1#1#2#3#4#5#6");
  EXPECT_EQ(LogText(), before + "_respawn_a_1#1#2#3#4#5#6: more than 5 activator areas, the others ignored.\n");
}

TEST_F(ControllerFactoryLogTest, TheFactoryWritesTheClassAndLogsAnUnbuiltClassOnce) {
  struct Row {
    const char* name;
    int objectClass;
    ControllerType built;  // None: nothing built
  };
  // Three outcomes are covered: names that build and set a class, "_zombie", which has a row but
  // no constructor, and "_none", which matches no row. The empty name builds the default
  // controller and leaves the class as it was.
  const Row rows[] = {{"_door_key", 8, ControllerType::Door},
                      {"_door_auto", 9, ControllerType::AutoDoor},
                      {"_respawn_zombie_1", 5, ControllerType::Respawn},
                      {"_zombie", 3, ControllerType::None},
                      {"_none", 3, ControllerType::None},
                      {"", 3, ControllerType::Default}};
  for (const Row& row : rows) {
    scene::GAME_OBJECT object;
    // No row is expected to change the class to 3, so 8, 9 and 5 prove a write, and a 3 afterwards
    // shows the value left in place.
    object.objectClass = 3;
    scene::ObjectController* controller = game::CreateController(object, row.name, nullptr);
    // TypeOf accepts the null pointer of a name that built nothing and answers None, so both kinds
    // of row share this check.
    EXPECT_EQ(game::TypeOf(controller), row.built) << row.name;
    EXPECT_EQ(object.objectClass, row.objectClass) << row.name;
    // The free function hands the controller to its caller and does not store it in the object, so
    // the test deletes it; for the unbuilt names this deletes null, which does nothing.
    delete controller;
  }
  // "_zombie" was already asked for in the loop. A second object asking again must add no second
  // line, so the whole log is still the single one.
  scene::GAME_OBJECT other;
  EXPECT_EQ(game::CreateController(other, "_zombie", nullptr), nullptr);
  EXPECT_EQ(LogText(),
            "ZombieAI: controller not built yet\n")
      << "once per class; a name of no row says nothing";
}

// A class's folder fills its row: the factory builds through it, gives the controller
// its object and the whole scriptname, and writes the row's class first; a cleared row
// builds nothing again.
TEST_F(ControllerFactoryLogTest, ARowWithAConstructorBuildsItsClass) {
  // Static because the lambda below captures nothing and so could not reach an ordinary local
  // variable.
  static const platform::XmlNode* seenElement = nullptr;
  // The constructor is stored outside the test's object and outlasts this call, which is why the
  // row is cleared again at the end.
  game::SetControllerConstructor(ControllerType::Rocket,
                                 [](scene::GAME_OBJECT&, const ControllerChoice& choice,
                                    const platform::XmlNode* element) -> scene::ObjectController* {
                                   seenElement = element;
                                   // The lambda sets neither owner nor name. When the checks below
                                   // find both, they were filled in by the factory after the
                                   // constructor returned.
                                   return new game::Controller(choice.type);
                                 });
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse("<object/>"));
  scene::GAME_OBJECT object;
  // "_rocket" is a prefix row, so the tail "_fast" still selects it, and the controller must keep
  // the tail in its name.
  scene::ObjectController* controller = game::CreateController(object, "_rocket_fast", document.Root());
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(game::TypeOf(controller), ControllerType::Rocket);
  EXPECT_EQ(controller->owner, &object);
  EXPECT_STREQ(controller->name, "_rocket_fast");
  EXPECT_EQ(seenElement, document.Root()) << "the element reaches the class";
  delete controller;
  // With the row cleared, the same type falls back to the unbuilt case: a null result and a log
  // line, as for "_zombie" above.
  game::SetControllerConstructor(ControllerType::Rocket, nullptr);
  EXPECT_EQ(game::CreateController(object, "_rocket", nullptr), nullptr);
  EXPECT_NE(LogText().find("RocketController: controller not built yet"), std::string::npos);
}

// The effect and projectile rows are built: the trap of the sample level's gallery
// ("_laser_emitter_1500") runs, and the suffixes reach the controllers; so are the
// lifetime and spawn point rows, the spawn point's object of class 5.
TEST_F(ControllerFactoryLogTest, TheEffectRowsBuildTheirClassesWithTheirSuffixes) {
  struct Row {
    const char* name;
    ControllerType type;
  };
  const Row rows[] = {{"_laser_emitter_1500", ControllerType::LaserEmitter}, {"_laser", ControllerType::Laser},
                      {"_spit", ControllerType::Spit},           {"_rocket", ControllerType::Rocket},
                      {"_grenade", ControllerType::Grenade},     {"_molotov_coctail", ControllerType::Molotov},
                      {"_fire_persistent", ControllerType::Fire}, {"_explosion_katana", ControllerType::Explosion},
                      {"_lifetime_3000", ControllerType::Lifetime}, {"_respawn_zombie_3#1_2_3_4", ControllerType::Respawn}};
  for (const Row& row : rows) {
    scene::GAME_OBJECT object;
    // Unlike the free function, the member stores the controller in the object. The checks read it
    // back through GetController, and the loop deletes nothing itself.
    object.CreateController(row.name, nullptr);
    if (row.type == ControllerType::Lifetime) {
      EXPECT_EQ(game::ControllerCast<game::LifetimeController>(object.GetController())->lifetime, 3000);
    }
    // The suffix "_3#1_2_3_4" splits into a count of 3 and one area with x=1, y=2, z=3 and radius
    // 4. The count arrives as the controller's remaining spawns.
    if (row.type == ControllerType::Respawn) {
      const auto* point = game::ControllerCast<game::RespawnController>(object.GetController());
      ASSERT_NE(point, nullptr);
      EXPECT_EQ(object.objectClass, 5);
      EXPECT_EQ(point->templateName, "zombie");
      EXPECT_EQ(point->remaining, 3);
      EXPECT_EQ(point->areaCount, 1);
      EXPECT_EQ(point->areas[0].radius, 4.0f);
    }
    EXPECT_EQ(game::TypeOf(object.GetController()), row.type) << row.name;
    if (row.type == ControllerType::LaserEmitter) {
      // 1500 differs from the default period of 2000, so a suffix lost on the way to the
      // controller would show here.
      EXPECT_EQ(game::ControllerCast<game::LaserEmitterController>(object.GetController())->period, 1500);
    }
    if (row.type == ControllerType::Fire) {
      // The choice's bool arrives in the controller as a number, hence the comparison with 1; the
      // explosion's katana works the same way.
      EXPECT_EQ(game::ControllerCast<game::FireController>(object.GetController())->persistent, 1);
    }
    if (row.type == ControllerType::Explosion) {
      EXPECT_EQ(game::ControllerCast<game::ExplosionController>(object.GetController())->katana, 1);
    }
  }
  // Only this phrase is searched for, so other log lines are allowed; the log is printed on
  // failure to show which class was not built.
  EXPECT_EQ(LogText().find("not built yet"), std::string::npos) << LogText();
}

TEST_F(ControllerFactoryLogTest, AControllerOfAnotherClassIsLeftAloneLoggedOnce) {
  // A name without an underscore is a script file, which gives the object a ScriptController to
  // cast from.
  WriteGameFile("quiet.scv", "#include korvel\n#include journal\nint a;\n");
  scene::GAME_OBJECT* object = scene::CreateGameObject(1, "quiet.scv", {}, {1, 1, 1});
  ASSERT_NE(game::ControllerCast<game::ScriptController>(object->GetController()), nullptr);
  const std::string before = LogText();
  // Asked twice on purpose: both casts must return null, but the pair of expected and actual class
  // may be logged only once.
  EXPECT_EQ(game::ControllerCast<RocketStandIn>(object->GetController()), nullptr);
  EXPECT_EQ(game::ControllerCast<RocketStandIn>(object->GetController()), nullptr);
  EXPECT_EQ(LogText(), before + "A RocketController was expected, the object has a ScriptController: left alone.\n");
  // A controller of the plain kind, built directly and not by the factory, also gives null. It
  // lives on the stack and belongs to no object, so nothing deletes it.
  test::FakeController foreign(scene::ObjectController::kKindPlain, false);
  EXPECT_EQ(game::ControllerCast<game::ScriptController>(&foreign), nullptr);
  // A null controller is a valid argument and gives null, so callers can pass GetController's
  // result without checking it first.
  EXPECT_EQ(game::ControllerCast<game::ScriptController>(nullptr), nullptr);
  delete object;
}

}  // namespace
