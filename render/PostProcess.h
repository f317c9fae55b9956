// Post-process effects: the scene is drawn into the main render target, then an effect,
// a chain of one to eight full-screen passes, turns that picture into the image on the
// screen. Each pass draws one quad with a vertex program and the path's fragment stage,
// reading the main picture, the previous pass's picture or the sepia ramp; every pass
// but the last draws into a target of its own, the last one into the window.
//
// Effects come from the `postprocess` entries of "shader_setup.xml" (only the current
// render path's recipe is read). Which one runs is chosen by name every frame; the
// console variables e_* feed it. The scene pass itself is the main target's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/Xml.h"
#include "render/ShaderSetup.h"

namespace render {

class RenderDevice;
class RenderTarget;

constexpr int kMaxPostProcessEffects = 32;

// What a texture unit of a pass reads ("tex0" ... in the file).
enum PostProcessInput : int32_t {
  kInputNone = 0,
  kInputMain = 1,   // "main": the main target's picture
  kInputPrev = 2,   // "prev": the previous pass's target
  kInputSepia = 3,  // "sepia": the sepia ramp
};

// A setup's layout; of a pass it uses the programs, the blend (stored only), the three
// texture-shader arrays, renderTarget (a RenderTarget, owned, for every pass but the
// last) and inputs.
using PostProcessEffect = ShaderSetup;

// The sampling offsets of units 2 and 3 of an effect's quad, from e_effect_param_0 and
// e_effect_param_1 and the main target's width: they circle the picture as the
// parameters move.
struct MovingOffsets {
  float o0[2];
  float o1[2];
};
MovingOffsets ComputeMovingOffsets(float param0, float param1, float width);

class PostProcessManager {
 public:
  // 32 empty effects.
  PostProcessManager();
  // Releases whatever is still loaded (programs and targets; the device's shutdown has
  // normally done so while its context lived).
  ~PostProcessManager();
  PostProcessManager(const PostProcessManager&) = delete;
  PostProcessManager& operator=(const PostProcessManager&) = delete;

  // (Re)loads the effects from "shader_setup.xml" for the device's render path. False
  // after the box of a missing file, a parse error or a content error; a pass target
  // that cannot be made fails without a box. Main thread, window context current.
  [[nodiscard]] bool LoadPostProcessSetups(RenderDevice& device);

  // Chooses the effect by name ("_default" when unknown, with a log line every frame),
  // applies the gamma, and begins the main target's scene at game time timeMs.
  void BeginFrame(const char* effectName, uint32_t timeMs);
  // Draws the scene into the main target (drawScene) and runs the effect's passes to the
  // window. Nothing at all when no effect was chosen.
  void RenderFrame();

  // The effect of that name (64 characters compared, case-sensitive), -1 when none.
  int FindEffect(std::string_view name) const;
  // The first pass among passes 0..3 of the loaded effects holding this program file.
  [[nodiscard]] bool FindVertexProgramUser(const char* fileName, int& effectIndex, int& passIndex) const;
  [[nodiscard]] bool FindFragmentProgramUser(const char* fileName, int& effectIndex, int& passIndex) const;

  // Deletes every effect's programs (each shared one once) and targets, and empties the
  // table. Without a GL table only the table is emptied.
  void Release();

  const PostProcessEffect& Effect(int index) const { return effects[index]; }
  int CurrentEffect() const { return currentEffect; }
  // The target a pass draws into; null for the last pass.
  RenderTarget* PassTarget(int effectIndex, int passIndex) const;

  // The scene pass into the main target, run by RenderFrame before the effect's passes
  // (the main target's RenderScene; tests draw a picture of their own). Empty: the main
  // target keeps what BeginScene left in it.
  std::function<void(RenderTarget& mainTarget)> drawScene;

 private:
  enum class ReadResult { Read, Failed, TargetFailed };
  ReadResult ReadEffects(const platform::XmlDocument& document);
  ReadResult ReadEffect(const platform::XmlNode& element, PostProcessEffect& effect);
  ReadResult ReadPass(const platform::XmlNode& element, PostProcessEffect& effect, int passIndex);
  void DrawPass(const PostProcessEffect& effect, int passIndex);
  void BindInputs(const PostProcessEffect& effect, int passIndex, bool isBinding);

  std::unique_ptr<PostProcessEffect[]> effects;  // kMaxPostProcessEffects, empty name ends
  int currentEffect = -1;
  RenderDevice* device = nullptr;  // the device of the last load
  int loadedRenderPath = 4;        // the path the fragment objects were made for
  using SecondaryColour = void (*)(float red, float green, float blue);
  SecondaryColour secondaryColour = nullptr;  // glSecondaryColor3fEXT, null when absent
};

}  // namespace render
