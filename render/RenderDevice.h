// The render device: owns the GL context of the game window and everything living as
// long as it: the entry-point table and extensions, the render path, the shader setups,
// the system textures and sky meshes (SystemTextures.cpp), the main and shadow render
// targets, the post-process effects it loads into the manager it is given, the
// vegetation manager, the default state, the camera record, gamma and screen grabs, and
// the GL resource helpers every texture and buffer goes through.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/Matrix.h"
#include "core/Shell.h"
#include "render/RenderTarget.h"
#include "render/TextureImage.h"
#include "render/VertexBuffer.h"

namespace scene {
class GAME_OBJECT;
struct SceneCamera;
}

namespace render {

class MaterialManager;
class MeatCache;
class PostProcessManager;
class TextureManager;

// The engine-wide objects built before the device that its start fills: the system
// textures go to the texture manager, the material "invalid" to the material manager,
// the sky meshes to the mesh cache, the effects to the post-process manager. A null one
// is skipped (tests that need only part of the start).
struct DeviceResources {
  TextureManager* textures = nullptr;
  MaterialManager* materials = nullptr;
  MeatCache* meshes = nullptr;
  PostProcessManager* postProcess = nullptr;
};

// What the device makes at start that no data file provides, as GL texture names (0
// until made), the id of the material "invalid" and the mesh-cache slots of the sky.
// One record for the process, as the drawing code reads it from everywhere.
struct SystemTextures {
  uint32_t normalization = 0;  // cube map 6 x 64 x 64 RGB: the direction through each texel
  uint32_t specular = 0;       // 1-D 64 luminance: (i / 63)^16
  uint32_t sepia = 0;          // 1-D 256 RGB: the post-process input "sepia"
  uint32_t invalid = 0;        // 16 x 16 magenta and black: stands in for missing textures
  uint32_t skyCube = 0;        // "sky_cube": the default environment cube map
  uint32_t newSave = 0;        // "newsave": the picture of an empty save slot
  uint32_t currentSave = 0;    // the save picture shown now; "newsave" at start
  uint32_t sysSave = 0;        // "_sys_save": receives a save's thumbnail
  int32_t invalidMaterial = 0;  // id of the material "invalid"; 0 none
  int32_t skyMesh = -1;         // "sky.MEAT3" in the mesh cache, -1 when missing
  int32_t cloudMesh = -1;       // "oblako.MEAT3", the cloud layer
};

extern SystemTextures systemTextures;

// The blend modes of shader passes, by the names "shader_setup.xml" gives them.
enum class BlendMode : int32_t {
  None = 0,         // "none"
  Add = 1,          // "add": one, one
  Modulate = 2,     // "modulate": dst colour, zero
  Decal = 3,        // "decal": src alpha, 1 - src alpha
  DecalAdd = 4,     // "decal_add": src alpha, one
  Env = 5,          // "env": 1 - dst colour, one
  DstAlpha = 6,     // "dst_alpha": dst alpha, one
  ModulateAdd = 7,  // "modulate_add": dst colour, one
};

// How the start-up read of "shader_setup.xml" ended.
enum class ShaderSetupLoad {
  Loaded,
  FileNotFound,  // the box "Shader setup file not found" has been shown
  Failed,        // a parse or content error; its box has been shown
};

// The sizes of the main target by r_mode (0 .. 7); the window keeps the display mode.
struct TargetMode {
  int32_t width;
  int32_t height;
};
constexpr TargetMode kTargetModes[] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},
                                       {1280, 960},  {1600, 1200}, {1920, 1440}, {2048, 1536}};
constexpr int kTargetModeCount = 8;

// base_dir in Windows-1251 (the game folder before the console sets it): the folder
// the device adds its own folders and packs under.
std::string BaseDirCp1251();

class RenderDevice {
 public:
  RenderDevice();
  ~RenderDevice();
  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;

  // The managers the start fills; set once before Init.
  void UseResources(const DeviceResources& value) { resources = value; }
  const DeviceResources& Resources() const { return resources; }

