// The scene: the one object that owns the object lists, the message queue, the rooms
// and the camera object, keeps the game clock, and runs each frame's work after the
// cursor picker (input, quick keys, frame time, the fixed 30 Hz physics step, messages,
// camera, room and sound, drawing, a pending save, the 2D layers, statistics and
// screenshots).
//
// The scene links only core/. Everything else it drives (input, physics, game logic,
// sound, the render device, the console display, saves and the level loader) is reached
// through SceneHooks, which main fills; an empty hook does nothing (one that answers
// bool answers false, one that answers a number 0).
//
// Objects in the lists are GAME_OBJECT roots; the lists own nothing by themselves, and
// a node deleted any way at all (DeleteObjectNow, LINK::Delete, a plain delete) leaves
// every list and every pointer the scene keeps (camera, cursor, hovered object).
//
// Main thread only: PostMessage asserts it.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "platform/Xml.h"
#include "core/StringTable.h"
#include "scene/AreaManager.h"
#include "scene/GameObject.h"
#include "scene/Message.h"
#include "scene/NodeServices.h"
#include "scene/XmlColor.h"

namespace scene {

// List codes of SCENE.Add and SCENE.CloneObject.
constexpr int kListDynamic = 1;
constexpr int kListInterface = 2;
constexpr int kListPool = 5;
constexpr int kCloneToInterface = 100;

// Class masks of SCENE.Delete and FreeScene.
constexpr int kDeleteDynamic = 1;
constexpr int kDeleteStatic = 2;
constexpr int kDeleteInterface = 4;
constexpr int kDeletePool = 8;
constexpr int kDeleteAll = 0xFF;

// Ray flags of GetRayCollision beside those of AreaManager::RayCast. One flags word
// serves both casts, so bit 2 is kRayCoarse for the rooms and kRayOccludersOnly for the
// dynamic objects at once: scripts pass it meaning both.
constexpr int kRaySkipPlayer = 1;
constexpr int kRayOccludersOnly = 2;  // the dynamic test asks the occluder volumes directly
constexpr int kRayClass8Only = 16;

constexpr int kCursorDisable = -1;  // CUR_DISABLE
constexpr int kPlayerClass = 1;
constexpr int kQuickSaveAction = 31;
constexpr int kQuickLoadAction = 32;
constexpr int kQuickSaveSlot = -1;

// Save slots beside the numbered ones (0 .. kLastSaveSlot).
constexpr int kNewSaveSlot = -2;
constexpr int kLastSaveSlot = 999;

// What a load draws while it runs; how is the render device's.
enum class LoadPicture {
  BlackOut,       // a fresh load starts: the whole screen black
  LoadingScreen,  // after pass 1: the loading screen (textureName)
  ProgressBar,    // after each object of pass 2: the bar, fraction 0 .. 1 of the width
  FadeStep,       // a merge load: one of 25 black quads of alpha 0.1
  Finish,         // the load is drawn: back to the back buffer
};

// The camera a scene file sets (its camera element); the render device takes it.
struct SceneCamera {
  core::Matrix4x4 matrix;  // Rz * Ry * Rx, translation in elements 12 .. 14
  float fovDeg = 90.0f;
  bool isOverridden = false;  // set once a document's camera has been read
};

// The camera matrix of a rotation in degrees: Rz * Ry * Rx, x turned first, no
// translation. The scene's camera element and the renderer's PlaceCamera build it.
core::Matrix4x4 CameraRotation(const core::vec3_t& rotationDeg);

// The fog of the level, as its fog element sets it.
struct SceneFog {
  bool isEnabled = false;
  float startDist = 0.0f;
  float endDist = 0.0f;
  bool isTypeOne = false;   // never written back
  Color colour;
  std::string skyTexture;    // empty: none
  std::string cloudTexture;  // empty: none
};

// Notify kinds of the console display.
constexpr int kNotifyInfo = 0;
constexpr int kNotifyMonsters = 1;
constexpr int kNotifyError = 2;

struct SceneHooks {
  // The multimedia clock in ms; empty: platform::Milliseconds.
  std::function<uint32_t()> clockMs;

  // Input: the poll of the frame's start, and an action pressed now (prev false) or at
  // the previous poll (prev true).
  std::function<void()> pollInput;
  std::function<bool(int action, bool prev)> isActionPressed;

