// The post-process manager: the reader of the `postprocess` entries of
// "shader_setup.xml", the choice of the frame's effect, and the passes that carry the
// main target's picture to the window.
//
// Three limits of the file are ours to decide, each refused with a log line or a box
// rather than read past: a 33rd effect is left out (one line), an input "prev" on pass 0
// (which has no previous pass) refuses the file, and an r_target_size below 1 (the
// settings dialog stores -1 for a list without a selection) gives 512.
#include "render/PostProcess.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "core/Log.h"
#include "render/GlExtensions.h"
#include "render/GlTable.h"
#include "render/RenderDevice.h"
#include "render/RenderPath.h"
#include "render/RenderTarget.h"
#include "render/ShaderSetupLocal.h"

namespace render {
namespace {

using platform::XmlNode;

constexpr int kSearchedPasses = 4;  // program sharing looks at passes 0..3 only
constexpr int kDefaultTargetSize = 512;
// ReadPass compares the index of a name in this list with kInputMain, kInputPrev and kInputSepia,
// so the order here must match those values.
constexpr const char* kInputNames[] = {"main", "prev", "sepia"};

float Variable(const core::ConsoleEntry* entry, float fallback) { return entry ? entry->Float() : fallback; }

// The cast holds because ReadPass stores nothing but a RenderTarget in this field. The pass owns
// it: Release and a repeated recipe delete it through this function.
RenderTarget* TargetOf(const ShaderPass& pass) { return static_cast<RenderTarget*>(pass.renderTarget); }

// Width and height of the passes' own targets: r_target_size truncated, 512 when below 1.
int TargetSize() {
  // The bounds are those of the whole int range, so a value such as -1 arrives unchanged and is
  // caught by the test below instead of being clamped to a size.
  const core::ConsoleEntry* variable = core::cvar::r_target_size;
  const int size = variable ? variable->ClampedInt(INT32_MIN, INT32_MAX) : kDefaultTargetSize;
  if (size >= 1) return size;
  WriteLogParams("r_target_size %d is no size; the post-process targets take %d.", size, kDefaultTargetSize);
  return kDefaultTargetSize;
}

// Finds the first pass that already uses a program file; field selects the vertex or the fragment
// name. The search ends at the first effect with an empty name, so used slots must stay
// contiguous. The two indices are written only on a match.
template <class Field>
bool FindProgramUser(const PostProcessEffect* effects, const char* fileName, Field field, int& effectIndex,
                     int& passIndex) {
  for (int e = 0; e < kMaxPostProcessEffects && effects[e].name[0] != '\0'; ++e) {
    for (int p = 0; p < kSearchedPasses; ++p) {
      if (std::strncmp(effects[e].passes[p].*field, fileName, 64) == 0) {
        effectIndex = e;
        passIndex = p;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// Two offsets in pixels, half a turn apart, at distances that swing between 1/128 and 3/128 of the
// width. With both parameters 0 and a width of 1024, a is 2 and b is 3, so the first offset is (0,
// 16) and the second about (0, -24).
MovingOffsets ComputeMovingOffsets(float param0, float param1, float width) {
  const float a = std::sin(param1) + 2.0f;
  const float b = std::cos(param1) + 2.0f;
  const float q = param0 + 3.1415927f;
  return MovingOffsets{{std::sin(param0) * a * width / 128.0f, std::cos(param0) * a * width / 128.0f},
                       {std::sin(q) * b * width / 128.0f, std::cos(q) * b * width / 128.0f}};
}

// The empty parentheses value-initialise the array, so the names start empty, and the searches
// rely on an empty name to know where to stop.
PostProcessManager::PostProcessManager() : effects(new PostProcessEffect[kMaxPostProcessEffects]()) {}

PostProcessManager::~PostProcessManager() { Release(); }

int PostProcessManager::FindEffect(std::string_view name) const {
  // A string_view need not end in a zero byte, which strncmp counts on, so the name is copied
  // first. Anything past 64 characters is dropped and plays no part in the comparison.
  const std::string given(name.substr(0, 64));
  for (int e = 0; e < kMaxPostProcessEffects && effects[e].name[0] != '\0'; ++e) {
    if (std::strncmp(effects[e].name, given.c_str(), 64) == 0) return e;
  }
  return -1;
}

bool PostProcessManager::FindVertexProgramUser(const char* fileName, int& effectIndex, int& passIndex) const {
  return FindProgramUser(effects.get(), fileName, &ShaderPass::vertexProgramName, effectIndex, passIndex);
}

bool PostProcessManager::FindFragmentProgramUser(const char* fileName, int& effectIndex, int& passIndex) const {
  return FindProgramUser(effects.get(), fileName, &ShaderPass::fragmentProgramName, effectIndex, passIndex);
}

// An index outside the arrays gives null, and so does a pass that was given no target of its own,
// such as the last one of an effect, which draws to the window.
RenderTarget* PostProcessManager::PassTarget(int effectIndex, int passIndex) const {
  if (effectIndex < 0 || effectIndex >= kMaxPostProcessEffects || passIndex < 0 || passIndex >= kMaxShaderPasses) {
    return nullptr;
  }
  return TargetOf(effects[effectIndex].passes[passIndex]);
}

// Passes that share a program file share one GL object: each is deleted once.
void PostProcessManager::Release() {
  // An empty function table means GL was never loaded or is gone; the deletes are then skipped,
  // but the targets and the slots are still cleared.
  const bool hasGl = gl.GetError != nullptr;
  std::set<uint32_t> deletedPrograms;
  std::set<uint32_t> deletedFragments;
  // ReadEffect writes the name before it reads a pass, so the named effect at which a load failed
  // is reached here too.
  for (int e = 0; e < kMaxPostProcessEffects && effects[e].name[0] != '\0'; ++e) {
    for (ShaderPass& pass : effects[e].passes) {
      if (hasGl && pass.vertexProgram != 0 && deletedPrograms.insert(pass.vertexProgram).second &&
          gl.DeleteProgramsARB) {
        gl.DeleteProgramsARB(1, &pass.vertexProgram);
      }
      if (hasGl && pass.fragmentObject != 0 && deletedFragments.insert(pass.fragmentObject).second) {
        // What fragmentObject names depends on the render path it was loaded for: a display list
        // on 0 and 2, an ATI shader on 3, an ARB program otherwise. The path remembered at load
        // time decides, since the device may be on another one by now.
        if (loadedRenderPath == 0 || loadedRenderPath == 2) {
          gl.DeleteLists(pass.fragmentObject, 1);
        } else if (loadedRenderPath == 3) {
          if (gl.DeleteFragmentShaderATI) gl.DeleteFragmentShaderATI(pass.fragmentObject);
        } else if (gl.DeleteProgramsARB) {
          gl.DeleteProgramsARB(1, &pass.fragmentObject);
        }
      }
      // A target's surface makes its own context current to go; without GL there is
      // none left to free.
      delete TargetOf(pass);
      pass.renderTarget = nullptr;
    }
  }
  for (int e = 0; e < kMaxPostProcessEffects; ++e) effects[e] = PostProcessEffect{};
  currentEffect = -1;
}

bool PostProcessManager::LoadPostProcessSetups(RenderDevice& renderDevice) {
  secondaryColour = nullptr;
  const GlLoader loader = CurrentGlLoader();
  // Fetched only where advertised: under glvnd any name gives a stub.
  if (loader && isExtensionSupported("GL_EXT_secondary_color", false)) {
    secondaryColour = reinterpret_cast<SecondaryColour>(loader("glSecondaryColor3fEXT"));
  }
  if (!secondaryColour) WriteLog("glSecondaryColor3fEXT not found; post-process passes get no secondary colour.");
  // Release has to run before loadedRenderPath is replaced below, because it picks the delete call
  // by the path the old objects were made for.
  Release();
  // A released target whose context was current leaves none; the new ones are made
  // from the window's.
  renderDevice.MakeWindowCurrent();
  device = &renderDevice;
  loadedRenderPath = renderDevice.renderPath;
  platform::XmlDocument document;
  if (ReadShaderSetupFile(document) != ShaderSetupLoad::Loaded) return false;
  // The error text is shared, so it is emptied before reading; otherwise a message from an earlier
  // load could be shown for this one.
  ShaderErrorText[0] = '\0';
  switch (ReadEffects(document)) {
    case ReadResult::Read: return true;
    // A target that could not be made ends the load without the error box, which is kept for
    // faults in the setup file.
    case ReadResult::TargetFailed: return false;
    case ReadResult::Failed: break;
  }
  ShowShaderSetupError();
  return false;
}

// Fills the effect slots from the front, in file order. The first entry that fails ends the
// reading, and the effects read before it stay in their slots until Release.
PostProcessManager::ReadResult PostProcessManager::ReadEffects(const platform::XmlDocument& document) {
  int effectIndex = 0;
  for (const XmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
    if (!node->IsElement() || node->Name() != "shaders_setup") continue;
    for (const XmlNode* child = node->FirstChildElement("postprocess"); child;
         child = child->NextSiblingElement("postprocess")) {
      // The limit is tested before the slot is touched, so nothing is written past the array. The
      // result is still Read: the effects that fitted remain usable.
      if (effectIndex == kMaxPostProcessEffects) {
        const char* name = child->Attribute("name");
        WriteLogParams("shader_setup.xml: more than %d post-process effects; \"%.64s\" and the later ones are left out.",
                       kMaxPostProcessEffects, name ? name : "");
        return ReadResult::Read;
      }
      PostProcessEffect& effect = effects[effectIndex];
      if (const ReadResult result = ReadEffect(*child, effect); result != ReadResult::Read) return result;
      // An entry without passes for this path takes no slot: the next one overwrites it.
      if (effect.passCount != 0) ++effectIndex;
    }
  }
  return ReadResult::Read;
}

PostProcessManager::ReadResult PostProcessManager::ReadEffect(const XmlNode& element, PostProcessEffect& effect) {
  const char* name = element.Attribute("name");
  if (element.AttributeCount() == 0 || !name) return ReadResult::Failed;
  CopyName(effect.name, name);
  // The element looked for is the one named for the loaded render path. An effect without such an
  // element is no error; its pass count stays 0, and ReadEffects then reuses the slot.
  const char* pathElement = kRenderPaths[loadedRenderPath].setupElement;
  for (const XmlNode* recipe = element.FirstChildElement(pathElement); recipe;
       recipe = recipe->NextSiblingElement(pathElement)) {
    const char* passes = recipe->Attribute("num_passes");
    if (recipe->AttributeCount() == 0 || !passes) return ReadResult::Failed;
    // A negative count would keep an effect with no passes to draw: it counts as none.
    effect.passCount = PassCountOf(passes, "effect", effect.name);
    // The count is checked before a pass is read, because isRead and effect.passes are indexed up
    // to it.
    if (effect.passCount > kMaxShaderPasses) return ReadResult::Failed;
    bool isRead[kMaxShaderPasses] = {};
    for (const XmlNode* pass = recipe->FirstChildElement(); pass; pass = pass->NextSiblingElement()) {
      if (pass->Name().compare(0, 4, "pass") != 0) continue;
      // The number follows the four letters, so "pass2" gives index 2. With num_passes at 2 only 0
      // and 1 are accepted, and that element is skipped without failing the file.
      const int passIndex = DecimalOf(pass->Name().c_str() + 4);
      if (passIndex < 0 || passIndex >= effect.passCount) continue;
      if (const ReadResult result = ReadPass(*pass, effect, passIndex); result != ReadResult::Read) return result;
      isRead[passIndex] = true;
    }
    LogMissingPasses("effect", effect.name, isRead, effect.passCount);
  }
  return ReadResult::Read;
}

PostProcessManager::ReadResult PostProcessManager::ReadPass(const XmlNode& element, PostProcessEffect& effect,
                                                            int passIndex) {
  if (element.AttributeCount() == 0) return ReadResult::Failed;
  ShaderPass& pass = effect.passes[passIndex];
  // The blend number is the index of the name less one and never below 0: index 3 gives 2, and
  // index 0 gives 0. Without the attribute the field keeps its value.
  if (const char* blend = element.Attribute("blend")) pass.blend = std::max(NameIndex(kBlendNames, blend) - 1, 0);
  if (pass.blend > static_cast<int32_t>(BlendMode::Decal)) pass.blend = 0;  // the four modes of effects

  const char* vp = element.Attribute("vp");
  if (!vp) return ReadResult::Failed;
  int userEffect = 0, userPass = 0;
  // The search also covers the earlier passes of this same effect, whose name is already in its
  // slot. Without a match null is passed, and no other pass's object is offered for sharing.
  bool isShared = FindVertexProgramUser(vp, userEffect, userPass);
  if (!LoadPassVertexProgram(vp, isShared ? &effects[userEffect].passes[userPass] : nullptr, pass)) {
    return ReadResult::Failed;
  }
  const char* fp = element.Attribute("fp");
  if (!fp) return ReadResult::Failed;
  isShared = FindFragmentProgramUser(fp, userEffect, userPass);
  if (!LoadPassFragmentStage(fp, loadedRenderPath, isShared ? &effects[userEffect].passes[userPass] : nullptr,
                             pass)) {
    return ReadResult::Failed;
  }

  // BindInputs uses the same bound, so the units filled here are exactly those it visits later.
  const int unitCount = std::min(device->textureUnits, 16);
  for (int unit = 0; unit < unitCount; ++unit) {
    char attribute[16];
    std::snprintf(attribute, sizeof attribute, "tex%d", unit);
    const char* value = element.Attribute(attribute);
    // A missing attribute leaves the unit without input, while a name that is not in the list
    // fails the whole file.
    pass.inputs[unit] = value ? NameIndex(kInputNames, value) : kInputNone;
    if (value && pass.inputs[unit] == kInputNone) return ReadResult::Failed;
    // Pass 0 has no previous pass whose picture it could read.
    if (pass.inputs[unit] == kInputPrev && passIndex == 0) {
      WriteLogParams("shader_setup.xml: post-process effect \"%s\" reads \"prev\" on its first pass.", effect.name);
      ShaderErrorText[0] = '\0';
      return ReadResult::Failed;
    }
  }

  // The last pass draws to the window and needs no target. This test relies on passCount being set
  // before the first pass is read.
  if (passIndex < effect.passCount - 1) {
    const char* size = element.Attribute("size");
    // The size is halved once for "half" and twice for "quarter": 512 becomes 256 or 128. Another
    // word counts as full size. Starting from 1, "half" gives 0, which Pbuffer::Create refuses.
    const int shift = !size ? 0 : std::strcmp(size, "half") == 0 ? 1 : std::strcmp(size, "quarter") == 0 ? 2 : 0;
    char targetName[80];
    std::snprintf(targetName, sizeof targetName, "%s_%d", effect.name, passIndex);
    delete TargetOf(pass);  // a recipe given twice makes its targets anew
    auto* target = new RenderTarget(targetName);
    // The pass takes the target before Create is tried, so Release frees it even when the surface
    // could not be made.
    pass.renderTarget = target;
    const int targetSize = TargetSize() >> shift;
    target->pbuffer->width = targetSize;
    target->pbuffer->height = targetSize;
    if (!target->pbuffer->Create()) return ReadResult::TargetFailed;
  }
  return ReadResult::Read;
}

// Picks the effect and opens the main target's scene; RenderFrame then draws with that choice.
// When "_default" is missing as well, currentEffect stays -1 and RenderFrame draws no scene.
void PostProcessManager::BeginFrame(const char* effectName, uint32_t timeMs) {
  currentEffect = FindEffect(effectName ? effectName : "");
  if (currentEffect < 0) {
    WriteLogParams("Post process shader %s not found, using default", effectName ? effectName : "");
    currentEffect = FindEffect("_default");
  }
  if (core::cvar::r_effect) core::cvar::r_effect->modified = false;
  // The device is known only once LoadPostProcessSetups has run; before that, choosing the effect
  // is all this call does.
  if (!device) return;
  device->ApplyGamma();
  RenderTarget* const main = device->mainTarget.get();
  if (!main) return;
  main->viewMatrix = device->view;
  main->drawMode = DrawMode::Normal;
  main->BeginScene(timeMs);
}

void PostProcessManager::RenderFrame() {
  if (!device || !device->mainTarget) return;
  // The count can be 0 for an effect that was found by name: when the last entry of the file has
  // no passes for this path, its slot keeps the name.
  if (currentEffect < 0 || effects[currentEffect].passCount == 0) {
    // Nothing reaches the window; what is drawn after the effect (the interface, the
    // console) still goes there, not into the main target.
    device->MakeWindowCurrent();
    return;
  }
  RenderTarget& main = *device->mainTarget;
  // Wireframe is meant for the scene alone. The polygon mode outlasts the frame in its context, so
  // it is set back to filled as soon as the scene is drawn.
  const bool isWireframe = Variable(core::cvar::r_wireframe, 0.0f) != 0.0f;
  if (isWireframe) gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  if (drawScene) drawScene(main);
  if (isWireframe) gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // In copy mode the colour texture holds the scene only after this blit, so it has to come before
  // the first pass samples it.
  if (main.pbuffer->isCopyMode) main.pbuffer->CopyToTexture(kPbufferFront);
  const PostProcessEffect& effect = effects[currentEffect];
  // The passes run in ascending order because "prev" reads the picture the pass before has just
  // drawn.
  for (int p = 0; p < effect.passCount; ++p) DrawPass(effect, p);
}

// Called twice by DrawPass with the same arguments apart from isBinding, so both rounds choose the
// same source for each unit and the second undoes what the first bound.
void PostProcessManager::BindInputs(const PostProcessEffect& effect, int passIndex, bool isBinding) {
  const ShaderPass& pass = effect.passes[passIndex];
  Pbuffer* const main = device->mainTarget->pbuffer.get();
  RenderTarget* const previous = passIndex > 0 ? TargetOf(effect.passes[passIndex - 1]) : nullptr;
  const bool isAtiPath = loadedRenderPath == 3;
  const int unitCount = std::min(device->textureUnits, 16);
  for (int unit = 0; unit < unitCount; ++unit) {
    if (gl.ActiveTextureARB) gl.ActiveTextureARB(GL_TEXTURE0_ARB + unit);
    // Without a previous target, as on pass 0 or after a pass missing from the recipe, "prev"
    // gives no source and the unit is left alone.
    Pbuffer* const source = pass.inputs[unit] == kInputMain   ? main
                            : pass.inputs[unit] == kInputPrev && previous ? previous->pbuffer.get()
                                                                          : nullptr;
    if (isBinding) {
      if (source) {
        // Only the ATI path switches texture targets on per unit. The other paths draw with
        // texture shaders or fragment programs enabled, and those disregard these switches.
        if (isAtiPath) gl.Enable(source->textureTarget);
        source->BindTexture(kPbufferFront);
      } else if (pass.inputs[unit] == kInputSepia) {
        if (isAtiPath) gl.Enable(GL_TEXTURE_1D);
        gl.BindTexture(GL_TEXTURE_1D, systemTextures.sepia);
      }
      continue;
    }
    if (isAtiPath) {
      gl.Disable(GL_TEXTURE_1D);
      gl.Disable(GL_TEXTURE_2D);
      gl.Disable(GL_TEXTURE_RECTANGLE_NV);
    }
    if (source) source->UnbindTexture(kPbufferCurrent);
  }
  // Unit 0 is made active again, so texture calls that follow do not land on the last unit of the
  // loop.
  if (gl.ActiveTextureARB) gl.ActiveTextureARB(GL_TEXTURE0_ARB);
}

void PostProcessManager::DrawPass(const PostProcessEffect& effect, int passIndex) {
  const ShaderPass& pass = effect.passes[passIndex];
  const bool isLast = passIndex == effect.passCount - 1;
  if (!isLast) {
    RenderTarget* const target = TargetOf(pass);
    if (!target) return;  // the recipe named no such pass: nothing to draw into
    target->pbuffer->MakeCurrent();
    // A surface's context starts with the window's viewport, not its own size.
    gl.Viewport(0, 0, target->pbuffer->width, target->pbuffer->height);
  } else {
    device->MakeWindowCurrent();
    gl.Viewport(0, 0, device->Width(), device->Height());
  }
  // Bindings, enables and matrices belong to the current context, so the inputs are bound only
  // after the pass's own context has been chosen above.
  BindInputs(effect, passIndex, true);

  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  // With near at 1 and far at -1 this matrix is the identity, so the corners at -1 and 1 are the
  // edges of the viewport.
  gl.Ortho(-1, 1, -1, 1, 1, -1);
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
  gl.Disable(GL_LIGHTING);
  gl.Disable(GL_ALPHA_TEST);
  gl.Disable(GL_BLEND);
  gl.Disable(GL_DEPTH_TEST);
  // The quad is wound clockwise; the window culls back faces by default.
  gl.Disable(GL_CULL_FACE);
  if (isLast) {
    // A clear obeys the depth mask, so the mask is opened for it and closed again. What is drawn
    // on the window after the effect then meets an empty depth buffer.
    gl.DepthMask(GL_TRUE);
    gl.Clear(GL_DEPTH_BUFFER_BIT);
    gl.DepthMask(GL_FALSE);
  }

  if (gl.BindProgramARB) {
    gl.Enable(GL_VERTEX_PROGRAM_ARB);
    gl.BindProgramARB(GL_VERTEX_PROGRAM_ARB, pass.vertexProgram);
  }
  // The cases match those of Release: a display list on paths 0 and 2, an ATI shader on 3, an ARB
  // program on the rest. On 0 and 2 the texture shader state is applied separately, just before
  // the list is called.
  switch (loadedRenderPath) {
    case 0:
    case 2:
      gl.Enable(GL_REGISTER_COMBINERS_NV);
      gl.Enable(GL_TEXTURE_SHADER_NV);
      ApplyTextureShaderState(pass);
      gl.CallList(pass.fragmentObject);
      break;
    case 3:
      gl.Enable(GL_FRAGMENT_SHADER_ATI);
      if (gl.BindFragmentShaderATI) gl.BindFragmentShaderATI(pass.fragmentObject);
      break;
    default:
      if (gl.BindProgramARB) {
        gl.Enable(GL_FRAGMENT_PROGRAM_ARB);
        gl.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, pass.fragmentObject);
      }
      break;
  }

  const float glowMul = Variable(core::cvar::e_glow_mul, 1.0f);
  const float glowAdd = Variable(core::cvar::e_glow_add, 0.0f);
  // The glow settings travel as vertex colours: red stays 1 while green and blue carry the
  // multiplier, and the secondary colour carries the added part. Without the variables this gives
  // white and black.
  gl.Color4f(1.0f, glowMul, glowMul, 1.0f);
  if (secondaryColour) secondaryColour(glowAdd, glowAdd, glowAdd);

  const Pbuffer& main = *device->mainTarget->pbuffer;
  // The size is that of the main target, even for a pass drawing into a smaller one, so the pixel
  // coordinates below address the main picture.
  const float w = static_cast<float>(main.width);
  const float h = static_cast<float>(main.height);
  const float param0 = Variable(core::cvar::e_effect_param_0, 0.0f);
  const float param1 = Variable(core::cvar::e_effect_param_1, 0.0f);
  // Local parameters are stored in the program object bound at the moment, so they are set after
  // the vertex program has been bound above.
  if (gl.ProgramLocalParameter4fARB) {
    gl.ProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, w, h, 0.0f, 0.0f);
    gl.ProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 1, param0, param1, 1.0f, 0.0f);
  }
  const MovingOffsets offsets = ComputeMovingOffsets(param0, param1, w);
  const bool isEffectUsed = Variable(core::cvar::e_effect_used, 0.0f) != 0.0f;
  struct Corner {
    float x, y;   // position
    float u, v;   // unit 0, 0..1; the pixel units are (u * w, v * h)
  };
  // The order is that of a strip: the first three corners make one triangle, and the last three
  // the other.
  const Corner corners[4] = {{-1, -1, 0, 0}, {-1, 1, 0, 1}, {1, -1, 1, 0}, {1, 1, 1, 1}};
  gl.Begin(GL_TRIANGLE_STRIP);
  for (const Corner& corner : corners) {
    if (gl.MultiTexCoord2fARB) {
      gl.MultiTexCoord2fARB(GL_TEXTURE0_ARB, corner.u, corner.v);
      // Rectangle textures are addressed in texels and 2D textures from 0 to 1, so both forms are
      // sent. With a main target of 1024 by 768 the last corner gets (1, 1) on unit 0 and (1024,
      // 768) on unit 1.
      gl.MultiTexCoord2fARB(GL_TEXTURE1_ARB, corner.u * w, corner.v * h);
      if (isEffectUsed) {
        // The moving offsets shift the pixel coordinates of units 2 and 3. For that same corner
        // with both parameters 0, unit 2 gets (1024, 784) and unit 3 about (1024, 744).
        gl.MultiTexCoord2fARB(GL_TEXTURE2_ARB, offsets.o0[0] + corner.u * w, offsets.o0[1] + corner.v * h);
        gl.MultiTexCoord2fARB(GL_TEXTURE3_ARB, offsets.o1[0] + corner.u * w, offsets.o1[1] + corner.v * h);
      }
    }
    // The vertex takes the texture coordinates and colours current at this call, so it has to come
    // after them.
    gl.Vertex2f(corner.x, corner.y);
  }
  gl.End();

  // The inputs are released while the pass's context is still current, since the next pass
  // switches to another one.
  BindInputs(effect, passIndex, false);
}

}  // namespace render
