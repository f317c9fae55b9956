// The binding table and the two host-call dispatchers; the thunks themselves are made
// by the templates in Native.h.
//
// The descriptor the compiler built from a header's declaration must agree with the
// binding made from the C++ signature: the block size (the hidden result pointer is
// not the binding's, the dispatcher takes it off) and the result bits. A mismatch is
// a runtime error before anything is read, so a wrong header can't make a wrong call.
#include "DadU/Src/Native.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::vector<scBinding>& Bindings() {
  static std::vector<scBinding> bindings;
  return bindings;
}

// The name each binding was first registered under, for error texts; parallel to
// Bindings(), empty until named.
std::vector<std::string>& BindingNames() {
  static std::vector<std::string> names;
  return names;
}

std::string NameOf(uint32_t number) {
  const std::vector<std::string>& names = BindingNames();
  if (number >= 1 && number <= names.size() && !names[number - 1].empty()) return names[number - 1];
  return std::to_string(number);
}

struct ObjectVariables {
  std::unordered_map<std::string, uint32_t> addressOf;  // name -> block
  std::unordered_map<uint32_t, uint32_t> handleAt;     // block -> handle
};

ObjectVariables& Objects() {
  static ObjectVariables objects;
  return objects;
}

}  // namespace

uint32_t scRegister_ObjectVariable(const char* name, uint32_t handle, uint32_t bytes) {
  if (!name) return 0;
  const uint32_t address = scSpace_Alloc(bytes < 4 ? 4 : bytes);
  if (address == 0) return 0;
  ObjectVariables& objects = Objects();
  const auto old = objects.addressOf.find(name);
  if (old != objects.addressOf.end()) {
    // Images bound before keep the old address until their next instance: it stays a
    // valid block, standing for nothing.
    objects.handleAt.erase(old->second);
  }
  objects.addressOf[name] = address;
  objects.handleAt[address] = handle;
  scRegister_Symbol(name, address, scSymbolKind::Variable);
  return address;
}

uint32_t scnative::ObjectHandle(uint32_t word) {
  const auto found = Objects().handleAt.find(word);
  return found == Objects().handleAt.end() ? word : found->second;
}

int32_t scAddBinding(const scBinding& binding) {
  // A function's thunk is its own, so a second registration of the same function (the
  // library after scUnregisterAll) finds its first number.
  std::vector<scBinding>& bindings = Bindings();
  for (size_t index = 0; index < bindings.size(); ++index) {
    const scBinding& known = bindings[index];
    if (known.thunk == binding.thunk && known.blockSize == binding.blockSize &&
        known.resultBits == binding.resultBits && known.isVariadic == binding.isVariadic)
      return static_cast<int32_t>(index + 1);
  }
  Bindings().push_back(binding);
  BindingNames().emplace_back();
  return static_cast<int32_t>(Bindings().size());
}

void scName_Binding(int32_t number, const char* name) {
  std::vector<std::string>& names = BindingNames();
  if (number < 1 || static_cast<size_t>(number) > names.size() || !name) return;
  if (names[number - 1].empty()) names[number - 1] = name;
}

const scBinding* scFindBinding(uint32_t number) {
  if (number == 0 || number > Bindings().size()) return nullptr;
  return &Bindings()[number - 1];
}

bool scnative::ReadText(uint32_t address, const char** text) {
  if (address == 0) {
    *text = nullptr;
    return true;
  }
  if (!scSpace_IsValid(address, 1)) {
    scRuntimeError("Text at %u outside the script space", address);
    return false;
  }
  const char* const start = reinterpret_cast<const char*>(scSpace_Host(address));
  if (!std::memchr(start, 0, scSpace_End() - address)) {
    scRuntimeError("Text at %u runs past the script space", address);
    return false;
  }
  *text = start;
  return true;
}

void scRefuse_Call(const char* format, ...) {
  char text[kErrorMessageSize];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  scRuntimeError("%s", text);
  scError_Number = kErrorHostRefused;
}

bool scnative::CheckPointer(uint32_t address, uint32_t size) {
  if (address == 0 || scSpace_IsValid(address, size)) return true;
  scRuntimeError("%u bytes at %u outside the script space", size, address);
  return false;
}

bool scnative::StoreStruct(uint32_t* result, const void* bytes, uint32_t size) {
  const uint32_t target = result[0];
  // Kinds 2 and 3 store only their 1 or 2 bytes: the bytes after them are the script's.
  if (!scSpace_IsValid(target, size)) {
    scRuntimeError("Result of %u bytes at %u outside the script space", size, target);
    return false;
  }
  std::memcpy(scSpace_Host(target), bytes, size);
  return true;
}

void scDispatch_Import(uint32_t* result, uint32_t function, uint8_t* block, int32_t size,
                       uint32_t descriptor) {
  const scBinding* const binding = scFindBinding(function);
  if (!binding) {
    scRuntimeError("Unknown host function %u", function);
    scError_Number = kErrorHostRefused;
    return;
  }
  const uint32_t kind = (descriptor & kNativeStructKindMask) >> kNativeStructKindShift;
  const int32_t hidden = kind != 0 ? 4 : 0;
  // A variadic call brings its fixed bytes and whole words after them.
  const int32_t fixed = binding->blockSize + hidden;
  const bool isSizeRight = binding->isVariadic ? size >= fixed && (size - fixed) % 4 == 0 : size == fixed;
  if (!isSizeRight || (descriptor & kNativeResultBits) != binding->resultBits) {
    scRuntimeError("Host function `%s' called with %d bytes and result bits %#x, it takes %s%d bytes "
                   "and %#x",
                   NameOf(function).c_str(), size, descriptor & kNativeResultBits,
                   binding->isVariadic ? "at least " : "", fixed, binding->resultBits);
    scError_Number = kErrorHostRefused;
    return;
  }
  uint32_t structResult[2] = {0, 0};
  uint32_t* place = result;
  if (kind != 0) {
    std::memcpy(&structResult[0], block, 4);
    place = structResult;
  }
  if (!binding->thunk(place, block + hidden, size - hidden) || scError_Number == kErrorHostRefused) {
    scError_Number = kErrorHostRefused;
    return;
  }
  // Kind 1 hands the hidden pointer back in register 0; kinds 2-5 leave it alone.
  if (kind == 1) result[0] = structResult[0];
}

void scDispatch_CImport(uint32_t* result, uint32_t function, uint8_t* block, int32_t size,
                        uint32_t descriptor) {
  scDispatch_Import(result, function, block, size, descriptor & ~kNativeThisCall);
}
