// Loading a level into the scene and clearing the scene again.
//
// A load into an empty scene (no level present) is fresh: the screen goes black, pass 1
// reads the search list, the includes and the loading screen and counts the objects,
// the loading screen is drawn, pass 2 reads rooms, objects, camera, string table,
// lighting, fog and wallmarks with a progress bar, then PostLoad poses the static
// objects and builds the room indexes, and 300 physics steps settle the bodies. A load
// while a level is present merges: the picture fades and one pass adds the search list,
// the includes and the objects. A save game's body loads the same way from memory.
//
// Drawing is the render device's (SceneHooks::drawLoadPicture); nothing here waits for
// a frame, since no frame runs while a load does.
#include <chrono>
#include <thread>

#include "core/Log.h"
#include "core/ResourceList.h"
#include "platform/Xml.h"
#include "scene/HookCall.h"
#include "scene/Scene.h"

namespace scene {

namespace {

constexpr int kSettlingSteps = 300;
constexpr int kFadeSteps = 25;
constexpr int kFadeStepMs = 16;
constexpr const char* kDefaultLoadingScreen = "loading_screen";
constexpr const char* kSavedGameName = "saved game";  // what log lines call a save's document
// "Время загрузки уровня: %.2f секунд, Объем текстур на уровне: %.1f M"
constexpr const char* kLoadTimeLine =
    "\xC2\xF0\xE5\xEC\xFF \xE7\xE0\xE3\xF0\xF3\xE7\xEA\xE8 \xF3\xF0\xEE\xE2\xED\xFF: %.2f \xF1\xE5\xEA\xF3\xED\xE4, "
    "\xCE\xE1\xFA\xE5\xEC \xF2\xE5\xEA\xF1\xF2\xF3\xF0 \xED\xE0 \xF3\xF0\xEE\xE2\xED\xE5: %.1f M";

}  // namespace

void Scene::DrawLoadPicture(LoadPicture picture, const char* textureName, float fraction) const {
  CallHook(hooks.drawLoadPicture, picture, textureName, fraction);
}

void Scene::LoadLevel(const char* fileName) {
  if (hooks.loadLevel) {
    hooks.loadLevel(fileName);
    return;
  }
  const std::string name = fileName ? fileName : "";
  RunLoad([&] { ReadSceneFile(name.c_str()); }, name.c_str(), true);
}

void Scene::LoadLevelFromText(std::string_view text) {
  RunLoad([&] { ReadSceneXml(kSavedGameName, text); }, kSavedGameName, false);
}

void Scene::RunLoad(const std::function<void()>& readDocument, const char* name, bool isFile) {
  const uint32_t startMs = Clock();
  // What stands in the search list before the first level is the engine's own.
  if (engineResourceCount < 0) engineResourceCount = core::GetResourceList().Count();
  const bool isFresh = !isLevelPresent;
  if (isFresh) {
    loadTextureBytes = 0;
    fog.skyTexture.clear();
    fog.cloudTexture.clear();
    loadingScreen.clear();
    DrawLoadPicture(LoadPicture::BlackOut);
    loadObjectCount = 0;
    loadObjectProgress = 0;
    fog.isEnabled = false;
    readPass = ReadPass::First;
    readDocument();
    if (loadingScreen.empty()) loadingScreen = kDefaultLoadingScreen;
    DrawLoadPicture(LoadPicture::LoadingScreen, loadingScreen.c_str());
  } else {
    for (int step = 0; step < kFadeSteps; ++step) {
      DrawLoadPicture(LoadPicture::FadeStep);
      if (step + 1 < kFadeSteps) std::this_thread::sleep_for(std::chrono::milliseconds(kFadeStepMs));
    }
  }
  readPass = isFresh ? ReadPass::Second : ReadPass::Merge;
  readDocument();
  readPass = ReadPass::Second;
  passOneDocuments.clear();
  if (isFresh) {
    DrawLoadPicture(LoadPicture::Finish);
    PostLoad();
  }
  if (isFile) {
    // Rigid bodies take their pose from the bones they were loaded with.
    for (GAME_OBJECT* object : dynamicObjects) {
      ANILINK* const link = object->GetAniLink();
      if (link && link->GetType() == kAnimationClassRigidBody) link->Update(0);
    }
  }
  if (isFresh) {
    WriteLog("ProcessPhysics");
    for (int step = 0; step < kSettlingSteps; ++step) CallHook(hooks.processPhysics, step == 0);
    const uint32_t elapsedMs = Clock() - startMs;
    WriteLogParams(kLoadTimeLine, elapsedMs * 0.001, loadTextureBytes / 1048576.0);
  }
  // What the level brought, so log.out shows a load that found nothing.
  WriteLogParams("LoadLevel(%s): %d rooms; objects: %zu static, %zu dynamic, %zu pool, %zu interface.", name,
                 areas.RoomCount(), staticObjects.size(), dynamicObjects.size(), pool->objects.size(),
                 interfaceObjects.size());
  isLevelPresent = true;
  swapSkipCount = 2;
  isPlayerView = true;
}

void Scene::PostLoad() {
  const uint32_t timeMs = gameTimeMs != 0 ? gameTimeMs : 1;
  for (GAME_OBJECT* object : staticObjects) LINK::UpdateTree(object, timeMs);
  areas.BuildIndexes(-1);
  // Mesh precaching, environment maps and the vegetation grid are the render side's.
  CallHook(hooks.postLoad);
}

void Scene::DeleteAll(std::vector<GAME_OBJECT*>& list) {
  while (!list.empty()) {
    GAME_OBJECT* const object = list.back();
    DeleteObjectNow(object);
    // Deleting leaves the list by itself; this only guards the loop's end.
    if (!list.empty() && list.back() == object) list.pop_back();
  }
}

void Scene::FreeScene(int clType) {
  const int mask = clType & 0xFF;
  // Gib balls, the player body, sounds, meshes, materials, textures and the rest are
  // others'; clType's second byte tells them to release everything.
  CallHook(hooks.freeLevelResources, clType);
  if (mask == kDeletePool) DeleteAll(pool->objects);
  if (mask == kDeleteAll) {
    lightmapXml.clear();
    wallmarkHex.clear();
    DeleteAll(dynamicObjects);
    DeleteAll(interfaceObjects);
    DeleteAll(staticObjects);
    // The pool list used to be emptied without deleting its objects, so every level
    // change lost its templates' memory; nothing else refers to them (clones are copies).
    DeleteAll(pool->objects);
    areas.FreeRooms();
    areas.currentRoom = -1;
    hasOwnRooms = false;
    RemoveOrdinaryMessages();
    cursorObject = nullptr;
    // Back to the engine's own entries, as many as there were when the first level
    // started (a fixed count of them would keep a level's folder or cut an engine one).
    if (engineResourceCount >= 0) core::ResetResourceList(engineResourceCount);
    CallHook(hooks.purgeLevelResources, clType);
  }
  if (cameraObject && !IsValidObject(cameraObject)) cameraObject = nullptr;
}

}  // namespace scene
