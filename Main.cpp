// Entry of the korvel program. main builds the engine-wide objects in their fixed
// order, hands the shell what it needs of them and runs it; leaving main destroys them
// in the reverse order (each says so in log.out), on every road out of Run.
//
// The order carries meaning: the console exists before the scene reads "config.cfg"
// through it; the scene (with its sound manager and the script API) exists before any
// window; the console goes last, so "config.cfg" is the last file written.
#include <filesystem>
#include <string>
#include <system_error>

#include "core/EngineObject.h"
#include "core/Shell.h"
#include "game/Placeholders.h"
#include "render/RenderDevice.h"

namespace {

using core::EngineObject;
using game::PlaceholderObject;

// The command line as one text, the way the settings switch "/s" is tested.
std::string JoinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

// The game folder is the folder the game is started in; run.sh starts it in data/.
std::string GameFolder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string(".") : folder.string();
}

}  // namespace

int main(int argc, char** argv) {
  EngineObject<game::ConsolePlaceholder> console("Console");
  EngineObject<game::ScenePlaceholder> scene("Scene");
  EngineObject<PlaceholderObject> cursorPicker("Cursor picker");
  EngineObject<PlaceholderObject> splineTable("Spline table");
  EngineObject<PlaceholderObject> ezaClipTable("EZA clip table");
  EngineObject<PlaceholderObject> fontTable("Font table");
  EngineObject<PlaceholderObject> levelLightmap("Level lightmap");
  EngineObject<PlaceholderObject> meshCache("Mesh cache");
  EngineObject<PlaceholderObject> scriptCache("Script cache");
  [[maybe_unused]] PlaceholderObject physicsWorld;
  EngineObject<PlaceholderObject> resourceList("Resource search list");
  EngineObject<PlaceholderObject> textureManager("Texture manager");
  EngineObject<PlaceholderObject> materialManager("Material manager");
  EngineObject<PlaceholderObject> postProcessManager("Post-process manager");
  render::RenderDevice renderDevice;
  EngineObject<PlaceholderObject> poolList("Pool list");
  [[maybe_unused]] PlaceholderObject wallmarkPools;
  [[maybe_unused]] PlaceholderObject lakeArrays;

  core::ShellHooks hooks;
  hooks.gameSpeed = [&] { return console->gameSpeed; };
  hooks.setGameSpeed = [&](float speed) { console->gameSpeed = speed; };
  hooks.soundVolume = [&] { return console->soundVolume; };
  hooks.startRenderDevice = [&](const core::ViewRect& rect) { return renderDevice.Init(rect); };
  hooks.stopRenderDevice = [&] { renderDevice.Shutdown(); };
  hooks.setViewport = [&](const core::ViewRect& rect) { renderDevice.SetViewport(rect); };
  hooks.loadLevel = [&](const char* name) { scene->LoadLevel(name); };
  hooks.sceneFrame = [&] {
    scene->Frame();
    renderDevice.ClearFrame();
  };
  hooks.isSwapSkipped = [&] { return scene->IsSwapSkipped(); };
  hooks.deleteAllObjects = [&] { scene->DeleteAllObjects(); };
  // Not wired yet, so the shell skips them: the settings dialog and display modes, the
  // console's key input, the input devices, the cursor picker, the sound manager's
  // master volume, the default camera and the script registration of CloseApp and
  // ShellExecute (core::CloseApp, core::ShellExecute).

  core::ShellSettings settings;
  settings.baseDir = GameFolder();
  core::Shell shell(std::move(hooks), std::move(settings));
  return shell.Run(JoinArguments(argc, argv).c_str());
}