  // The whole start, in its fixed order: the base folder on the search list, the
  // context with the GL table and our WGL string, the default state, the render path,
  // the shader setups, the system textures and sky meshes, the render targets, the
  // post-process effects, the vegetation, the filtering report and the wallmarks
  // ("Render: ..." lines to the console and log.out). On failure the message box has
  // been shown and false is returned; when not even a window context could be made, the
  // quit request has been posted as well.
  [[nodiscard]] bool Init(const core::ViewRect& windowRect);

  // Releases what Init made, in its fixed order, and deletes the context last; safe
  // after a failed or partial Init. No program, target or system texture of the device
  // outlives it.
  void Shutdown();

  // Makes the window's context current again after drawing into a target, drawing
  // into the back buffer and reading the front one.
  void MakeWindowCurrent();

  // "main_render_target" (r_mode's size, rectangle texture, r_samples) and
  // "main_shadow_target" (256 x 256, border clamp, shadow casters), made by Init.
  std::unique_ptr<RenderTarget> mainTarget;
  std::unique_ptr<RenderTarget> shadowTarget;
  // The environment points' 64 x 64 target; made at the first cube map, kept to the end.
  std::unique_ptr<RenderTarget> environmentTarget;
  // The console's line height: 22 when the main target runs in mode 0, else 16.
  int consoleLineHeight = 16;

  // Stores the size and sets the state every pass starts from.
  void SetDefaultState(int width, int height);

  // Init's filtering step: the anisotropy level from r_anisotropy truncated (a negative
  // value takes the render path's default), then the line "Render: set filtering
  // quality %s, aniso %s, msaa %s" with r_trilinear and the main target's samples.
  void ReportFiltering(int samples);

  // System textures, sky and gamma (SystemTextures.cpp). CreateSystemTextures and
  // LoadSkyMeshes run once from Init; RestoreSystemResources after the managers were
  // cleared whole (a full scene clear), so "invalid" and the sky exist again.
  void CreateSystemTextures();
  void LoadSkyMeshes();
  void RestoreSystemResources();
  // Sets the display gamma from r_gamma when the variable was modified (held to 0.4 ..
  // 4.0). A window system that refuses the ramp is logged once; the game goes on.
  void ApplyGamma();
  // The back buffer scaled to width x height, 4 bytes a pixel (blue, green, red, alpha
  // 255), rows from the bottom up, into pixels (width * height * 4 bytes). False when a
  // size is below 1 (nothing read) or the scaling failed. Reads the whole viewport:
  // costs a pipeline stall, so never per frame.
  [[nodiscard]] bool GrabScreen(int width, int height, uint8_t* pixels);

  // Once per frame from the shell: the GL viewport and the stored size.
  void SetViewport(const core::ViewRect& viewport);

  // The camera of the shell's start: identity view, field of view 55, turned 90 degrees
  // about y and -90 about x, then moved 200 units back along its viewing axis.
  void SetDefaultCamera();

  // The one camera: view matrix (column order), scale and vertical field of view.
  core::Matrix4x4 view;
  float scale = 1.0f;
  float fieldOfViewDeg = 55.0f;
  // Written by the scene frame each frame: elements 12 to 14 of the view, and the world
  // position of the eye (what culling and sorting measure distances from).
  core::vec3_t viewTranslation;
  core::vec3_t eyePosition;

  // Camera operations (Camera.cpp); the script type CAMERA binds to the first five. None
  // allocates. Only SetCamera and SetViewFromMatrix touch GL (they load the view).
  // view = view * T(pivot) * R(angleDeg, axis) * T(-pivot).
  void RotateView(const core::vec3_t& axis, const core::vec3_t& pivot, float angleDeg);
  void RotateAD(const core::vec3_t& axis, const core::vec3_t& pivot, float angleDeg) {
    RotateView(axis, pivot, angleDeg);
  }
  // Moves the camera along its viewing direction: adds to the view-space depth (m[14]).
  void MoveFVD(float distance) { view.m[14] += distance; }
  // Views from the object's bone 0; an object without bones leaves the camera alone.
  void SetCamera(const scene::GAME_OBJECT& object);
  // view = Rz * Ry * Rx of the angles in degrees, with position as the view translation
  // (not the eye position).
  void BuildViewFromAngles(const core::vec3_t& position, const core::vec3_t& anglesDeg, float fovDeg);
  void PlaceCamera(float fovDeg, const core::vec3_t& position, const core::vec3_t& anglesDeg) {
    BuildViewFromAngles(position, anglesDeg, fovDeg);
  }
  // The field of view; position = the view translation, angles = the view's Euler angles
  // in degrees.
  double GetCamera(core::vec3_t& position, core::vec3_t& anglesDeg) const;
  // Takes a level's camera: the scene's own record when its flag is set, else the given
  // one. The scene's camera element carries no scale, so the scale returns to 1.
  void LoadSceneCamera(const scene::SceneCamera& given, const scene::SceneCamera& sceneOwn);
  // The view of something placed by the world matrix m: from one z-axis length behind its
  // translation, looking along its -z axis, its y axis up; then loads the view into GL.
  void SetViewFromMatrix(const core::Matrix4x4& m);
  // What LoadViewMatrix hands GL: the view, or with a scale other than 1 the view times
  // diag(scale, scale, scale, 1) with m[12] and m[13] scaled once more (m[14] is not).
  core::Matrix4x4 ScaledViewMatrix() const;
  // Loads ScaledViewMatrix as the modelview matrix. Context current.
  void LoadViewMatrix() const;

