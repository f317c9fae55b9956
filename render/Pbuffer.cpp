// The surface of a render target: a shared GL context and its framebuffer objects. See
// Pbuffer.h for the two copy modes; the texture names come from the texture manager of
// the installed target context when there is one.
#include "render/Pbuffer.h"

#include "core/Log.h"
#include "render/GlExtensions.h"
#include "render/GlTable.h"
#include "render/RenderTarget.h"
#include "render/TextureManager.h"

namespace render {
namespace {

// Every number other than 4 and 3 gives GL_TEXTURE_2D, so an unknown kind such as 2 also gets a
// target here; Create refuses it right after through IsKnownKind.
GLenum TargetOfKind(int32_t kind) {
  if (kind == kPbufferTextureRectangle) return GL_TEXTURE_RECTANGLE_ARB;
  if (kind == kPbufferTextureCube) return GL_TEXTURE_CUBE_MAP;
  return GL_TEXTURE_2D;
}

bool IsKnownKind(int32_t kind) {
  return kind == kPbufferTexture2D || kind == kPbufferTextureCube || kind == kPbufferTextureRectangle;
}

// The image a framebuffer attachment of the texture names: a cube map's first face.
GLenum AttachTarget(GLenum textureTarget) {
  return textureTarget == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : textureTarget;
}

// Makes context current for a while and the caller's current again after.
class ContextScope {
 public:
  explicit ContextScope(platform::GLContextHandle context) : previous(platform::CurrentGLContext()) {
    // The switch is recorded only when another context was asked for and the platform granted it,
    // so the destructor restores nothing that was not changed.
    isSwitched = context != previous && platform::MakeGLContextCurrent(context);
  }
  ~ContextScope() {
    if (isSwitched) (void)platform::MakeGLContextCurrent(previous);
  }
  // A copy would put the previous context back a second time, as soon as the first of the two went
  // out of scope.
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  platform::GLContextHandle previous;
  bool isSwitched = false;
};

}  // namespace

// A null name becomes an empty one, since a std::string cannot be built from null.
Pbuffer::Pbuffer(const char* pbufferName) : name(pbufferName ? pbufferName : "") {}

Pbuffer::~Pbuffer() {
  // The GL objects go while their context is current, then the caller's context comes back, and
  // the context itself is destroyed last.
  const platform::GLContextHandle previous = platform::CurrentGLContext();
  if (context && platform::MakeGLContextCurrent(context)) {
    ReleaseTextures();
    DeleteSurface();
    if (previous != context) (void)platform::MakeGLContextCurrent(previous);
  } else if (previous) {
    // Never created (or the context cannot be had): textures are shared, any context
    // of the window gives them back.
    ReleaseTextures();
  }
  platform::DestroySharedGLContext(context);
}

// kPbufferCurrent follows currentBuffer, which BindTexture sets for colour buffers only: after the
// back texture was bound, -1 gives GL_COLOR_ATTACHMENT1, and binding the depth texture next does
// not change that.
uint32_t Pbuffer::BufferAttribute(int buffer) const {
  switch (buffer) {
    case kPbufferFront: return GL_COLOR_ATTACHMENT0;
    case kPbufferBack: return GL_COLOR_ATTACHMENT1;
    case kPbufferDepth: return GL_DEPTH_ATTACHMENT;
    case kPbufferCurrent: return currentBuffer == kPbufferBack ? GL_COLOR_ATTACHMENT1 : GL_COLOR_ATTACHMENT0;
    default: return 0;
  }
}

bool Pbuffer::Create() {
  textureTarget = TargetOfKind(textureKind);
  const GLenum wrap = wrapMode == 2 ? GL_CLAMP_TO_EDGE : GL_CLAMP_TO_BORDER;
  // Without a current context there is no window to share with (the first WGL step
  // took the current device context).
  if (!platform::CurrentGLContext() || !IsKnownKind(textureKind)) return false;
  // Our WGL names the pbuffer only with framebuffer objects and multisampling only with
  // their multisampled renderbuffers (Wgl.h).
  if (!glExtensions.Has(GlExtension::WglArbPbuffer)) return false;
  // A negative count is stored back as 0. A count above the limit is refused, not lowered: with a
  // limit of 8, asking for 16 makes Create fail.
  if (samples < 0) samples = 0;
  if (samples > 0 && samples > glExtensions.limits.maxSamples) return false;
  GLint maxSize = 0;
  gl.GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  if (width < 1 || height < 1 || width > maxSize || height > maxSize) return false;

  const bool hasRectangle = glExtensions.Has(GlExtension::WglNvRenderTextureRectangle) ||
                            glExtensions.Has(GlExtension::WglAtiRenderTextureRectangle);
  // Samples force copy mode because the textures made here hold one sample per pixel. With 0
  // samples the extensions decide: a 2D texture with WGL_ARB_render_texture is drawn into
  // directly, while a rectangle also needs one of the two rectangle extensions.
  isCopyMode = samples > 0 || !glExtensions.Has(GlExtension::WglArbRenderTexture) ||
               (textureKind == kPbufferTextureRectangle && !hasRectangle);

  // Kind, extensions, samples and size are all tested above, so a refusal there has made no
  // context and no textures.
  context = platform::CreateSharedGLContext();
  if (!context) return false;
  if (!MakeTexture(colourTexture, name, wrap, false)) return false;
  // The back texture needs samples, and samples imply copy mode, so AttachBuffers can take a
  // nonzero backTexture as the sign that a second colour buffer is wanted.
  if (samples > 0 && isDoubleBuffered && !MakeTexture(backTexture, name + "_back", wrap, false)) return false;
  if (hasDepthTexture && !MakeTexture(depthTexture, name + "_depth", wrap, true)) return false;
  if (!CreateSurface()) return false;
  // MakeCurrent would take its re-creation branch and call Create again if the flag were still
  // set. SetDefaultState comes after MakeCurrent because it writes to the current context and, for
  // the read buffer, to the bound framebuffer.
  isLost = false;
  MakeCurrent();
  SetDefaultState();
  return true;
}

// The name comes from the texture manager or, without one, straight from GL. It is written into
// the surface's own field, so when a later step fails ReleaseTextures still finds it.
bool Pbuffer::MakeTexture(uint32_t& texture, const std::string& textureName, uint32_t wrap, bool isDepth) {
  TextureManager* textures = Targets().textures;
  if (textures) {
    texture = textures->CreateNamedTexture(textureName.c_str());
  } else {
    gl.GenTextures(1, &texture);
  }
  if (texture == 0) return false;
  gl.BindTexture(textureTarget, texture);
  // Only level 0 is given storage. GL's default minifying filter for 2D and cube textures reads
  // mipmaps and would leave such a texture incomplete.
  gl.TexParameteri(textureTarget, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.TexParameteri(textureTarget, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.TexParameteri(textureTarget, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
  gl.TexParameteri(textureTarget, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
  if (textureTarget == GL_TEXTURE_CUBE_MAP) gl.TexParameteri(textureTarget, GL_TEXTURE_WRAP_R, static_cast<GLint>(wrap));
  // No pixels are passed, yet GL still checks that format and type suit the internal format, so a
  // depth texture needs GL_DEPTH_COMPONENT here too.
  const GLint internalFormat = isDepth ? GL_DEPTH_COMPONENT24 : GL_RGBA8;
  const GLenum format = isDepth ? GL_DEPTH_COMPONENT : GL_BGRA;
  const GLenum type = isDepth ? GL_UNSIGNED_INT : GL_UNSIGNED_BYTE;
  if (textureTarget == GL_TEXTURE_CUBE_MAP) {
    // The six face targets are consecutive numbers starting at GL_TEXTURE_CUBE_MAP_POSITIVE_X, so
    // adding 0 to 5 reaches each face.
    for (GLenum face = 0; face < 6; ++face) {
      gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internalFormat, width, height, 0, format, type, nullptr);
    }
  } else {
    gl.TexImage2D(textureTarget, 0, internalFormat, width, height, 0, format, type, nullptr);
  }
  gl.BindTexture(textureTarget, 0);
  // GL keeps an error until it is read, so this one check covers the whole sequence above,
  // including storage that could not be had.
  return gl.GetError() == GL_NO_ERROR;
}

// With the new context current: the framebuffer it draws into and, in copy mode, the
// one the textures are resolved into.
bool Pbuffer::CreateSurface() {
  gl.GenFramebuffers(1, &framebuffer);
  gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  if (!AttachBuffers()) {
    // AttachBuffers also fails on a plain GL error, so the status logged here can be that of a
    // complete framebuffer (0x8cd5).
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    WriteLogParams("Pbuffer %s: framebuffer refused (0x%04x)", name.c_str(), status);
    return false;
  }
  // This framebuffer stays without attachments until CopyToTexture lends it a texture for the
  // length of one blit.
  if (isCopyMode) gl.GenFramebuffers(1, &resolveFramebuffer);
  return true;
}

bool Pbuffer::AttachBuffers() {
  // A depth blit needs the same depth format on both sides, so with a depth texture the
  // renderbuffer takes GL_DEPTH_COMPONENT24, the format MakeTexture uses.
  const GLenum depthFormat = hasDepthTexture ? GL_DEPTH_COMPONENT24 : GL_DEPTH24_STENCIL8;
  const GLenum depthAttachment = hasDepthTexture ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT;
  // With samples at 0 the multisample call gives ordinary single-sample storage, so one path
  // serves both cases. The attachments of a framebuffer must agree in their sample count, which
  // using the one field for all of them ensures.
  auto makeRenderbuffer = [&](uint32_t& renderbuffer, GLenum format, GLenum attachment) {
    gl.GenRenderbuffers(1, &renderbuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
  };
  if (isCopyMode) {
    makeRenderbuffer(colourRenderbuffer, GL_RGBA8, GL_COLOR_ATTACHMENT0);
    if (backTexture != 0) makeRenderbuffer(backRenderbuffer, GL_RGBA8, GL_COLOR_ATTACHMENT1);
    makeRenderbuffer(depthRenderbuffer, depthFormat, depthAttachment);
  } else {
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, AttachTarget(textureTarget), colourTexture, 0);
    if (hasDepthTexture) {
      gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, AttachTarget(textureTarget), depthTexture, 0);
    } else {
      makeRenderbuffer(depthRenderbuffer, depthFormat, depthAttachment);
    }
  }
  gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  return gl.GetError() == GL_NO_ERROR && gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// The state every target's context starts from.
void Pbuffer::SetDefaultState() {
  if (samples > 0) gl.Enable(GL_MULTISAMPLE);
  gl.ShadeModel(GL_SMOOTH);
  gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  gl.ClearDepth(1.0);
  gl.Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  gl.EnableClientState(GL_VERTEX_ARRAY);
  gl.Enable(GL_DEPTH_TEST);
  gl.DepthFunc(GL_LEQUAL);
  gl.DepthMask(GL_TRUE);
  gl.Enable(GL_CULL_FACE);
  gl.CullFace(GL_BACK);
  gl.FrontFace(GL_CCW);
  // Only the comparison is set here, as only the values of the polygon offset are below; neither
  // the alpha test nor the offset is enabled by this method.
  gl.AlphaFunc(GL_GREATER, 0.0f);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.PolygonOffset(0.0f, 10.0f);
  gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
}

// The framebuffer and its draw buffer are set again on each call, so drawing goes to attachment 0
// whatever was bound in this context before.
void Pbuffer::MakeCurrent() {
  if (!IsCreated()) return;
  if (isLost) {
    WriteLogParams("Pbuffer lost: %s", name.c_str());
    {
      // The inner block ends the scope before the context is destroyed, so the caller's context is
      // put back while the lost one still exists.
      ContextScope scope(context);
      ReleaseTextures();
      DeleteSurface();
    }
    platform::DestroySharedGLContext(context);
    context = nullptr;
    isLost = false;
    // Made again from the window's context when the lost one was the current.
    if (!platform::CurrentGLContext()) (void)platform::MakeGLContextCurrent(platform::WindowGLContext());
    if (!Create()) {
      WriteLog("Cant init Pbuffer");
      return;
    }
    WriteLog("Pbuffer re-created");
  }
  if (!context || !platform::MakeGLContextCurrent(context)) return;
  gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl.DrawBuffer(GL_COLOR_ATTACHMENT0);
}

void Pbuffer::BindTexture(int buffer) {
  if (!IsCreated()) return;
  // The depth texture leaves currentBuffer alone, so kPbufferCurrent goes on meaning the colour
  // buffer bound last.
  if (buffer == kPbufferDepth) {
    gl.BindTexture(textureTarget, depthTexture);
    isDepthBound = true;
    return;
  }
  currentBuffer = buffer;
  gl.BindTexture(textureTarget, buffer == kPbufferBack ? backTexture : colourTexture);
}

// Unbinding works on the texture target, not on a particular texture, so the buffer matters only
// for the depth flag.
void Pbuffer::UnbindTexture(int buffer) {
  if (!IsCreated()) return;
  if (buffer == kPbufferDepth) isDepthBound = false;
  gl.BindTexture(textureTarget, 0);
}

void Pbuffer::CopyToTexture(int buffer) {
  if (!IsCreated() || !isCopyMode) return;
  const bool isDepth = buffer == kPbufferDepth;
  const uint32_t texture = isDepth ? depthTexture : (buffer == kPbufferBack ? backTexture : colourTexture);
  // A buffer that was given no texture, such as the back one without samples, has nothing to
  // resolve into and is skipped before the context is switched.
  if (texture == 0) return;
  ContextScope scope(context);
  const GLenum attachment = isDepth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0;
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer);
  gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, AttachTarget(textureTarget), texture, 0);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  if (!isDepth) gl.ReadBuffer(buffer == kPbufferBack ? GL_COLOR_ATTACHMENT1 : GL_COLOR_ATTACHMENT0);
  // Source and destination rectangles are equal because a multisampled source cannot be scaled in
  // a blit, and depth may only be copied with GL_NEAREST.
  gl.BlitFramebuffer(0, 0, width, height, 0, 0, width, height,
                     isDepth ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // The texture is detached so that the next call, which may use the other attachment point, does
  // not find it still in the resolve framebuffer. The surface's own framebuffer and read buffer
  // are then put back for the drawing that follows.
  gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, AttachTarget(textureTarget), 0, 0);
  gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
  gl.BindTexture(textureTarget, texture);
}

void Pbuffer::ReleaseTextures() {
  TextureManager* textures = Targets().textures;
  for (uint32_t* texture : {&colourTexture, &backTexture, &depthTexture}) {
    if (*texture == 0) continue;
    // A name the manager does not take back, or one made without a manager, is deleted directly.
    if (!textures || !textures->ReleaseTexture(*texture, false)) gl.DeleteTextures(1, texture);
    *texture = 0;
  }
}

void Pbuffer::DeleteSurface() {
  // Each name is set to 0 once deleted, so a second call does nothing, and IsCreated turns false
  // as soon as the framebuffer is gone.
  for (uint32_t* renderbuffer : {&colourRenderbuffer, &backRenderbuffer, &depthRenderbuffer}) {
    if (*renderbuffer != 0) gl.DeleteRenderbuffers(1, renderbuffer);
    *renderbuffer = 0;
  }
  for (uint32_t* fbo : {&framebuffer, &resolveFramebuffer}) {
    if (*fbo != 0) gl.DeleteFramebuffers(1, fbo);
    *fbo = 0;
  }
}

}  // namespace render
