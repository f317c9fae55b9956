// Host functions that scripts call through CALLEX: bindings made from each C++
// function's own signature, and the two dispatchers that reach them.
//
// A script's import slot holds a binding number, not a machine address. The binding's
// thunk, made by a template from the function's parameter and result types, reads the
// parameter block with memcpy, checks every script address it is given, calls the
// function and stores the result the way the compiled call expects it. No assembly and
// no foreign-call library: the block layout is the script ABI (ints, bools, floats and
// addresses 4 bytes, doubles 8, a vec3_t 12), not any machine's stack.
//
// The dispatchers compare the call's descriptor with the binding (block size, result
// bits) before calling, so a header text that declares a function otherwise than its
// binding is a runtime error, never a wrong call. Which engine objects a binding takes
// and what it does with them is the binding's own business.
#pragma once

#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "DadU/Src/Error.h"
#include "DadU/Src/Host.h"
#include "DadU/Src/ScriptSpace.h"
#include "core/HandleTable.h"
#include "core/Vector.h"

// Descriptor bits of a host call that the binding fixes.
constexpr uint32_t kNativeNoResult = 1u << 21;
constexpr uint32_t kNativeStructKindShift = 22;
constexpr uint32_t kNativeStructKindMask = 7u << kNativeStructKindShift;
constexpr uint32_t kNativeFloatingResult = 1u << 26;
constexpr uint32_t kNativeThisCall = 1u << 27;
constexpr uint32_t kNativeResultBits = kNativeNoResult | kNativeStructKindMask | kNativeFloatingResult;

// A text handed to a binding: a script address whose bytes up to the terminating zero
// lie inside the script space (checked by the thunk), seen here as a host pointer.
// Null stays null.
struct scText {
  const char* text;
};

// The rest of the parameter block of a variadic binding ("...", the last parameter):
// the bytes the script pushed after the fixed parameters, laid out as it pushes them
// (ints, pointers and texts 4 bytes, chars and shorts widened to 4, floats widened to
// 8-byte doubles, doubles 8). The bytes lie inside the script space.
struct scRest {
  const uint8_t* bytes;
  int32_t size;
};

// A bound host function. `thunk` gets the block after the hidden result pointer, its
// size, and the result place: register 0 (and 1 for a floating result), or, for a
// struct result, the script address of the hidden pointer in result[0] on entry. It
// returns false with the runtime error set when an argument is refused.
struct scBinding {
  bool (*thunk)(uint32_t* result, const uint8_t* block, int32_t size);
  int32_t blockSize;    // bytes of the fixed parameters, without the hidden result pointer
  uint32_t resultBits;  // kNativeNoResult, the struct kind and kNativeFloatingResult
  bool isVariadic;      // the call may bring more bytes than blockSize: an scRest
};

// Adds a binding and returns its number (1 upwards); register it under a name with
// scRegister_Symbol(name, number, scSymbolKind::Function). Bindings live as long as
// the process; numbers are never reused, and the same binding added again keeps its
// number. Linear in the number of bindings: registration time only.
int32_t scAddBinding(const scBinding& binding);
// Gives a binding the name its errors show; the first name given stays.
void scName_Binding(int32_t number, const char* name);
// The binding of a number, or null.
const scBinding* scFindBinding(uint32_t number);

// An engine object scripts reach as a variable (the scene, the camera, the sound): a
// zero-filled block of bytes (at least 4) in the script space, registered under name
// as a variable. A member called on the variable hands the block's address as its
// object, which scObject resolves through handle. Registering the name again moves it
// to a new block. The script address, or 0 when the space is full.
uint32_t scRegister_ObjectVariable(const char* name, uint32_t handle, uint32_t bytes);

// Dispatchers 0 (import: bit 27 passes the object as the first parameter) and 1
// (c_import: the object is an ordinary first parameter). With thunks both are the same
// call; scInit installs them.
void scDispatch_Import(uint32_t* result, uint32_t function, uint8_t* block, int32_t size,
                       uint32_t descriptor);
void scDispatch_CImport(uint32_t* result, uint32_t function, uint8_t* block, int32_t size,
                        uint32_t descriptor);

namespace scnative {

// The last byte of a text must lie inside the space; the scan stops at the space's end.
bool ReadText(uint32_t address, const char** text);
// size bytes at address must lie inside the space; 0 passes as null.
bool CheckPointer(uint32_t address, uint32_t size);

// The handle an object word stands for: the registered handle of an object variable's
// address, else the word itself.
uint32_t ObjectHandle(uint32_t word);

}  // namespace scnative