  // Game logic: the script variables "save_enabled" and "menu_enabled", the push of
  // overlapping monsters, the HUD of the player's object, the live-monster count and
  // the play time the hero keeps.
  std::function<bool()> isSaveEnabled;
  std::function<bool()> isMenuEnabled;
  std::function<void()> pushApartMonsters;
  std::function<void(GAME_OBJECT& player)> drawHud;
  std::function<int()> liveMonsterCount;
  std::function<uint32_t()> playTimeMs;

  // Physics: one fixed step (force false from the frame), and the posing factor
  // between steps.
  std::function<void(bool isForced)> processPhysics;
  std::function<void(float factor)> setPhysicsInterpolation;

  // Saves and loads: each replaces the scene's own (scene/SceneFiles.h) when set;
  // empty, the scene saves, loads and quick-loads itself.
  std::function<bool(int slot)> saveGame;
  std::function<void(int slot)> loadGame;
  std::function<void()> quickLoad;
  std::function<void(const char* fileName)> loadLevel;
  // Game logic's script variable "gameDifficulty" (1 easy, 2 normal, 3 hard).
  std::function<uint32_t()> gameDifficulty;
  std::function<void(uint32_t difficulty)> setGameDifficulty;
  // What a load draws (LoadPicture), and what it leaves to others once the objects are
  // read: ZLod3 precaching, environment maps, the vegetation grid.
  std::function<void(LoadPicture picture, const char* textureName, float fraction)> drawLoadPicture;
  std::function<void()> postLoad;
  // The camera element of a document, handed on as it is read.
  std::function<void(const SceneCamera& camera)> loadSceneCamera;
  // The wallmark pools through a stream (direction set by the caller); empty: the
  // bytes of the last wallmarks element read are kept and written back.
  std::function<void(SerialStream& stream)> serializeWallmarks;
  // The level lightmap: the "lightmap" element of lighting is handed on as it is read,
  // and its text (no line end) put back when the scene is written. Empty: the element
  // is kept as read and written back. freeLevelResources frees the map.
  std::function<void(const platform::XmlNode& element)> readLightmap;
  std::function<std::string()> writeLightmap;
  // A save slot's thumbnail (256 x 128 x 4 bytes) becomes the save-shot texture;
  // resetSaveShot puts "newsave" back.
  std::function<void(const std::vector<uint8_t>& pixels)> showSaveShot;
  std::function<void()> resetSaveShot;
  // Tests only: called once a save's header is on the disk (flushed and synced), before
  // the document is written; a test stops or kills the writer there.
  std::function<void()> savedFirstBlock;
  // What clearing the whole scene releases of others (gib balls, the player body,
  // wallmarks, lightmap, sounds, the search list, meshes, materials, textures);
  // clType as SCENE.Delete got it.
  std::function<void(int clType)> freeLevelResources;
  // Clearing the whole scene, once its objects are deleted and the search list is cut
  // back: the unreferenced meshes, materials and textures go (all of them when clType's
  // second byte is set).
  std::function<void(int clType)> purgeLevelResources;
  std::function<void()> releaseSkyTextures;

  // Render device: the view from a matrix, the view matrix as it stands, the frame's
  // visibility and updates (with the post-process effect), the drawing, the 2D layer's
  // state around the interface objects, and the screen grab (w x h x 4 bytes, blue,
  // green, red, alpha, rows bottom up).
  std::function<void(const core::Matrix4x4& world)> setViewFromMatrix;
  std::function<core::Matrix4x4()> viewMatrix;
  // The view's translation (elements 12 to 14) and the eye in the world, once per frame
  // for the device to keep (culling and sorting measure from the eye).
  std::function<void(const core::vec3_t& viewTranslation, const core::vec3_t& eyePosition)> keepEye;
  std::function<void(const char* effectName)> beginFrame;
  std::function<void()> renderFrame;
  std::function<void()> beginInterfaceLayer;
  std::function<void()> endInterfaceLayer;
  std::function<bool(int& width, int& height, std::vector<uint8_t>& pixels)> grabScreen;
  // The name of a mesh node's mesh resource (SceneObjectList::CloneMesh).
  std::function<const char*(const LINK& meshNode)> meshName;

  // Sound: the room environment, the listener, the manager's update, and the release
  // of the sources owned by deleted nodes.
  std::function<void(int environment)> setRoomEnvironment;
  std::function<void(core::vec3_t position, core::vec3_t at, core::vec3_t up)> setListener;
  std::function<void(uint32_t nowMs)> updateSound;
  std::function<void(const LINK* const* owners, int ownerCount)> releaseSounds;

