// The header scripts include as "sound": the group and flag names and struct SOUND,
// whose methods the script API binds to the sound manager. Scripts compiled against it
// rely on its names and order; the trailing tabs mean nothing to the compiler.
#include "sound/Sound.h"

namespace sound {

const char* const kSoundScriptHeader =
    "#define SND_GRP_MUSIC\t\t\t0\n"
    "#define SND_GRP_INTERFACE\t\t1\n"
    "#define SND_GRP_AMBIENT\t\t2\n"
    "#define SND_GRP_PLAYER\t\t\t3\n"
    "#define SND_GRP_MONSTERS\t\t4\n"
    "#define SND_DEFAULT\t\t\t0\n"
    "#define SND_STREAMING\t\t\t1\n"
    "#define SND_LOOPING\t\t\t2\n"
    "#define SND_RELATIVE\t\t\t4\n"
    "#define SND_PERSISTENT\t\t\t8\n"
    "#define SND_ENV_DEFAULT\t\t-1\n"
    "#define SND_INVALID_SOURCE\t\t-1\n"
    "struct SOUND {\n"
    "import void GroupSolo( int group );\n"
    "import void GroupUnsolo();\n"
    "import void GroupVolume( int group, float volume );\n"
    "import void MasterVolume( float volume );\n"
    "import int CreateSource( GAME_OBJECT* owner, char* filename, int group, int flags, int loop_delay, "
    "vec3_t pos, float volume = 1.0 );\n"
    "import void PlaySource( int source, bool from_start );\n"
    "import void StopSource( int source );\n"
    "import void DeleteSource( int source );\n"
    "import void SetEnvironment( int environment );\n"
    "};\n"
    "import SOUND sound;\n";

}  // namespace sound