// For the body of a binding that finds its arguments wrong past what the thunk checks
// (a text address inside a script object): the runtime error, and the call is refused
// as if the thunk had refused it. What the binding returns after it is not stored.
void scRefuse_Call(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace scnative {

}  // namespace scnative

// A script-space pointer or reference handed to a binding: its script address, checked
// by the thunk to hold sizeof(T) bytes inside the script space. Null stays null. Script
// memory keeps no alignment and a script may change it under any call: read and write
// it through Load and Store, never through a host pointer kept across calls.
template <typename T>
struct scPointer {
  uint32_t address;
  bool IsNull() const { return address == 0; }
  T Load() const {
    T value;
    std::memcpy(&value, scSpace_Host(address), sizeof(T));
    return value;
  }
  void Store(const T& value) const { std::memcpy(scSpace_Host(address), &value, sizeof(T)); }
};

// A script reference (a member's own object, a `T&` parameter): a scPointer that is
// never null; the thunk refuses 0.
template <typename T>
struct scRef : scPointer<T> {};

// An engine object handed to a binding as its 32-bit handle of the given kind, resolved
// through the handle table: null for 0, for an object that is gone and for a handle of
// another kind (the binding decides what null means). A member called on a registered
// object variable hands the variable's script address instead; it stands for the
// handle the variable was registered with.
template <typename T, uint8_t Kind>
struct scObject {
  T* object;
};

namespace scnative {

// How one parameter type sits in the block.
template <typename T, typename = void>
struct Arg;

template <typename T>
struct Arg<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 4>> {
  static constexpr int32_t kSize = 4;
  static bool Read(const uint8_t* at, T* value) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    *value = static_cast<T>(word);
    return true;
  }
};
template <>
struct Arg<bool> {
  static constexpr int32_t kSize = 4;
  static bool Read(const uint8_t* at, bool* value) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    *value = word != 0;
    return true;
  }
};
// A float takes 4 bytes (not widened as for "..."), a double 8.
template <typename T>
struct Arg<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr int32_t kSize = sizeof(T);
  static bool Read(const uint8_t* at, T* value) {
    std::memcpy(value, at, sizeof(T));
    return true;
  }
};
template <>
struct Arg<vec3_t> {
  static constexpr int32_t kSize = 12;
  static bool Read(const uint8_t* at, vec3_t* value) {
    std::memcpy(&value->x, at, 4);
    std::memcpy(&value->y, at + 4, 4);
    std::memcpy(&value->z, at + 8, 4);
    return true;
  }
};
template <>
struct Arg<scText> {
  static constexpr int32_t kSize = 4;
  static bool Read(const uint8_t* at, scText* value) {
    uint32_t address;
    std::memcpy(&address, at, 4);
    return ReadText(address, &value->text);
  }
};

template <typename T>
struct Arg<scPointer<T>> {
  static_assert(std::is_trivially_copyable_v<T>, "script memory is copied by bytes");
  static constexpr int32_t kSize = 4;
  static bool Read(const uint8_t* at, scPointer<T>* value) {
    std::memcpy(&value->address, at, 4);
    return CheckPointer(value->address, sizeof(T));
  }
};

template <typename T>
struct Arg<scRef<T>> {
  static constexpr int32_t kSize = 4;
  static bool Read(const uint8_t* at, scRef<T>* value) {
    std::memcpy(&value->address, at, 4);
    if (value->address == 0) {
      scRuntimeError("Null reference handed to a host function");
      return false;
    }
    return CheckPointer(value->address, sizeof(T));
  }
};

// Takes no fixed bytes: the thunk hands it whatever follows the fixed parameters.
template <>
struct Arg<scRest> {
  static constexpr int32_t kSize = 0;
};

template <typename T, uint8_t Kind>
struct Arg<scObject<T, Kind>> {
  static constexpr int32_t kSize = 4;
  static bool Read(const uint8_t* at, scObject<T, Kind>* value) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    value->object = scGet_HandleTable().Get<T>(ObjectHandle(word), Kind);
    return true;
  }
};

