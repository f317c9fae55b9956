// Hooks on every entry of the GL table (and the one GLU call a frame makes): they time
// what a frame spends inside GL and, while recording, keep each call with its arguments,
// so the frame can be replayed as raw GL, without the engine around it.
//
// Arguments are kept by value. The few that point at data the caller owns are copied
// (matrices, parameter vectors, buffer contents); a pointer GL writes through is given a
// scratch block on replay. Array pointers are kept as they are: every array the drawing
// code sets comes from a bound buffer object, so they are offsets.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/Window.h"
#include "render/GlTable.h"

namespace glrec {

using Clock = std::chrono::steady_clock;

struct State {
  bool isRecording = false;
  platform::GLContextHandle recordedContext = nullptr;  // current when the last call was kept
  std::vector<std::function<void()>> calls;
  int64_t glNanoseconds = 0;  // inside hooked calls, recording or not, by the wall clock
  int64_t callCount = 0;
};
inline State state;
inline std::vector<unsigned char> scratch(1 << 24);

inline int64_t Now() { return Clock::now().time_since_epoch().count(); }

// Nanoseconds of CPU time of the calling thread (a system call: read it per frame, not
// per GL call).
inline int64_t ThreadNow() {
  timespec time{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The calls of a frame go to more than one context (each target draws in its own): a
// change of the current context is kept as a call of its own.
inline void KeepContextSwitch() {
  const platform::GLContextHandle current = platform::CurrentGLContext();
  if (current == state.recordedContext) return;
  state.recordedContext = current;
  state.calls.push_back([current] { (void)platform::MakeGLContextCurrent(current); });
}

// Keeps the calls from now on, starting with the context that is current.
inline void StartRecording() {
  state.recordedContext = nullptr;
  state.isRecording = true;
}

// Floats a pointer argument of the entry names, 0 for entries whose pointer is kept.
template <auto Member> constexpr int kCopiedFloats = 0;
template <> constexpr int kCopiedFloats<&render::GlTable::LoadMatrixf> = 16;
template <> constexpr int kCopiedFloats<&render::GlTable::Fogfv> = 4;
template <> constexpr int kCopiedFloats<&render::GlTable::ProgramLocalParameter4fvARB> = 4;
template <> constexpr int kCopiedFloats<&render::GlTable::ProgramEnvParameter4fvARB> = 4;
template <> constexpr int kCopiedFloats<&render::GlTable::CombinerParameterfvNV> = 4;
template <> constexpr int kCopiedFloats<&render::GlTable::CombinerStageParameterfvNV> = 4;
template <> constexpr int kCopiedFloats<&render::GlTable::SetFragmentShaderConstantATI> = 4;

template <class T>
struct Held {
  T value;
  T Get() const { return value; }
};
template <class T>
struct HeldCopy {
  std::vector<std::remove_const_t<std::remove_pointer_t<T>>> data;
  T Get() const { return data.data(); }
};
template <class T>
struct HeldScratch {
  T Get() const { return reinterpret_cast<T>(scratch.data()); }
};

template <auto Member, class T>
auto Hold(T value) {
  if constexpr (std::is_pointer_v<T> && !std::is_const_v<std::remove_pointer_t<T>>) {
    return HeldScratch<T>{};
  } else if constexpr (std::is_same_v<T, const GLfloat*> && kCopiedFloats<Member> > 0) {
    return HeldCopy<T>{std::vector<GLfloat>(value, value + kCopiedFloats<Member>)};
  } else {
    return Held<T>{value};
  }
}

template <auto Member, class F>
struct Hook;

template <auto Member, class R, class... A>
struct Hook<Member, R (*)(A...)> {
  static inline R (*real)(A...) = nullptr;

  static void Record(A... args) {
    KeepContextSwitch();
    auto held = std::make_tuple(Hold<Member>(args)...);
    state.calls.push_back([held] { std::apply([](const auto&... a) { real(a.Get()...); }, held); });
  }

  static R Call(A... args) {
    if (state.isRecording) Record(args...);
    ++state.callCount;
    const int64_t start = Now();
    if constexpr (std::is_void_v<R>) {
      real(args...);
      state.glNanoseconds += Now() - start;
    } else {
      R result = real(args...);
      state.glNanoseconds += Now() - start;
      return result;
    }
  }
};

// Buffer contents: the size argument says how much to copy.
template <>
inline void Hook<&render::GlTable::BufferDataARB, decltype(render::GlTable::BufferDataARB)>::Record(
    GLenum target, GLsizeiptrARB size, const void* data, GLenum usage) {
  KeepContextSwitch();
  std::vector<unsigned char> copy;
  if (data) copy.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
  state.calls.push_back([=] { real(target, size, copy.empty() ? nullptr : copy.data(), usage); });
}

template <>
inline void Hook<&render::GlTable::BufferSubDataARB, decltype(render::GlTable::BufferSubDataARB)>::Record(
    GLenum target, GLintptrARB offset, GLsizeiptrARB size, const void* data) {
  KeepContextSwitch();
  std::vector<unsigned char> copy(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
  state.calls.push_back([=] { real(target, offset, size, copy.data()); });
}

// gluPerspective multiplies the matrix through GL itself: kept as one call.
inline decltype(render::glu.Perspective) realPerspective = nullptr;
inline void Perspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
  if (state.isRecording) {
    KeepContextSwitch();
    state.calls.push_back([=] { realPerspective(fovy, aspect, zNear, zFar); });
  }
  ++state.callCount;
  const int64_t start = Now();
  realPerspective(fovy, aspect, zNear, zFar);
  state.glNanoseconds += Now() - start;
}

// Puts the hooks in front of every loaded entry; Uninstall takes them out again.
inline void Install() {
#define KORVEL_GLREC_HOOK(name)                                                          \
  if (render::gl.name) {                                                                 \
    using HookType = Hook<&render::GlTable::name, decltype(render::GlTable::name)>;      \
    HookType::real = render::gl.name;                                                    \
    render::gl.name = &HookType::Call;                                                   \
  }
  KORVEL_GL_ENTRY_POINTS(KORVEL_GLREC_HOOK)
  KORVEL_GL_EXTENSION_ENTRY_POINTS(KORVEL_GLREC_HOOK)
#undef KORVEL_GLREC_HOOK
  realPerspective = render::glu.Perspective;
  render::glu.Perspective = Perspective;
}

inline void Uninstall() {
#define KORVEL_GLREC_UNHOOK(name)                                                        \
  if (render::gl.name) {                                                                 \
    render::gl.name = Hook<&render::GlTable::name, decltype(render::GlTable::name)>::real; \
  }
  KORVEL_GL_ENTRY_POINTS(KORVEL_GLREC_UNHOOK)
  KORVEL_GL_EXTENSION_ENTRY_POINTS(KORVEL_GLREC_UNHOOK)
#undef KORVEL_GLREC_UNHOOK
  render::glu.Perspective = realPerspective;
}

// Runs the recorded calls straight to the driver.
inline void Replay() {
  for (const std::function<void()>& call : state.calls) call();
}

}  // namespace glrec
