// Entry of the korvel program. main builds the engine-wide objects in their fixed
// order, hands the shell what it needs of them and runs it; leaving main destroys them
// in the reverse order (each says so in log.out), on every road out of Run.
//
// The order carries meaning: the console exists before the scene reads "config.cfg"
// through it; the scene with its sound manager exists before any window; the script
// API is registered once the sound manager and the camera exist, before any level
// compiles; the console goes last, so "config.cfg" is the last file written.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "anim/Animation.h"
#include "anim/EzaAnimation.h"
#include "anim/Spline.h"
#include "core/Console.h"
#include "core/DisplayModes.h"
#include "core/EngineObject.h"
#include "core/Input.h"
#include "core/KeyBindings.h"
#include "core/ResourceList.h"
#include "core/SettingsDialog.h"
#include "core/Shell.h"
#include "DadU/Src/Host.h"
#include "DadU/Src/ScriptSpace.h"
#include "core/MessageBox.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "sound/Sound.h"
#include "game/Camera.h"
#include "game/Controller.h"
#include "game/Arsenal.h"
#include "game/EffectKit.h"
#include "game/GameLogic.h"
#include "game/HeroHud.h"
#include "game/HeroController.h"
#include "game/ai/InstallMonsterAI.h"
#include "game/PictureGrab.h"
#include "game/SceneConsole.h"
#include "game/SceneSoundHost.h"
#include "game/ScriptApi.h"
#include "game/ScriptCache.h"
#include "game/ScriptVariables.h"
#include "objects/AviPlane.h"
#include "objects/CursorPicker.h"
#include "objects/EnvPoint.h"
#include "objects/Flare.h"
#include "objects/Font.h"
#include "objects/Fotorobot.h"
#include "objects/GrowManager.h"
#include "objects/GrowPlace.h"
#include "objects/HitEffects.h"
#include "objects/InterfacePlane.h"
#include "objects/LevelLightmap.h"
#include "objects/LightSource.h"
#include "objects/ObjectContext.h"
#include "objects/Occluder.h"
#include "objects/ParticleEmitter.h"
#include "objects/SoundEmitter.h"
#include "objects/TextWindow.h"
#include "objects/WallMarks.h"
#include "physics/PhysicsAnimation.h"
#include "physics/PhysicsWorld.h"
#include "render/EnvironmentMaps.h"
#include "render/Material.h"
#include "render/MeshMaterialAccess.h"
#include "render/Meat.h"
#include "render/GlQuadDraw.h"
#include "render/InterfaceLod.h"
#include "render/PostProcess.h"
#include "render/LevelResources.h"
#include "render/LoadPictures.h"
#include "render/RenderDevice.h"
#include "render/RtBox.h"
#include "render/SceneObjectServices.h"
#include "render/ShaderSetup.h"
#include "render/SkyTextures.h"
#include "render/TextureManager.h"
#include "render/ZLod3.h"
#include "scene/NodeServices.h"
#include "scene/ObjectGeometry.h"
#include "scene/Scene.h"

namespace {

using core::EngineObject;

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

// The console as main holds it: destroyed last of all, and on its way out it writes
// "config.cfg", so the file holds the values of the very end of the run.
class ConsoleOwner {
 public:
  explicit ConsoleOwner(const std::string& gameFolder) : console(gameFolder), folder(gameFolder) {}
  ~ConsoleOwner() { (void)console.SaveConfig(folder); }
  core::Console console;

 private:
  std::string folder;
};

}  // namespace