  // Set by the render-path choice (RenderPath.h).
  int renderPath = 0;        // 0..5
  int maxHardwareBones = 0;  // bones a vertex program may skin with
  int textureUnits = 0;      // units a shader pass may bind, at most 16
  bool isArbFragmentProgramPath = false;  // paths 1, 4 and 5

  int Width() const { return width; }
  int Height() const { return height; }

  // Every texture's one road to GL: filters, wrap, mipmaps by the driver or GLU, and the
  // formats the driver lacks mapped to ones it has (palette to RGBA, NV signed to SNORM,
  // DSDT offset maps to RG SNORM). True when an upload call was made and GL reported no
  // error. Null gives false. Main thread, context current; logs nothing.
  [[nodiscard]] bool UploadTexture(const TextureImage* image);

  // Sum of uploaded bytes (mipmapped images count 1.5 times); the level loader zeroes
  // and reports it.
  int32_t textureMemoryBytes = 0;
  // Set at the end of Init from r_anisotropy; 0 before, so textures made during the
  // start are uploaded without anisotropy.
  int32_t anisotropyLevel = 0;

  // Reads "shader_setup.xml" for the chosen path (after ChooseRenderPath): adds
  // "shaders.ezd" or the "shaders" folder to the search list, fills the shader tables
  // and loads every program. Shows a box on any failure.
  [[nodiscard]] ShaderSetupLoad LoadShaderSetups();

  // Deletes every program of every setup, each shared one once, and empties both
  // tables. Once at shutdown.
  void ReleaseShaderSetups();

  // Index of the shader or setup of that name (32 and 64 characters compared), -1
  // when there is none. A linear walk: look up once at load and keep the index.
  int FindShader(std::string_view name) const;
  int FindShaderSetup(std::string_view name) const;

  // Modes 1..7 set the blend function and enable blending, 0 disables it, any other
  // number changes nothing.
  void SetBlendMode(int mode);

  void CreateBuffer(VertexBuffer& buffer);
  void DeleteBuffer(VertexBuffer& buffer);
  void BindBuffer(const VertexBuffer& buffer);
  void UnbindBuffer(int32_t isVertex);
  void* MapBuffer(const VertexBuffer& buffer);  // write-only
  void UnmapBuffer(const VertexBuffer& buffer);
  void UploadBuffer(const VertexBuffer& buffer, const void* data);  // replaces the content

 private:
  // The window's pixel format in WGL's terms: the context, the GL table, our WGL
  // string and its pixel-format extension. False after the message box.
  bool SetupPixelFormat();

  // Makes the material "invalid" over the "_invalid" texture.
  void CreateInvalidMaterial();
  // One sky mesh into the cache as a static buffer; its slot or -1.
  int LoadSkyMesh(const char* name);
  // The linear ramp (entry i = i * 256) back on the display.
  void RestoreLinearGamma();
  // Steps of Init: the two targets and the line naming the mode. False after the box.
  bool CreateTargets();

  DeviceResources resources;
  bool isGammaRefusalLogged = false;
  bool hasContext = false;
  int width = 0;   // pixels, refreshed every frame from the shell's viewport
  int height = 0;
};

}  // namespace render