  // Console display: a timed line (empty: the console's log), the 2D state, the
  // console itself, text in the 1024 x 768 space, and the console's line height.
  std::function<void(const char* text, int kind)> notify;
  std::function<void()> begin2D;
  std::function<void()> drawConsole;
  std::function<void(float x, float y, const char* text, core::vec3_t colour, float size)> drawString;
  std::function<float()> lineHeight;

  // The local time of screenshot names and save headers; empty: the system's (with
  // its milliseconds in saves; an injected time has none).
  std::function<std::tm()> localTime;
};

class Scene;

// The pool: templates SCENE.CloneObject copies; never drawn or updated. main keeps it
// as an engine-wide object of its own, which the scene uses (Scene::UsePool).
class SceneObjectList {
 public:
  SceneObjectList() = default;
  // Deletes the templates; a scene that used the list goes back to its own, empty one.
  ~SceneObjectList();
  SceneObjectList(const SceneObjectList&) = delete;
  SceneObjectList& operator=(const SceneObjectList&) = delete;

  bool Add(GAME_OBJECT* object);  // false for null
  // A copy of the whole chain of the first object named exactly name (EM_CREATE posted
  // to the copy when it has a controller); null when none.
  GAME_OBJECT* Clone(const char* name) const;
  GAME_OBJECT* Find(const char* name) const;
  std::vector<GAME_OBJECT*> objects;

 private:
  friend class Scene;
  Scene* user = nullptr;
};

// The clock of one frame, apart from the scene so its rules can be tested alone.
// Frame time of a frame of d real ms at speed s: d * s through a 64-bit integer, so a
// negative speed wraps to a huge unsigned time (NaN counts 0); a frame over 50 ms
// counts that integer * (1000 / d) * 0.05 ms, the float quotient as it always was.
uint32_t ScaledFrameTime(uint32_t realMs, float gameSpeed);
// The physics steps of an accumulator: one per k >= 1 with 33 k below it.
int PhysicsStepCount(int accumulatorMs);
// The accumulator after n steps of 1000 / 30 ms (integer division of the sum).
int ConsumePhysicsSteps(int accumulatorMs, int stepCount);

// Stage counters of the statistics line, ms since the last line.
struct StageTimes {
  int phys = 0, ai = 0, player = 0, calc = 0, render = 0;
};

class Scene {
 public:
  explicit Scene(SceneHooks sceneHooks = {});
  // Deletes every listed and pooled object (so their handles go back) with the hooks
  // silenced: the sound manager and the devices are gone by then.
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // main fills the hooks once the objects they reach exist.
  void SetHooks(SceneHooks sceneHooks) { hooks = std::move(sceneHooks); }

  // One frame; the shell calls it once per frame.
  void Frame();
  bool IsSwapSkipped() const { return swapSkipCount > 0; }
  // The shell's shutdown: queues the deletion of everything (never delivered).
  void DeleteAllObjects() { Delete(kDeleteAll); }

  // Levels (scene/LevelLoad.cpp). A load into an empty scene is fresh: the loading
  // screen, two passes over the document (the first takes the search list, the
  // includes and the loading screen and counts the objects), PostLoad and 300 physics
  // steps. A load while a level is present merges the document's objects in one pass.
  // Both read every file through the search list; bad data is logged and skipped.
  void LoadLevel(const char* fileName);
  void LoadLevelFromText(std::string_view text);
  void PostLoad();

  // The scene document (scene/SceneXmlWriter.cpp): the whole level as a save writes it,
  // lines ending "\n\r". Allocates as it grows; a few MB for a big level.
  std::string WriteSceneXml() const;
  // One object element from an "object" element into the list of that kind (0 static,
  // 1 dynamic, 5 pool, 2 interface), EM_CREATE posted (but to pool objects) and the
  // saved state restored; null when the element is no object or has no position.
  GAME_OBJECT* ReadObjectXml(const platform::XmlNode& element, int listKind);

  // Save games in <game folder>/saves (scene/SaveGames.cpp). slot -1 the quick save,
  // 0 .. 999 "savegame_%.3d.sav". A save is written beside the old one and renamed
  // over it, so a failed save leaves the old one whole; false when anything failed.
  [[nodiscard]] bool SaveGame(int slot);
  void LoadGame(int slot);
  void QuickLoad();
  int GetSlotCount();
  void SetActiveSlot(int slot, bool isShotLoaded);
  // The active slot's text, at most 32 bytes and a zero into out (33 bytes).
  void GetSaveText(char* out);
  void CallSave();
  void CallLoad();