int main(int argc, char** argv) {
  // The resource search list is there from the start (the console's config reading adds
  // the game folder to it); it is destroyed in its own place below.
  std::optional<core::ResourceList> searchList(std::in_place);
  core::InstallResourceList(&*searchList);
  const std::string gameFolder = GameFolder();
  EngineObject<ConsoleOwner> consoleOwner("Console", gameFolder);
  core::Console& console = consoleOwner->console;
  console.SetHooks({.closeApp = core::CloseApp});
  // The one table of handles that scripts and messages hold instead of pointers, and the
  // services scene nodes take their handles and ids from: made before the scene and
  // gone after it, so every node gives its handle back. Game logic fills the seams.
  HandleTable handleTable;
  scene::NodeServices nodeServices(&handleTable);
  scene::InstallNodeServices(&nodeServices);
  EngineObject<scene::Scene> scene("Scene");
  // The scene reads "config.cfg" through the console as it is made, and the script
  // space that compiled scripts and their instances live in is reserved with it.
  console.LoadConfig(gameFolder);
  if (!scSpace_Init()) WriteLog("The script space could not be reserved; scripts will not run.");
  // Script instances take their handles from the engine's one table too. The engine
  // variables scripts read in place (the input state among them) move into the space
  // now, before anything keeps their addresses.
  scSetHandleTable(&handleTable);
  (void)game::PlaceScriptVariables();
  // A new game starts with the fists and no ammunition.
  game::SetUpWeapons(false);
  // The scene's sound manager, with its device and watchdog thread; with no device the
  // box says so and the game goes on silent. It goes with the scene, before the console.
  game::SceneSoundHost soundHost(*scene);
  sound::SoundSettings soundSettings;
  soundSettings.volume = core::cvar::snd_volume;
  soundSettings.music = core::cvar::snd_music;
  soundSettings.device = core::cvar::snd_device;
  EngineObject<sound::SoundManager> soundManager("Sound manager", sound::ResourceSoundFiles(),
                                                 soundSettings, &soundHost);
  sound::StartSound(*soundManager, [](const char* text, const char* caption) {
    core::ShowMessageBox(text, caption, core::MessageIcon::Error);
  });
  EngineObject<objects::CursorPicker> cursorPicker("Cursor picker", *scene);
  // The paths of spline links, shared by name and kept until exit.
  EngineObject<anim::SplineTable> splineTable("Spline table");
  // The clips of FreeWalk and simple clip links, shared by name; simple clips run on
  // the frame's real clock. "simple_ani" elements become links from here on; keyboard
  // walks read the frame's input and slide along the dynamic objects' occluders.
  EngineObject<anim::EzaAnimationTable> ezaClipTable("EZA clip table");
  anim::AnimationContext animationContext{.clips = &*ezaClipTable,
                                          .splines = &*splineTable,
                                          .input = &core::Input(),
                                          .dynamicObjects = &scene->DynamicObjects(),
                                          .frameClockMs = [&] { return scene->FrameClock(); },
                                          .frameTimeMs = [&] { return scene->FrameTime(); },
                                          .postMessage = [&](scene::message& m) { scene->PostMessage(m); }};
  anim::InstallAnimationContext(&animationContext);
  anim::RegisterAnimationKinds(nodeServices);
  // Fonts of text windows, shared by name; their textures come once the device exists.
  EngineObject<objects::FontTable> fontTable("Font table");
  EngineObject<objects::LevelLightmap> levelLightmap("Level lightmap");
  EngineObject<render::MeatCache> meshCache("Mesh cache");
  // Compiled scripts, shared by the objects that name the same file.
  EngineObject<game::ScriptCache> scriptCache("Script cache");
  // The bodies of the running level and the fixed 30 Hz step; it asks the scene for the
  // objects near a body when a collision cache is rebuilt.
  physics::PhysicsWorld physicsWorld(&*scene);
  // Rigid-body links register their bodies with the world and post through the scene.
  physics::PhysicsLinkContext physicsLinks{.world = &physicsWorld, .scene = &*scene};
  physics::InstallPhysicsLinkContext(&physicsLinks);
  physics::RegisterPhysicsKinds(nodeServices);
  EngineObject<core::ResourceListOwner> resourceList("Resource search list", searchList);
  EngineObject<render::TextureManager> textureManager("Texture manager");
  EngineObject<render::MaterialManager> materialManager("Material manager");
  EngineObject<render::PostProcessManager> postProcessManager("Post-process manager");
  render::RenderDevice renderDevice;
  // What scripts see of the engine, registered once the sound manager and the camera
  // (the render device's view) exist and before any script is compiled.
  game::RegisterScriptApi({.scene = &*scene, .camera = &renderDevice, .sound = &*soundManager});
  textureManager->AttachDevice(&renderDevice);
  // On-screen text: the console, its text drawers and the text windows draw through it.
  render::GlQuadDraw quadDraw(renderDevice, *textureManager);
  fontTable->UseTextures(&quadDraw);
  renderDevice.UseResources({.textures = &*textureManager,
                             .materials = &*materialManager,
                             .meshes = &*meshCache,
                             .postProcess = &*postProcessManager});
  // What the render targets reach: the device, the scene they show, the textures their
  // surfaces are named by, and the meshes and materials they draw.
  render::TargetContext targetContext;
  targetContext.device = &renderDevice;
  targetContext.scene = &*scene;
  targetContext.textures = &*textureManager;
  targetContext.meshes = &*meshCache;
  targetContext.materials = &*materialManager;
  targetContext.sampleLightmap = [&](const core::vec3_t& point) { return levelLightmap->Sample(point); };
  render::InstallTargetContext(&targetContext);
  materialManager->SetTextures({
      .load = [&](const char* name, uint32_t flags) { return textureManager->LoadTexture(name, flags); },
      .release = [&](uint32_t glName) { (void)textureManager->ReleaseTexture(glName, false); },
      .findShader = [](const char* name) { return render::FindShaderIndex(name); },
  });
  // The texture-coordinate links reach the mesh nodes' materials through the renderer.
  render::MeshMaterialAccess meshMaterials(*materialManager, *textureManager);
  animationContext.materials = &meshMaterials;
  // Meshes, their materials and their buffers; "lod3" elements become mesh nodes.
  meshCache->SetResources({.materials = &*materialManager, .device = &renderDevice});
  render::MeshContext meshContext{.meshes = &*meshCache,
                                  .materials = &*materialManager,
                                  .device = &renderDevice,
                                  .maxHardwareBones = [&] { return renderDevice.maxHardwareBones; },
                                  .drawLod = [](render::ZLod3& node) {
                                    if (render::RenderTarget* target = render::CurrentTarget()) target->DrawLod(node);
                                  }};
  render::InstallMeshContext(&meshContext);
  render::RegisterMeshNodeKind(nodeServices);
  render::RegisterInterfaceMeshKind(nodeServices);
  render::RegisterRtBoxKind(nodeServices);
  objects::RegisterOccluderKind(nodeServices);
  objects::RegisterGrowPlaceKind(nodeServices);
  objects::RegisterEnvPointKind(nodeServices);
  // "text_window" elements and the scene's text windows; jitter runs on the frame's
  // real clock.
  objects::TextWindowContext textWindowContext{.fonts = &*fontTable,
                                               .draw = &quadDraw,
                                               .realTimeMs = [&] { return scene->FrameClock(); },
                                               .strings = &scene->stringTable};
  objects::InstallTextWindowContext(&textWindowContext);
  objects::RegisterTextWindowKind(nodeServices);
  // "interface_plane" elements and the scene's picture windows; the fog layer steps on
  // game time, and "newsave" shows the selected slot's save shot.
  objects::InterfaceContext interfaceContext{
      .draw = &quadDraw,
      .gameTimeMs = [&] { return scene->GetTime(); },
      .frameTimeMs = [&] { return scene->FrameTime(); },
      .saveShotPlaceholder = [] { return render::systemTextures.newSave; },
      .currentSaveShot = [] { return render::systemTextures.currentSave; },
      .fog = {},
  };
  objects::InstallInterfaceContext(&interfaceContext);
  objects::RegisterInterfacePlaneKind(nodeServices);
  objects::RegisterFotorobotKind(nodeServices);
  // Ray tests and collision caches read mesh triangles and occluder boxes through one seam.
  scene::InstallObjectGeometry(&objects::ObjectNodeGeometry());
  EngineObject<scene::SceneObjectList> poolList("Pool list");
  scene->UsePool(*poolList);
  // Objects get their controllers by scriptname, scripts their "self", EM_CREATE and
  // timers from here on; it gives the seams back before the cache goes.
  game::GameLogic gameLogic(*scene, nodeServices, *scriptCache);
  // The console's "map", "spawn" and "dumpstate" act on the scene from here on.
  game::SceneConsole sceneConsole(console, *scene);
  // The wallmark pools and their blood lakes: the device starts and stops them, the main
  // target grows the lakes and draws the pools, a scene clear empties them and the scene
  // file keeps their state.
  objects::WallMarks wallMarks;
  // The vegetation: the device makes it at its start and destroys it at shutdown; the
  // main view moves its cells, a level load and a scene clear lay its grid again.
  std::unique_ptr<objects::GrowManager> growManager;
  const render::SceneObjectServices sceneObjectServices{
      .initWallMarks = [&] { wallMarks.Init(); },
      .releaseWallMarks = [&] { wallMarks.Release(); },
      .createVegetation =
          [&] {
            growManager = std::make_unique<objects::GrowManager>(
                objects::EngineGrowServices(renderDevice, *scene, *meshCache, *materialManager));
            growManager->LoadMeshes();
          },
      .destroyVegetation = [&] { growManager.reset(); },
      .updateVegetation = [&](uint32_t timeMs) {
        if (growManager) growManager->Update(timeMs);
      }};
  render::InstallSceneObjectServices(&sceneObjectServices);
  targetContext.wallmarkPools = wallMarks.Pools();
  targetContext.growBloodLakes = [&] { wallMarks.GrowBloodLakes(scene->FrameTime()); };
  targetContext.drawVegetation = [&](render::RenderTarget& target) {
    if (growManager) target.DrawVegetation(growManager->DrawRecord());
  };
  // Emitters, hit effects and marks reach textures, buffers, the scene and the pools
  // through one context, sound emitters the sound manager, video planes the drawing
  // interface; "particle_emitter" and "sound_emitter" elements become emitters.
  objects::ObjectContext objectContext{.textures = &*textureManager,
                                       .device = &renderDevice,
                                       .scene = &*scene,
                                       .wallMarks = &wallMarks,
                                       .sound = &*soundManager,
                                       .draw = &quadDraw};
  objects::InstallObjectContext(&objectContext);
  // Environment points draw their cube maps through the renderer; reflective passes
  // bind the nearest point's map ("sky_cube" without one).
  const objects::EnvironmentServices environmentServices{
      .renderCubeMap = [&](const char* name, const core::vec3_t& eye) {
        return render::RenderEnvironmentCubeMap(name, eye, scene->GetTime());
      },
      .bindCubeMap = render::BindEnvironmentCubeMap,
      .bindDefault = [] { render::BindEnvironmentCubeMap(0); },
      .releaseCubeMap = render::DeleteEnvironmentCubeMap};
  objects::InstallEnvironmentServices(&environmentServices);
  targetContext.bindNearestEnvironment = [](const core::vec3_t& position) {
    objects::EnvPoints().BindNearest(position);
  };
  objects::RegisterParticleEmitterKind(nodeServices);
  objects::RegisterLightSourceKind(nodeServices);
  objects::RegisterFlareKind(nodeServices);
  objects::RegisterSoundEmitterKind(nodeServices);
  // "avi_plane" elements and the scene's video windows.
  objects::RegisterAviPlaneKind(nodeServices);
  // Controllers' hit effects and the marks of gib deaths are the scene objects'.
  game::SetHitEffectSpawner([](scene::GAME_OBJECT& owner, core::vec3_t point, const char* name, int bone,
                               int triangle, int kind) {
    return objects::SpawnHitEffect(owner, point, name, bone, triangle, kind);
  });
  // A molotov's scorch: the mesh nodes of the scene are ZLod3s.
  game::SetWallMarkPlacer([](int kind, const core::vec3_t& point, scene::LINK& mesh, int triangle) {
    if (objects::WallMarks* wallMarks = objects::Objects().wallMarks) {
      wallMarks->PlaceWallMark(kind, point, static_cast<const render::ZLod3&>(mesh), triangle, -1.0f, -1.0f);
    }
  });
  objects::DirectedMarks directedMarks;
  physicsLinks.marks = &directedMarks;

  // What the scene reaches of the rest. Not wired yet, so the frame skips them: game
  // logic (quick keys, monsters, play time), saves and the loader, and the
  // camera's view from an object.
  // The screenshot, the save thumbnail and the picture tests' grab: the whole viewport
  // as it stands.
  const auto grabScreen = [&](int& width, int& height, std::vector<uint8_t>& pixels) {
    width = renderDevice.Width();
    height = renderDevice.Height();
    if (width < 1 || height < 1) return false;
    pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    return renderDevice.GrabScreen(width, height, pixels.data());
  };
  scene::SceneHooks sceneHooks;
  sceneHooks.clockMs = platform::Milliseconds;
  sceneHooks.pollInput = core::PollInput;
  sceneHooks.isActionPressed = [](int action, bool prev) { return core::KeyPressed(action, prev); };
  game::FillScriptVariableHooks(sceneHooks);
  game::FillHudHook(sceneHooks);
  sceneHooks.playTimeMs = game::HeroPlayTimeMs;
  sceneHooks.processPhysics = [&](bool isForced) { (void)physicsWorld.ProcessPhysics(isForced); };
  sceneHooks.setPhysicsInterpolation = [&](float factor) { physicsWorld.SetPhysicsInterpolation(factor); };
  sceneHooks.freeLevelResources = [&](int clType) {
    physicsWorld.FreeLevel();
    wallMarks.Init();  // a new level starts without marks
    if ((clType & 0xFF) == scene::kDeleteAll) levelLightmap->Free();
  };
  sceneHooks.serializeWallmarks = [&](scene::SerialStream& stream) { wallMarks.Serialize(stream); };
  sceneHooks.readLightmap = [&](const platform::XmlNode& element) { levelLightmap->LoadXml(element); };
  sceneHooks.writeLightmap = [&] { return levelLightmap->SaveXML(); };
  sceneHooks.viewMatrix = [&] { return renderDevice.view; };
  sceneHooks.setViewFromMatrix = [&](const core::Matrix4x4& world) { renderDevice.SetViewFromMatrix(world); };
  sceneHooks.keepEye = [&](const core::vec3_t& viewTranslation, const core::vec3_t& eyePosition) {
    renderDevice.viewTranslation = viewTranslation;
    renderDevice.eyePosition = eyePosition;
  };
  sceneHooks.loadSceneCamera = [&](const scene::SceneCamera& camera) {
    renderDevice.LoadSceneCamera(camera, scene->camera);
  };
  // The frame's effect: the main target finds what is visible and updates it from the
  // device's view, then the effect's passes carry its picture to the window.
  // The level's sky pictures follow its fog element; the main target draws the scene
  // the post-process passes then show.
  render::SkyTextures skyTextures(*textureManager);
  sceneHooks.releaseSkyTextures = [&] {
    skyTextures.Release();
    targetContext.skyTexture = targetContext.cloudTexture = 0;
  };
  postProcessManager->drawScene = [](render::RenderTarget& mainTarget) { mainTarget.RenderScene(); };
  sceneHooks.beginFrame = [&](const char* effectName) {
    skyTextures.Follow(scene->fog);
    targetContext.skyTexture = skyTextures.sky;
    targetContext.cloudTexture = skyTextures.cloud;
    postProcessManager->BeginFrame(effectName, scene->GetTime());
  };
  sceneHooks.renderFrame = [&] { postProcessManager->RenderFrame(); };
  sceneHooks.setRoomEnvironment = [&](int environment) { soundManager->SetRoomEnvironment(environment); };
  sceneHooks.setListener = [&](core::vec3_t position, core::vec3_t at, core::vec3_t up) {
    soundManager->SetListenerPosition(position);
    soundManager->SetListenerOrientation(at, up);
  };
  sceneHooks.updateSound = [&](uint32_t nowMs) { soundManager->Update(nowMs); };
  sceneHooks.releaseSounds = [&](const scene::LINK* const* owners, int ownerCount) {
    std::vector<sound::SoundOwner> soundOwners(owners, owners + ownerCount);
    soundManager->ReleaseByOwners(soundOwners.data(), ownerCount);
    soundHost.Forget(owners, ownerCount);
  };
  // The interface layer and the console display: notify lines, the 2D state, the
  // console itself and the fixed-width counters.
  sceneHooks.notify = [&](const char* text, int kind) { console.Notify(kind, "%s", text); };
  sceneHooks.beginInterfaceLayer = [&] { quadDraw.BeginInterfaceLayer(); };
  sceneHooks.endInterfaceLayer = [&] { quadDraw.EndInterfaceLayer(); };
  sceneHooks.begin2D = [&] {
    console.lineHeight = renderDevice.consoleLineHeight;
    console.Begin2D(quadDraw);
  };
  sceneHooks.drawConsole = [&] {
    console.Draw(quadDraw, scene->FrameClock(), scene->RealFrameTime(), scene->isPlayerView);
  };
  sceneHooks.drawString = [&](float column, float row, const char* text, core::vec3_t colour, float size) {
    quadDraw.SetColor(colour.x, colour.y, colour.z, 1.0f);
    console.DrawString(quadDraw, column, row, size, text);
  };
  sceneHooks.lineHeight = [&] { return static_cast<float>(console.lineHeight); };
  sceneHooks.postLoad = [&] {
    render::SkinPrecachedMeshes({scene->StaticObjects().begin(), scene->StaticObjects().end()});
    if (growManager) growManager->Update(0);
    // A walk updates a node only at a time later than its last update, so while the
    // clock still reads 0 (the first level, before any frame) the faces' walks would
    // gather no light and every map would show the room unlit, for good. The points are
    // then drawn at their first use instead, in a frame, when the clock runs.
    if (scene->GetTime() != 0) objects::EnvPoints().RenderAll();
  };
  sceneHooks.purgeLevelResources = [&](int clType) {
    const bool isReleaseAll = ((clType >> 8) & 0xFF) != 0;
    render::FreeLevelResources(*meshCache, *materialManager, *textureManager, isReleaseAll);
    if (growManager) growManager->Update(0);
    // A whole clear takes the material "invalid" and the sky meshes too; the drawing
    // code relies on both.
    if (isReleaseAll) renderDevice.RestoreSystemResources();
  };
  sceneHooks.grabScreen = grabScreen;
  // The loading screen, its bar and the merge fade; a save slot's picture.
  render::LoadPictures loadPictures(renderDevice, quadDraw);
  sceneHooks.drawLoadPicture = [&](scene::LoadPicture picture, const char* textureName, float fraction) {
    loadPictures.Draw(picture, textureName, fraction);
  };
  sceneHooks.showSaveShot = [&](const std::vector<uint8_t>& pixels) { loadPictures.ShowSaveShot(pixels); };
  sceneHooks.resetSaveShot = [&] { loadPictures.ResetSaveShot(); };
  sceneHooks.meshName = [&](const scene::LINK& node) -> const char* {
    const render::Meat* mesh = static_cast<const render::ZLod3&>(node).Mesh();
    return mesh ? mesh->name.c_str() : "";
  };
  game::ai::InstallMonsterAI(sceneHooks, *scene);
  // Every clear leaves no camera zone active.
  game::ChainCameraStackClear(sceneHooks);
  game::SetFieldOfViewSetter([&](float fieldOfViewDeg) { renderDevice.fieldOfViewDeg = fieldOfViewDeg; });
  scene->SetHooks(std::move(sceneHooks));

  core::ShellHooks hooks;
  core::ChosenDisplayMode chosenMode;
  const core::DisplayDriver display = core::PlatformDisplayDriver();
  hooks.runSettingsDialog = [&](bool isAsked) { return core::RunSettingsDialog(isAsked, chosenMode); };
  hooks.switchToFullscreen = [&](int* width, int* height) {
    return core::SwitchToFullscreen(chosenMode, display, width, height);
  };
  hooks.restoreDisplayMode = [&] { core::RestoreDisplayMode(display); };
  hooks.gameSpeed = [] { return core::cvar::m_gamespeed->Float(); };
  hooks.setGameSpeed = [](float speed) { core::cvar::m_gamespeed->floatValue = speed; };
  hooks.soundVolume = [] { return core::cvar::snd_volume->Float(); };
  hooks.setMasterVolume = [&](float gain) { soundManager->MasterVolume(gain); };
  hooks.initInput = core::InitInput;
  hooks.releaseInput = core::ReleaseInput;
  hooks.startRenderDevice = [&](const core::ViewRect& rect) { return renderDevice.Init(rect); };
  // Mesh buffers go with the context: the cache is emptied first, and nodes deleted
  // later give back no GL buffer.
  hooks.stopRenderDevice = [&] {
    fontTable->Clear();
    fontTable->UseTextures(nullptr);
    meshCache->Clear();
    meshCache->SetResources({.materials = &*materialManager, .device = nullptr});
    meshContext.device = nullptr;
    renderDevice.Shutdown();
    // Emitters and pools made or freed from now on have no GL to give buffers to.
    objectContext.device = nullptr;
  };
  hooks.setViewport = [&](const core::ViewRect& rect) { renderDevice.SetViewport(rect); };
  hooks.setDefaultCamera = [&] { renderDevice.SetDefaultCamera(); };
  hooks.loadLevel = [&](const char* name) { scene->LoadLevel(name); };
  // The picture tests run on the stepped clock and end after grabbing their frame.
  std::optional<game::PictureGrabber> pictureGrabber;
  if (std::optional<game::PictureGrab> request = game::PictureGrabFromEnvironment()) {
    platform::StartSteppedClock(game::kPictureStepMs, 0);
    pictureGrabber.emplace(std::move(*request), grabScreen);
  }
  hooks.sceneFrame = [&] {
    if (pictureGrabber && !pictureGrabber->CameraName().empty() && !scene->CamObject()) {
      scene->SetCamObject(scene->FindObjectByName(pictureGrabber->CameraName().c_str()));
    }
    if (pictureGrabber) platform::AdvanceSteppedClock();
    scene->Frame();
    if (pictureGrabber) pictureGrabber->AfterFrame();
  };
  hooks.isSwapSkipped = [&] { return scene->IsSwapSkipped(); };
  hooks.deleteAllObjects = [&] { scene->DeleteAllObjects(); };
  hooks.consoleKey = [&](int code, bool isVirtualKey) { return console.OnKey(code, isVirtualKey); };
  // The cursor picker: the relative mouse moves the cursor, the frame picks before the
  // scene frame, the buttons and Escape go to it from the window procedure.
  cursorPicker->SetHooks({
      .clockMs = platform::Milliseconds,
      .viewMatrix = [&] { return renderDevice.view; },
      .fieldOfViewDeg = [&] { return renderDevice.fieldOfViewDeg; },
      .input = [] () -> const core::InputState& { return core::Input(); },
      .warpCursor = platform::WarpMouse,
  });
  hooks.setPickerViewport = [&](const core::ViewRect& rect) {
    cursorPicker->SetViewport(rect.left, rect.top, rect.right, rect.bottom);
  };
  hooks.moveCursor = [&](int dx, int dy) { cursorPicker->MoveCursor(dx, dy); };
  hooks.updateCursorPicker = [&] { cursorPicker->Update(); };
  hooks.sendToHovered = [&](int messageId) { cursorPicker->SendToHovered(messageId); };
  hooks.onEscape = [&](int keyCode) { cursorPicker->OnEscape(keyCode); };
  hooks.registerScriptFunctions = game::RegisterShellScriptFunctions;

  core::ShellSettings settings;
  settings.baseDir = core::cvar::base_dir->String();
  core::Shell shell(std::move(hooks), std::move(settings));
  const int exitCode = shell.Run(JoinArguments(argc, argv).c_str());
  // Fonts give their textures back while the texture manager lives.
  fontTable->Clear();
  // Meshes still held release their materials while the material manager lives.
  meshCache->Clear();
  render::InstallMeshContext(nullptr);
  render::InstallTargetContext(nullptr);
  // The clip table goes before the scene's objects: their links give nothing back to it.
  anim::InstallAnimationContext(nullptr);
  // The world goes before the scene's objects: their links release bodies unregistered.
  physics::InstallPhysicsLinkContext(nullptr);
  scene::InstallObjectGeometry(nullptr);
  // The textures and the device go before the scene's objects: emitters deleted with
  // them give nothing back.
  game::SetHitEffectSpawner(nullptr);
  game::SetWallMarkPlacer(nullptr);
  game::SetFieldOfViewSetter(nullptr);
  objects::InstallObjectContext(nullptr);
  objects::InstallEnvironmentServices(nullptr);
  render::InstallSceneObjectServices(nullptr);
  // Windows still in the scene give no font back to a table that is going.
  objects::InstallTextWindowContext(nullptr);
  objects::InstallInterfaceContext(nullptr);
  return exitCode;
}