// Where a result goes: the struct kind and whether it is floating.
template <typename R>
constexpr uint32_t StructKind() {
  if constexpr (std::is_void_v<R> || std::is_arithmetic_v<R>) {
    return 0;
  } else {
    switch (sizeof(R)) {
      case 1: return 2;
      case 2: return 3;
      case 4: return 4;
      case 8: return 5;
      default: return 1;
    }
  }
}

template <typename R>
constexpr uint32_t ResultBits() {
  if constexpr (std::is_void_v<R>) return kNativeNoResult;
  else if constexpr (std::is_floating_point_v<R>) return kNativeFloatingResult;
  else return StructKind<R>() << kNativeStructKindShift;
}

// A struct result written through the hidden pointer (checked), its address returned
// for kind 1.
bool StoreStruct(uint32_t* result, const void* bytes, uint32_t size);

template <typename R>
bool StoreResult(uint32_t* result, const R& value) {
  if constexpr (std::is_same_v<R, bool>) {
    result[0] = value ? 1 : 0;
  } else if constexpr (std::is_floating_point_v<R>) {
    const double widened = value;
    std::memcpy(result, &widened, 8);
  } else if constexpr (std::is_integral_v<R>) {
    static_assert(sizeof(R) <= 4, "a binding's integer result takes one register");
    result[0] = static_cast<uint32_t>(value);
  } else {
    static_assert(std::is_trivially_copyable_v<R>, "a binding's struct result is copied by bytes");
    return StoreStruct(result, &value, sizeof(R));
  }
  return true;
}

template <typename... A>
constexpr int32_t BlockSize() {
  return (0 + ... + Arg<std::decay_t<A>>::kSize);
}

// One parameter at offset of the block; an scRest takes the bytes after offset.
template <typename T>
bool ReadArg(const uint8_t* block, int32_t size, int32_t offset, T* value) {
  if constexpr (std::is_same_v<T, scRest>) {
    *value = scRest{block + offset, size - offset};
    return true;
  } else {
    return Arg<T>::Read(block + offset, value);
  }
}

// Reads each parameter in order; stops at the first refused one.
template <typename Tuple, size_t... I>
bool ReadArgs([[maybe_unused]] const uint8_t* block, [[maybe_unused]] int32_t size,
              [[maybe_unused]] Tuple* args, std::index_sequence<I...>) {
  [[maybe_unused]] int32_t offset = 0;
  bool isRead = true;
  ((isRead = isRead && ReadArg(block, size, offset, &std::get<I>(*args)),
    offset += Arg<std::tuple_element_t<I, Tuple>>::kSize),
   ...);
  return isRead;
}

template <auto F, typename R, typename... A>
bool Thunk(uint32_t* result, const uint8_t* block, int32_t size) {
  std::tuple<std::decay_t<A>...> args{};
  if (!ReadArgs(block, size, &args, std::index_sequence_for<A...>{})) return false;
  if constexpr (std::is_void_v<R>) {
    std::apply(F, args);
    return true;
  } else {
    return StoreResult<R>(result, std::apply(F, args));
  }
}

template <typename... A>
constexpr bool IsVariadic() {
  constexpr bool isRest[] = {false, std::is_same_v<std::decay_t<A>, scRest>...};
  for (size_t i = 1; i + 1 < sizeof isRest; ++i)
    if (isRest[i]) return false;  // only the last parameter may be the rest
  return isRest[sizeof isRest - 1];
}

template <typename... A>
constexpr bool HasRestInside() {
  constexpr bool isRest[] = {false, std::is_same_v<std::decay_t<A>, scRest>...};
  for (size_t i = 1; i + 1 < sizeof isRest; ++i)
    if (isRest[i]) return true;
  return false;
}

template <auto F, typename R, typename... A>
scBinding MakeBinding(R (*)(A...)) {
  static_assert(!HasRestInside<A...>(), "scRest is the last parameter of a binding");
  return scBinding{&Thunk<F, R, A...>, BlockSize<A...>(), ResultBits<R>(), IsVariadic<A...>()};
}

}  // namespace scnative

// The binding of a plain function (a member takes its object as the first parameter).
template <auto F>
scBinding scMakeBinding() {
  return scnative::MakeBinding<F>(F);
}

// Adds the binding of F and registers its number under name; returns the number.
template <auto F>
int32_t scRegister_Function(const char* name) {
  const int32_t number = scAddBinding(scMakeBinding<F>());
  scName_Binding(number, name);
  scRegister_Symbol(name, static_cast<uint32_t>(number), scSymbolKind::Function);
  return number;
}