  uint32_t GetTime() const { return gameTimeMs; }
  uint32_t FrameTime() const { return frameTimeMs; }
  // The real clock read at the start of this frame (FrameClock): the game speed does not
  // apply; unchanged until the next frame.
  uint32_t FrameClock() const { return lastClockMs; }
  // The real milliseconds between this frame's clock and the one before.
  uint32_t RealFrameTime() const { return lastClockMs - previousClockMs; }
  int PhysicsAccumulator() const { return physicsAccumulatorMs; }

  // Messages. PostMessage: a record with p_target 0 is aimed by name (static, dynamic,
  // then interface chains) and the handle is written back into m; false (dropped) when
  // no object has the name. Main thread only.
  bool PostMessage(message& m);
  // Delivers the records queued when it starts, once per frame from Frame.
  void DispatchMessages();
  const std::vector<message>& Queue() const { return queue; }

  // Lists.
  void Add(GAME_OBJECT* object, int objectClass);
  GAME_OBJECT* CloneObject(const char* name, int addDynamic = kListDynamic);
  LINK* CloneMesh(const char* objectName, const char* meshName) const;
  // The mesh resource's name of a mesh node, null when the hook knows none.
  const char* MeshNameOf(const LINK& meshNode) const { return hooks.meshName ? hooks.meshName(meshNode) : nullptr; }
  void DeleteObject(LINK* node);  // posts EM_DESTROY; null does nothing
  void DeleteObjectNow(GAME_OBJECT* object);
  void Delete(int clType = kDeleteAll);
  void Load(const char* levelName);
  void FreeScene(int clType);

  GAME_OBJECT* FindObjectByName(const char* name) const;
  // The handle of each named object in handles[i] (0 where none has the name): the
  // lists of objects that lights and render-target boxes keep.
  void FindObjectHandles(const std::vector<std::string>& names, uint32_t* handles) const;
  GAME_OBJECT* FindObjectByUID(uint32_t uid) const;
  // The live monsters as game logic counts them (its liveMonsterCount hook); 0 without it.
  int LiveMonsterCount() const;
  bool IsValidDynamicObject(const GAME_OBJECT* object) const;
  bool IsValidObject(const LINK* node) const;
  int CollectObjectsNear(float x, float y, float z, float radius, GAME_OBJECT** out, int superclass, int objectClass,
                         int count, int maxCount) const;
  // The nearest hit of the segment pos .. pos + dir * maxDist: the rooms' static
  // geometry (unless kRaySkipRooms), then, unless isGeometryOnly, the dynamic objects up
  // to the room hit. boneNumber is the occluder id of an occluder hit; triangle -1 for
  // a dynamic hit.
  GAME_OBJECT* GetRayCollision(const core::vec3_t& pos, const core::vec3_t& dir, core::vec3_t& point,
                               int& boneNumber, int& triangle, const GAME_OBJECT* ignored, float maxDist,
                               bool isGeometryOnly = false, int flags = 0);
  // Script window functions: a new object of one bone whose box is the window, named
  // after the script name without ".scv", with its controller from that name and a
  // child made by the window kind registered for "text_window", "interface_plane" or
  // "avi_plane" (scene/NodeServices.h); until that kind has registered the object comes
  // without the child, and the log says so. With a parent the window hangs on it;
  // without one it joins the interface list in depth order.
  GAME_OBJECT* CreateTextWindow(GAME_OBJECT* parent, const char* text, int x, int y, int dx, int dy, int charSize,
                                int align, const char* scriptName);
  // Would take the text from the string table by number; that lookup never answers,
  // so nothing is made.
  GAME_OBJECT* CreateTextWindowi(int textId, int x, int y, int dx, int dy, int charSize, int align,
                                 const char* scriptName);
  GAME_OBJECT* CreateIFWindow(GAME_OBJECT* parent, const core::vec3_t& position, const core::vec3_t& size,
                              const core::vec3_t& uvPosition, const core::vec3_t& uvSize, const char* texture,
                              const char* scriptName);
  GAME_OBJECT* CreateAviWindow(const core::vec3_t& position, const core::vec3_t& size, const core::vec3_t& uvPosition,
                               const core::vec3_t& uvSize, bool isKeyed, const char* aviName, const char* scriptName);

