// The host API: registrations, compile entries, instances and calls.
//
// Registrations live in host memory for the whole process (compile-time memory dies
// with each compile); the header texts are handed to the preprocessor as a chain of
// records rebuilt on every registration. An instance's creation trusts nothing in the
// image beyond what scImage_IsValid checked: every import name, slot and data-init
// entry is bounded by the image, the data area, the constants or the import table.
#include "DadU/Src/Host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DadU/Src/Compiler.h"
#include "DadU/Src/Error.h"
#include "DadU/Src/Forks.h"
#include "DadU/Src/Lexer.h"
#include "DadU/Src/Memory.h"
#include "DadU/Src/Native.h"
#include "DadU/Src/Preproc.h"
#include "DadU/Src/ScriptSpace.h"
#include "DadU/Src/StdLib.h"
#include "DadU/Src/Vcpu.h"
#include "core/HandleTable.h"

namespace {

struct Registration {
  uint32_t value;
  scSymbolKind kind;
};

struct HeaderRecord {
  std::string name;
  std::string text;
  scSymbolEntry entry{};
};

struct HostState {
  bool isInitialised = false;
  std::map<std::string, Registration> symbols;
  std::map<std::string, std::unique_ptr<HeaderRecord>> headers;
  scDictionary headerChain{};
  HandleTable* handles = nullptr;
  std::unique_ptr<HandleTable> ownHandles;  // until the engine installs its table
};

HostState& Host() {
  static HostState state;
  return state;
}

HandleTable& Handles() {
  HostState& host = Host();
  if (host.handles) return *host.handles;
  if (!host.ownHandles) host.ownHandles = std::make_unique<HandleTable>();
  return *host.ownHandles;
}

uint32_t ReadWord(const uint8_t* at) {
  uint32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

const uint8_t* ImageBytes(const scScript* image) { return reinterpret_cast<const uint8_t*>(image); }

// Walks a table of entries "name (NUL, padded to 4), word, word" from offset to its
// empty name, bounded by the image. visit(name, offset of the first word) returns false
// to stop. Returns false when the table runs out of the image.
template <typename Visit>
bool WalkNameTable(const scScript* image, uint32_t offset, Visit visit) {
  const uint32_t size = scImage_TrustedSize(image);
  const uint8_t* bytes = ImageBytes(image);
  uint64_t at = offset;
  while (at < size) {
    const char* name = reinterpret_cast<const char*>(bytes + at);
    const size_t length = strnlen(name, size - at);
    if (at + length >= size) return false;
    if (length == 0) return true;
    const uint64_t words = (at + length + 4) & ~uint64_t{3};
    if (words + 8 > size) return false;
    if (!visit(name, static_cast<uint32_t>(words))) return true;
    at = words + 8;
  }
  return false;
}

void RebuildHeaderChain() {
  HostState& host = Host();
  host.headerChain.head = nullptr;
  for (auto& [name, record] : host.headers) {
    record->entry.name = record->name.data();
    record->entry.data = record->text.data();
    record->entry.next = host.headerChain.head;
    host.headerChain.head = &record->entry;
  }
  scHeaderDict = host.headerChain.head ? &host.headerChain : nullptr;
}

void SetErrorText(int number, const std::string& text) {
  scError_Clear();
  std::snprintf(scError_Message, sizeof scError_Message, "%s", text.c_str());
  scError_Number = number;
}

// Writes each import's registered value into its slot. Every instance of the image
// shares the slots; they hold the latest registration.
bool BindImports(scScript* image) {
  bool isBound = true;
  const bool isWhole = WalkNameTable(image, image->importsOffset, [&](const char* name, uint32_t slot) {
    const auto found = Host().symbols.find(name);
    if (found == Host().symbols.end()) {
      scRuntimeError("Unresolved reference to `%s'", name);
      isBound = false;
      return false;
    }
    const bool isVariable = static_cast<int32_t>(ReadWord(ImageBytes(image) + slot + 4)) == -1;
    const scSymbolKind wanted = isVariable ? scSymbolKind::Variable : scSymbolKind::Function;
    if (found->second.kind != wanted) {
      scRuntimeError("Import `%s' is registered as a %s, the script takes it for a %s", name,
                     isVariable ? "function" : "variable", isVariable ? "variable" : "function");
      isBound = false;
      return false;
    }
    const uint32_t value = found->second.value;
    // A binding knows its parameter bytes; the import's word counts the object but not
    // the hidden result pointer, as the binding does. Numbers that name no binding
    // belong to other dispatchers and are theirs to check.
    const scBinding* const binding = isVariable ? nullptr : scFindBinding(value);
    const int32_t paramSize = static_cast<int32_t>(ReadWord(ImageBytes(image) + slot + 4));
    if (binding && paramSize != binding->blockSize) {
      scRuntimeError("Import `%s' takes %d bytes of parameters, its host function %d", name,
                     paramSize, binding->blockSize);
      isBound = false;
      return false;
    }
    std::memcpy(reinterpret_cast<uint8_t*>(image) + slot, &value, 4);
    return true;
  });
  if (isBound && !isWhole) {
    scRuntimeError("The import table of `%s' runs out of the script", scGet_Title(image));
    return false;
  }
  return isBound;
}

// Bytes of the import table, through its empty name; 0 when it leaves the image.
uint32_t ImportTableSize(const scScript* image) {
  uint32_t end = 0;
  const bool isWhole = WalkNameTable(image, image->importsOffset, [&](const char*, uint32_t slot) {
    end = slot + 8 - image->importsOffset;
    return true;
  });
  return isWhole ? end : 0;
}

bool Fits(uint64_t offset, uint64_t size, uint64_t limit) { return offset <= limit && size <= limit - offset; }

// Applies the data-init table to a new instance's data area. Each entry is checked
// against the data area, the constant area and the import table before it is applied.
bool ApplyInitTable(const scInstance* instance) {
  const scScript* image = instance->image;
  const uint8_t* bytes = ImageBytes(image);
  const uint32_t imageSize = scImage_TrustedSize(image);
  const uint32_t dataSize = image->dataSize;
  const uint32_t* reg = scInstance_Registers(instance);
  uint8_t* const data = scSpace_Host(reg[R_DATA]);
  const uint32_t importBytes = ImportTableSize(image);
  const char* title = scGet_Title(image);
  auto refuse = [&](uint64_t at) {
    scRuntimeError("Bad data-initialisation entry at %llu in `%s'", static_cast<unsigned long long>(at),
                   title ? title : "");
    return false;
  };
  uint64_t at = image->initTableOffset;
  for (;;) {
    if (at + 8 > imageSize) return refuse(at);
    const uint32_t offset = ReadWord(bytes + at);
    const int32_t kind = static_cast<int32_t>(ReadWord(bytes + at + 4));
    if (kind == 0) return true;
    if (kind > 0) {
      const uint32_t count = static_cast<uint32_t>(kind);
      if (!Fits(at + 8, count, imageSize) || !Fits(offset, count, dataSize)) return refuse(at);
      std::memcpy(data + offset, bytes + at + 8, count);
      at += 8 + count;
      continue;
    }
    if (at + 12 > imageSize || !Fits(offset, 4, dataSize)) return refuse(at);
    const uint32_t v = ReadWord(bytes + at + 8);
    if (kind == -1 || kind == -2) {
      const bool isInside = kind == -1 ? v < dataSize : v < image->constsSize;
      if (!isInside) return refuse(at);
      const uint32_t address = (kind == -1 ? reg[R_DATA] : reg[R_CONST]) + v;
      std::memcpy(data + offset, &address, 4);
      at += 12;
      continue;
    }
    if (kind < -4 || at + 16 > imageSize) return refuse(at);
    const uint32_t count = ReadWord(bytes + at + 12);
    if (count == 0 || !Fits(offset, count, dataSize)) return refuse(at);
    if (kind == -3) {
      if (!Fits(v, count, dataSize)) return refuse(at);
      std::memmove(data + offset, data + v, count);
    } else {
      if (!Fits(v, 4, importBytes)) return refuse(at);
      const uint32_t source = ReadWord(bytes + image->importsOffset + v);
      if (!scSpace_IsValid(source, count)) return refuse(at);
      std::memmove(data + offset, scSpace_Host(source), count);
    }
    at += 16;
  }
}

// Every release takes the instance off the running list. A fork leaves its root's
// list and runs nothing. A root kills and releases its forks first, then runs its exit
// code; while one of its forks runs (its globals are the root's) the root waits for
// the end of that fork's run.
void ReleaseNow(scInstance* instance) {
  scKill_Instance(instance);
  if (scInstance* root = instance->parent) {
    for (scInstance** link = &root->forks; *link; link = &(*link)->nextFork) {
      if (*link == instance) {
        *link = instance->nextFork;
        break;
      }
    }
    scInstance_Release(instance);
    return;
  }
  scKill_Forked_Instances(instance);
  if (instance->forks) {
    instance->isFreePending = true;
    return;
  }
  instance->paused = 0;
  instance->speed = -1;
  scRun_At(instance, instance->image->exitEntry, 0, nullptr);
  scKill_Forked_Instances(instance);  // forks the exit code made
  scInstance_Release(instance);
}

// Runs code of an instance; releases it afterwards when it was freed while it ran.
int32_t Run(scInstance* instance, uint32_t codeOffset, int32_t size, const void* block) {
  const int32_t result = scRun_At(instance, codeOffset, size, block);
  scInstance_FinishRun(instance);
  return result;
}

// The entry whose address word lies at handle, when it names a function.
bool IsFunctionHandle(const scScript* image, int32_t handle) {
  bool isFound = false;
  WalkNameTable(image, image->exportsOffset, [&](const char*, uint32_t words) {
    if (static_cast<int32_t>(words) != handle) return true;
    isFound = static_cast<int32_t>(ReadWord(ImageBytes(image) + words + 4)) != -1;
    return false;
  });
  return isFound;
}

// The language's own headers and functions, in this order; scUnregisterAll puts them
// back (their binding numbers stay the same).
void RegisterLibrary() {
  scRegister_InstancesHeader();
  scRegister_StdLib();
  scRegister_ForkFunctions();
}

int32_t CallOtherInstance(scInstance* target, int32_t handle, int32_t size, const void* block) {
  return scVCall_Instance(target, handle, size, block);
}

}  // namespace

bool scInstance_FinishRun(scInstance* instance) {
  scInstance* const root = instance->parent;
  bool isGone = false;
  if (instance->isFreePending) {
    instance->isFreePending = false;
    ReleaseNow(instance);
    isGone = true;
  }
  if (root && root->isFreePending && !root->isRunning) {
    root->isFreePending = false;
    ReleaseNow(root);  // releases this fork too when it is still there
    isGone = true;
  }
  return isGone;
}

void scInit() {
  HostState& host = Host();
  if (host.isInitialised) return;
  host.isInitialised = true;
  scVcpu_Hooks.callInstance = CallOtherInstance;
  scVcpu_Hooks.resolveInstance = scResolve_Instance;
  scVcpu_Hooks.forkInstance = scFork_Hook;
  scVcpu_Hooks.freeFork = scFreeFork_Hook;
  (void)scSpace_Init();
  scSet_Option(1004, 0, scDispatch_Import);
  scSet_Option(1004, 1, scDispatch_CImport);
  scSet_Option(1100, 0);
  scSet_Option(1101, kDefaultStackSize);
  (void)scGet_Running_List();
  RegisterLibrary();
}

void scSetHandleTable(HandleTable* table) { Host().handles = table; }

HandleTable& scGet_HandleTable() { return Handles(); }

void scRegister_Symbol(const char* name, uint32_t value, scSymbolKind kind) {
  scInit();
  if (!name) return;
  Host().symbols[name] = Registration{value, kind};
}

void scRegister_Header(const char* name, const char* text) {
  scInit();
  if (!name || !text) return;
  auto record = std::make_unique<HeaderRecord>();
  record->name = name;
  record->text = text;
  Host().headers[name] = std::move(record);
  RebuildHeaderChain();
}

void scUnregisterAll() {
  Host().symbols.clear();
  Host().headers.clear();
  RebuildHeaderChain();
  RegisterLibrary();
}

scScript* scCompile_Text(const char* text) {
  scInit();
  scError_Clear();
  try {
    scLexer* lines = scppLinesFromText(text);
    if (!lines) {
      scMem_FreeAll();
      return nullptr;
    }
    return scCompile_Lines(lines);
  } catch (const scCompileTrap&) {
    scMem_FreeAll();
    scCurrentLexer = nullptr;
    scCompilePhase = scPHASE_IDLE;
    scInComment = 0;  // a text may end inside a block comment
    return nullptr;
  }
}

scScript* scCompile_File(const char* name) {
  scInit();
  std::string text;
  if (!name || !scppReadResourceFile(name, &text)) {
    SetErrorText(kErrorRuntime, std::string("Cannot read the script `") + (name ? name : "") + "'");
    return nullptr;
  }
  return scCompile_Text(text.c_str());
}

void scFree_Script(scScript* image) {
  if (image) scSpace_Free(scSpace_AddressOf(image));
}

scInstance* scCreate_Instance(scScript* image, const char* /*name*/) {
  scInit();
  if (!image || image->magic != kImageMagic || image->cpu != kImageCpu) return nullptr;
  scInstance* instance = scInstance_Alloc(image);
  if (!instance) return nullptr;
  if (!BindImports(image) || !ApplyInitTable(instance)) {
    scInstance_Release(instance);
    return nullptr;
  }
  instance->handle = Handles().Add(instance, kHandleKindScriptInstance);
  Run(instance, image->initEntry, 0, nullptr);
  return instance;
}

void scFree_Instance(scInstance* instance) {
  scInit();
  if (!instance) return;
  Handles().Remove(instance->handle);
  instance->handle = 0;
  if (instance->isRunning) {
    instance->isFreePending = true;
    return;
  }
  ReleaseNow(instance);
}

scInstance* scResolve_Instance(uint32_t handle) {
  return Handles().Get<scInstance>(handle, kHandleKindScriptInstance);
}

bool scGet_SymbolInfo(scInstance* instance, const char* name, scSymbolInfo* info) {
  if (!instance || !name || !scImage_IsValid(instance->image)) return false;
  const scScript* image = instance->image;
  const uint8_t* bytes = ImageBytes(image);
  bool isFound = false;
  int index = 0;
  WalkNameTable(image, image->exportsOffset, [&](const char* entry, uint32_t words) {
    if (std::strcmp(entry, name) != 0) {
      ++index;
      return true;
    }
    const int32_t paramSize = static_cast<int32_t>(ReadWord(bytes + words + 4));
    info->kind = paramSize == -1 ? scSymbolKind::Variable : scSymbolKind::Function;
    info->value = info->kind == scSymbolKind::Function ? static_cast<int32_t>(words)
                                                       : static_cast<int32_t>(ReadWord(bytes + words));
    info->size = paramSize;
    isFound = true;
    return false;
  });
  if (!isFound || info->kind == scSymbolKind::Function) return isFound;
  // A variable's size stands in the "VSIZ" chunk, one word per export entry.
  info->size = -1;
  const uint32_t sizes = scFind_Chunk(image, "VSIZ");
  if (sizes != 0) {
    const uint32_t length = ReadWord(bytes + sizes - 4);
    const uint64_t at = uint64_t{sizes} + uint64_t(index) * 4;
    if (uint64_t(index) * 4 + 4 <= length && at + 4 <= scImage_TrustedSize(image))
      info->size = static_cast<int32_t>(ReadWord(bytes + at));
  }
  return true;
}

int32_t scGet_Symbol(scInstance* instance, const char* name) {
  scSymbolInfo info;
  return scGet_SymbolInfo(instance, name, &info) ? info.value : -1;
}

int32_t scVCall_Instance(scInstance* instance, int32_t handle, int32_t size, const void* block) {
  scInit();
  if (!instance) {
    scRuntimeError("Invalid instance!");
    return 0;
  }
  // A launched instance (R_BASESP set) holds its stack until its last slice.
  if (instance->isRunning || scInstance_Registers(instance)[R_BASESP] != 0) {
    scRuntimeError("Instance already running!");
    return 0;
  }
  const scScript* image = instance->image;
  if (handle < 0 || !IsFunctionHandle(image, handle)) {
    const char* title = scGet_Title(image);
    scRuntimeError("Function not found in `%s'!", title ? title : "");
    return 0;
  }
  scError_Number = 0;
  const uint32_t codeOffset = ReadWord(ImageBytes(image) + handle);
  const int32_t declared = static_cast<int32_t>(ReadWord(ImageBytes(image) + handle + 4));
  if (declared < 0 && size < 0) return -1;
  if (size < 0) size = declared;
  std::vector<uint8_t> zeros;
  if (size > 0 && !block) {
    zeros.assign(static_cast<size_t>(size), 0);
    block = zeros.data();
  }
  instance->paused = 0;
  instance->speed = -1;
  return Run(instance, codeOffset, size, block);
}

scArgBlock& scArgBlock::Append(const void* data, size_t size) {
  bytes.append(static_cast<const char*>(data), size);
  return *this;
}

scArgBlock& scArgBlock::Int(int32_t value) { return Append(&value, 4); }

scArgBlock& scArgBlock::Double(double value) { return Append(&value, 8); }

scArgBlock& scArgBlock::Vec3(float x, float y, float z) {
  const float xyz[3] = {x, y, z};
  return Append(xyz, sizeof xyz);
}

int32_t scCall_Instance(scInstance* instance, int32_t handle, const scArgBlock& arguments) {
  scInit();
  if (!instance || instance->isRunning || handle < 0 || !IsFunctionHandle(instance->image, handle))
    return scVCall_Instance(instance, handle, -1, nullptr);  // reports the error
  const int32_t declared =
      static_cast<int32_t>(ReadWord(ImageBytes(instance->image) + handle + 4));
  if (declared < 0) return scVCall_Instance(instance, handle, -1, nullptr);
  std::vector<uint8_t> block(static_cast<size_t>(declared), 0);
  const size_t given = std::min<size_t>(block.size(), static_cast<size_t>(arguments.Size()));
  if (given > 0) std::memcpy(block.data(), arguments.Data(), given);
  return scVCall_Instance(instance, handle, declared, block.data());
}
