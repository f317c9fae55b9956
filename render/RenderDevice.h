// The render device: owns the GL context of the game window and everything living as
// long as it. So far: context, entry-point table and extensions, the render path, the
// shader setups, default state, viewport, the clear of each frame, the camera record,
// the main and shadow render targets, and the GL resource helpers every texture and
// buffer goes through.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/Matrix.h"
#include "core/Shell.h"
#include "render/RenderTarget.h"
#include "render/TextureImage.h"

namespace scene {
class GAME_OBJECT;
struct SceneCamera;
}

namespace render {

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

// One GL buffer object, owned by whoever embeds it (meshes, particles, wallmarks).
struct VertexBuffer {
  uint32_t name = 0;      // 0 when none
  int32_t isVertex = 1;   // positive: GL_ARRAY_BUFFER; 0: GL_ELEMENT_ARRAY_BUFFER
  int32_t isDynamic = 0;  // non-zero: stream draw; 0: static draw
  int32_t size = 0;       // bytes
};

// How the start-up read of "shader_setup.xml" ended.
enum class ShaderSetupLoad {
  Loaded,
  FileNotFound,  // the box "Shader setup file not found" has been shown
  Failed,        // a parse or content error; its box has been shown
};

// The colour a frame is cleared to before anything is drawn (RGB, 0..1).
constexpr float kClearRed = 0.10f;
constexpr float kClearGreen = 0.20f;
constexpr float kClearBlue = 0.40f;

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
  RenderDevice() = default;
  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;

  // Creates the context on the game window, loads the GL table, makes our WGL string,
  // sets the default state and chooses the render path ("Render: ..." lines to the
  // console and log.out). On failure the message box has been shown and false is
  // returned; when not even a window context could be made, the quit request has been
  // posted as well.
  [[nodiscard]] bool Init(const core::ViewRect& windowRect);

  // Releases what Init made; safe after a failed or partial Init.
  void Shutdown();

  // Makes the window's context current again after drawing into a target, drawing
  // into the back buffer and reading the front one.
  void MakeWindowCurrent();

  // "main_render_target" (r_mode's size, rectangle texture, r_samples) and
  // "main_shadow_target" (256 x 256, border clamp, shadow casters), made by Init.
  std::unique_ptr<RenderTarget> mainTarget;
  std::unique_ptr<RenderTarget> shadowTarget;
  // The console's line height: 22 when the main target runs in mode 0, else 16.
  int consoleLineHeight = 16;

  // Stores the size and sets the state every pass starts from.
  void SetDefaultState(int width, int height);

  // Once per frame from the shell: the GL viewport and the stored size.
  void SetViewport(const core::ViewRect& viewport);

  // Clears colour and depth of the back buffer.
  void ClearFrame();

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

  // Steps of Init: the two targets and the line naming the mode. False after the box.
  bool CreateTargets();

  // r_anisotropy truncated; a negative value takes the render path's default.
  void SetAnisotropyLevel();

  bool hasContext = false;
  int width = 0;   // pixels, refreshed every frame from the shell's viewport
  int height = 0;
};

}  // namespace render