  // The interface objects from last to first, those whose bone-0 box reaches the
  // 1024 x 768 layer updated and rendered.
  void DrawInterfaceLayer();

  void SetCamObject(GAME_OBJECT* object) { cameraObject = object; }
  GAME_OBJECT* CamObject() const { return cameraObject; }
  void SetCursorType(int type);
  int GetCursorType() const { return cursorType; }
  void SetCursorPosition(const core::vec3_t& position);
  void SetCursorObject(GAME_OBJECT* object) { cursorObject = object; }
  GAME_OBJECT* CursorObject() const { return cursorObject; }
  void SetHoveredObject(GAME_OBJECT* object) { hoveredObject = object; }
  GAME_OBJECT* HoveredObject() const { return hoveredObject; }

  // The eye of the last frame, from the render device's view (step 10 of the frame).
  const core::vec3_t& EyePosition() const { return eyePosition; }

  // The lists change only through Add, CloneObject, the deletions and the clearing.
  const std::vector<GAME_OBJECT*>& StaticObjects() const { return staticObjects; }
  const std::vector<GAME_OBJECT*>& DynamicObjects() const { return dynamicObjects; }
  const std::vector<GAME_OBJECT*>& InterfaceObjects() const { return interfaceObjects; }
  const SceneObjectList& Pool() const { return *pool; }
  // From now on the templates live in list (which must be empty); until list goes.
  void UsePool(SceneObjectList& list);

  AreaManager areas;

  std::string levelName;  // what the next EM_LOADLEVEL loads; <= 255 characters
  int swapSkipCount = 0;
  bool isSaveRequested = false;
  int saveSlot = kQuickSaveSlot;
  int activeSaveSlot = 0;
  bool isPaused = false;  // set while m_gamespeed is 0; game logic reads and clears it
  bool isPlayerView = true;
  bool isLevelPresent = false;
  core::vec3_t ambientColour{0.5f, 0.5f, 0.5f};
  float ambientAlpha = 1.0f;

  // What the scene document carries beside the objects and rooms.
  bool hasOwnRooms = false;   // the level defines its rooms (else one default room)
  std::string loadingScreen;  // texture name; empty: "loading_screen" at the next load
  SceneCamera camera;
  SceneFog fog;
  core::StringTable stringTable;
  // Elements whose readers have not registered, kept as read so a save loses nothing:
  // the lightmap element inside lighting, and the wallmark bytes (as hex CDATA).
  std::string lightmapXml;
  std::string wallmarkHex;
  // Entries of the search list that are the engine's own, counted when the first level
  // starts; clearing the scene cuts the list back to them. -1 until then.
  int engineResourceCount = -1;
  // Bytes of the textures uploaded since the last fresh load started; the render
  // device adds to it, the load-time line reports it.
  uint32_t loadTextureBytes = 0;

  // Statistics, as the last line showed them.
  const std::string& FpsText() const { return fpsText; }
  const StageTimes& Stages() const { return stages; }
  int ScreenshotNumber() const { return screenshotNumber; }

 private:
  void QuickKeys();
  void StepClock();
  void StepPhysics();
  void FollowCamera();
  void FindEyeRoom();
  void UpdateListener(const core::Matrix4x4& view);
  void WritePendingSave();
  void DrawLayers();
  void CountFrame();
  void DrawTexts();
  void TakeScreenshot();
  // The hook's local time, else the system's with its milliseconds (0 otherwise).
  std::tm LocalTime(int* milliseconds) const;
  void Notify(const char* text, int kind) const;
  uint32_t Clock() const;

  // The document readers (scene/SceneXmlReader.cpp) and the load's passes.
  enum class ReadPass { First, Second, Merge };
  void ReadSceneFile(const char* fileName);
  void ReadSceneXml(const char* fileName, std::string_view text);
  bool ParseDocument(const char* fileName, std::string_view text, platform::XmlDocument& document);
  void ReadDocument(const char* fileName, const platform::XmlDocument& document);
  void ReadSceneRoot(const char* fileName, const platform::XmlNode& root);
  void StartDocumentBudget();  // a read of a level's own document begins
  void ReadIncludes(const platform::XmlNode* first);
  void ReadObjectList(const platform::XmlNode* first, const char* elementName, int listKind);
  void ReadCamera(const platform::XmlNode* first);
  void ReadLighting(const platform::XmlNode* first);
  void ReadFog(const platform::XmlNode* first);
  void ReadWallmarks(const platform::XmlNode* first);
  void PlaceStaticObject(GAME_OBJECT& object, const platform::XmlNode& element);
  const char* CurrentDocument() const;  // the document being read, for log lines
  void RunLoad(const std::function<void()>& readDocument, const char* name, bool isFile);
  void DrawLoadPicture(LoadPicture picture, const char* textureName = "", float fraction = 0.0f) const;
  void AppendObjectList(std::string& text, const char* elementName, const std::vector<GAME_OBJECT*>& list,
                        int listKind) const;
  std::string SaveFolder() const;

