// The script header and the engine must agree on every number scripts pass in.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "game/ScriptApi.h"
#include "sound/Sound.h"

namespace {

// Reads the #define lines of the generated sound header into a map and compares it with a table of
// engine constants. The count and the values together leave no room for a missing, extra or
// differing define, and the header's last lines must close the class and import the sound object.
TEST(ScriptApiHeaderTest, SoundDefinesMatchTheEngineConstants) {
  const std::pair<const char*, int> engine[] = {
      {"SND_GRP_MUSIC", sound::SND_GRP_MUSIC},       {"SND_GRP_INTERFACE", sound::SND_GRP_INTERFACE},
      {"SND_GRP_AMBIENT", sound::SND_GRP_AMBIENT},   {"SND_GRP_PLAYER", sound::SND_GRP_PLAYER},
      {"SND_GRP_MONSTERS", sound::SND_GRP_MONSTERS}, {"SND_DEFAULT", sound::SND_DEFAULT},
      {"SND_STREAMING", sound::SND_STREAMING},       {"SND_LOOPING", sound::SND_LOOPING},
      {"SND_RELATIVE", sound::SND_RELATIVE},         {"SND_PERSISTENT", sound::SND_PERSISTENT},
      {"SND_ENV_DEFAULT", sound::SND_ENV_DEFAULT},   {"SND_INVALID_SOURCE", -1},
  };
  std::map<std::string, int> defined;
  std::istringstream lines(game::ScriptHeaderText(game::ScriptHeader::Sound));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string directive, name;
    int value = 0;
    if (words >> directive >> name >> value && directive == "#define") defined[name] = value;
  }
  // Has to come before the loop below: operator[] there inserts a zero entry for a name that is
  // missing, which would change the count.
  EXPECT_EQ(defined.size(), std::size(engine));
  for (const auto& [name, value] : engine) EXPECT_EQ(defined[name], value) << name;
  EXPECT_EQ(defined.count("SND_NOFADEIN"), 0u) << "the engine's own flag stays out of scripts";
  const std::string header = game::ScriptHeaderText(game::ScriptHeader::Sound);
  const std::string end = "};\nimport SOUND sound;\n";
  EXPECT_EQ(header.substr(header.size() - end.size()), end);
}

}  // namespace
