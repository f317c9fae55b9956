// The off-screen surface of a render target. There are no pbuffers here: each Pbuffer
// is a GL context of its own on the game window (platform/Window.h), sharing textures
// with the window's context, that draws into a framebuffer object of its own.
//
// A context per surface is on purpose: a target keeps its own GL state between frames
// (a box's target sets its front face once; a nested render returns to the outer
// target's matrices, enables and bindings untouched), and separate contexts keep that
// state apart. Framebuffer objects are not shared between contexts, so a surface makes
// and deletes its own with its context current.
//
// Two ways to reach the picture:
//   "hw" (copy mode off): the colour attachment is the texture others sample; binding
//     and releasing the texture do nothing more.
//   "sw" (copy mode on), with samples above 0, or when the WGL string lacks
//     render-to-texture (for a rectangle, its rectangle extension): the surface draws
//     into renderbuffers (multisampled with samples), and CopyToTexture resolves them
//     into the textures with a blit.
// "Front" means the colour attachment 0, "back" the attachment 1 of a double-buffered
// surface in copy mode. A surface with a depth texture has no stencil: GL keeps depth
// and stencil in one attachment, and the depth texture takes it.
//
// Main thread only; every call except construction needs the window's context alive.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Window.h"

namespace render {

// The kinds of colour texture, by the numbers owners give.
constexpr int32_t kPbufferTexture2D = 1;
constexpr int32_t kPbufferTextureCube = 3;
constexpr int32_t kPbufferTextureRectangle = 4;

// The buffers of BindTexture, UnbindTexture and CopyToTexture.
constexpr int kPbufferFront = 0;    // the colour texture
constexpr int kPbufferBack = 1;     // the back texture
constexpr int kPbufferDepth = 4;    // the depth texture
constexpr int kPbufferCurrent = -1; // the colour buffer bound last (UnbindTexture only)

class Pbuffer {
 public:
  // No GL work: the owner sets the fields below, then calls Create.
  explicit Pbuffer(const char* pbufferName);
  // Gives the textures back and deletes the framebuffer objects and the context, with
  // its own context current for it; the context current before is current again after,
  // unless it was this one (then none is).
  ~Pbuffer();
  Pbuffer(const Pbuffer&) = delete;
  Pbuffer& operator=(const Pbuffer&) = delete;

  // Makes the context, its framebuffer objects and the textures, sets the context's
  // default state and leaves it current. False (handles made so far kept, freed by the
  // destructor) when the window has no current context, the size or samples cannot be
  // had, the kind is none of the three, or GL refuses the framebuffer.
  [[nodiscard]] bool Create();

  // Makes the surface's context current on the game window, drawing into its colour
  // attachment. A lost surface is made again first ("Pbuffer lost: %s", then "Pbuffer
  // re-created" or "Cant init Pbuffer", in which case nothing is made current).
  void MakeCurrent();

  // Bind the texture of a buffer (kPbufferFront, kPbufferBack, kPbufferDepth) to the
  // texture target on the active unit of the current context, and unbind it again.
  void BindTexture(int buffer);
  void UnbindTexture(int buffer);
  // Copy mode only: resolves the buffer into its texture. Runs in the surface's own
  // context (made current for it if needed, the caller's current again after).
  void CopyToTexture(int buffer);

  // The framebuffer attachment of a buffer: GL_COLOR_ATTACHMENT0 for 0,
  // GL_COLOR_ATTACHMENT1 for 1, GL_DEPTH_ATTACHMENT for 4, the current buffer's for
  // -1; 0 for anything else.
  uint32_t BufferAttribute(int buffer) const;

  // Tests: the next MakeCurrent finds the surface lost, as a display mode change left
  // a pbuffer. Nothing else loses one here.
  void MarkLost() { isLost = true; }

  bool IsCreated() const { return framebuffer != 0; }
  platform::GLContextHandle Context() const { return context; }

  std::string name;             // base name of the textures
  int32_t currentBuffer = 0;    // colour buffer bound last: 0 front, 1 back
  bool isDepthBound = false;    // while the depth texture is bound
  int32_t width = 256;          // requested; the real size after Create
  int32_t height = 256;
  int32_t colourBits = 32;
  int32_t depthBits = 24;
  int32_t stencilBits = 8;
  bool isDoubleBuffered = false;
  bool isMipmapped = false;     // kept; the textures are not mipmapped here
  int32_t textureKind = kPbufferTexture2D;
  bool hasDepthTexture = false; // make a depth texture (GL_DEPTH_COMPONENT24)
  int32_t auxBuffers = 0;       // kept; a framebuffer object has no aux buffers
  int32_t samples = 0;          // multisample count; 0 none, negative taken as 0
  int32_t wrapMode = 2;         // 2 clamp to edge, anything else clamp to border
  uint32_t textureTarget = 0x0DE1;  // GL_TEXTURE_2D; set by Create from the kind
  bool isCopyMode = false;      // "sw": textures filled by CopyToTexture; else "hw"
  uint32_t colourTexture = 0;   // GL names, named after the surface
  uint32_t backTexture = 0;     // name + "_back"
  uint32_t depthTexture = 0;    // name + "_depth"

 private:
  bool CreateSurface();
  bool MakeTexture(uint32_t& texture, const std::string& textureName, uint32_t wrap, bool isDepth);
  bool AttachBuffers();
  void SetDefaultState();
  void ReleaseTextures();
  void DeleteSurface();  // own context current

  platform::GLContextHandle context = nullptr;
  uint32_t framebuffer = 0;         // what the surface draws into; 0 until Create
  uint32_t resolveFramebuffer = 0;  // copy mode: the textures, one at a time
  uint32_t colourRenderbuffer = 0;  // copy mode
  uint32_t backRenderbuffer = 0;    // copy mode, double-buffered with samples
  uint32_t depthRenderbuffer = 0;   // depth-stencil, or depth when a depth texture is made
  bool isLost = false;
};

}  // namespace render