  ReadPass readPass = ReadPass::Second;
  int loadObjectCount = 0;     // child nodes of the list elements, counted in pass 1
  int loadObjectProgress = 0;  // of them handled in pass 2
  std::vector<std::string> openDocuments;  // the include chain being read, outermost first
  std::vector<std::string> openFiles;      // the chain's files (ResourceFile::Identity)
  int documentsRead = 0;                   // files read in this read of a level
  bool isBudgetLogged = false;             // the refusal past the budget was logged
  // The files pass 1 of a fresh load parsed, by the file found (ResourceFile::Identity),
  // for pass 2 to read again; dropped when the load ends.
  struct ParsedDocument {
    std::string identity;
    std::unique_ptr<platform::XmlDocument> document;
  };
  std::vector<ParsedDocument> passOneDocuments;

  void DeliverMessage(const message& record);
  void RemoveOrdinaryMessages();
  void DeleteAll(std::vector<GAME_OBJECT*>& list);  // DeleteObjectNow, newest first
  // What the node services tell of every node that goes: the lists and pointers forget
  // it and its sounds are released (unless DeleteObjectNow has done that already).
  void ForgetNode(LINK& node);
  void Listed(GAME_OBJECT* object) { listedNodes.insert(object); }
  friend class SceneObjectList;
  void InsertSorted(std::vector<GAME_OBJECT*>& list, GAME_OBJECT* object);
  GAME_OBJECT* MakeWindow(GAME_OBJECT* parent, const char* tag, const WindowSetup& setup,
                          const core::vec3_t& corner, const char* objectName, const char* scriptName);

  SceneHooks hooks;
  std::thread::id mainThread;
  NodeServices* services;  // told of every node that goes; the scene's own seam
  std::vector<GAME_OBJECT*> staticObjects;
  std::vector<GAME_OBJECT*> dynamicObjects;
  std::vector<GAME_OBJECT*> interfaceObjects;  // ascending bone-0 z
  SceneObjectList ownPool;  // the pool until main hands its own
  SceneObjectList* pool = &ownPool;
  std::vector<const LINK*> ownerScratch;       // DeleteObjectNow's, kept to spare allocations
  std::vector<message> queue;
  size_t dispatchIndex = 0;  // the record being handled while DispatchMessages runs
  bool isDispatching = false;
  // Every entry of the four lists, by address: a node that goes is looked up here
  // first, so most deletions cost one probe. Addresses, not LINK pointers, because a node
  // may be reported from the LINK destructor, when it is no longer a GAME_OBJECT.
  std::unordered_set<const void*> listedNodes;
  bool isReleasingSounds = true;                // false inside DeleteObjectNow

  GAME_OBJECT* cameraObject = nullptr;
  GAME_OBJECT* cursorObject = nullptr;
  GAME_OBJECT* hoveredObject = nullptr;
  int cursorType = 0;
  core::vec3_t eyePosition;

  uint32_t gameTimeMs = 0;
  uint32_t frameTimeMs = 0;
  uint32_t lastClockMs = 0;
  uint32_t previousClockMs = 0;
  int physicsAccumulatorMs = 0;
  StageTimes stages;
  std::string fpsText;
  uint32_t fpsWindowStartMs = 0;
  uint32_t framesInWindow = 0;
  int screenshotNumber = 0;
};

// The screenshot file: the 18-byte TGA header of an uncompressed true-colour picture
// of width x height at 32 bits, then the pixels as they are.
std::vector<uint8_t> MakeTga(int width, int height, const std::vector<uint8_t>& pixels);
// "screen__<year>-<mm>-<dd>__<hh>-<mm>-<ss>__<number>.tga"
std::string ScreenshotName(const std::tm& localTime, int number);

}  // namespace scene
