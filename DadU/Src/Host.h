// The face of the script language towards the engine: registration of host variables,
// host functions and header texts, compiling a text or a script file into an image,
// instances of an image (creation binds imports, applies the data-init table and runs
// the init code), looking up exported symbols and calling script functions.
//
// Everything is process-wide and single-threaded: one compile at a time, calls run to
// their end or to a runtime error. Errors go to the error state (Error.h); nothing here
// throws or aborts. Forks, the running list and the native-call dispatchers are other
// files' (they reach instances through the hooks installed by scInit).
#pragma once

#include <cstdint>
#include <string>

#include "DadU/Src/Image.h"
#include "DadU/Src/Instance.h"

class HandleTable;

// Handle kind of script instances in the engine's one handle table.
constexpr uint8_t kHandleKindScriptInstance = 16;

// What a registered name stands for. An import is bound only to a registration of its
// own kind: a variable import to a variable, a function import to a function.
enum class scSymbolKind : uint8_t { Variable, Function };

// One-time set-up (hooks of the virtual CPU); every call below makes it first.
void scInit();

// The table instance handles come from; main installs the engine's. Until one is
// installed (tools, tests) the language keeps a table of its own.
void scSetHandleTable(HandleTable* table);
// The table in use (the installed one, else the language's own).
HandleTable& scGet_HandleTable();

// Registers a name: a variable's script address (it lives in the script space) or a
// function's binding number. A second registration of a name replaces the first; images
// compiled before take the new value at their next instance.
void scRegister_Symbol(const char* name, uint32_t value, scSymbolKind kind);
// Registers a header text for "#include name"; a second registration replaces the first.
void scRegister_Header(const char* name, const char* text);
// Forgets every registration and header (tests).
void scUnregisterAll();

// Compiles a zero-terminated text. Null on failure, with the error state set (number =
// class, message "script(  9) Error :...", the offending line in scError_Line).
scScript* scCompile_Text(const char* text);
// Compiles a script file found through the search list (core::ResourceFile). Null when
// the file cannot be read ("Cannot read the script `%s'", number 101) or the compile fails.
scScript* scCompile_File(const char* name);
// Releases an image; every instance of it must be gone.
void scFree_Script(scScript* image);

// A new instance of the image, or null: a bad image (no message), an unresolved import
// ("Unresolved reference to `%s'"), an import bound to a registration of the other kind,
// or a data-init table that reaches outside the data area. The name is not used.
scInstance* scCreate_Instance(scScript* image, const char* name);
// Runs the exit code and releases the instance. An instance that is running (a host
// function freeing its own script's object) loses its handle at once and is released
// when its outermost run returns. Null does nothing.
void scFree_Instance(scInstance* instance);

// The instance of a handle, or null when it is gone.
scInstance* scResolve_Instance(uint32_t handle);

// A function's handle (the offset of its export entry's address word in the image), a
// variable's data offset, or -1.
int32_t scGet_Symbol(scInstance* instance, const char* name);

// An export with its kind: for a function the handle and its parameter-block bytes,
// for a variable its data offset and its size in bytes.
struct scSymbolInfo {
  scSymbolKind kind;
  int32_t value;
  int32_t size;
};
[[nodiscard]] bool scGet_SymbolInfo(scInstance* instance, const char* name, scSymbolInfo* info);

// Calls a script function with an explicit parameter block of size bytes (a negative
// size: the declared size). Returns register 0; 0 with "Invalid instance!", "Instance
// already running!" or "Function not found in `%s'!" (any handle that is no function
// export); -1 without running when neither size is known.
int32_t scVCall_Instance(scInstance* instance, int32_t handle, int32_t size, const void* block);

// The parameter block of a call as the script function receives it on its stack: ints,
// addresses and handles take 4 bytes, a float is widened to an 8-byte double (as C passes
// it to a variadic function), a double 8 bytes, a vec3_t its 12 bytes.
class scArgBlock {
 public:
  scArgBlock& Int(int32_t value);
  scArgBlock& Address(uint32_t scriptAddress) { return Int(static_cast<int32_t>(scriptAddress)); }
  scArgBlock& Handle(uint32_t handle) { return Int(static_cast<int32_t>(handle)); }
  scArgBlock& Float(float value) { return Double(value); }
  scArgBlock& Double(double value);
  scArgBlock& Vec3(float x, float y, float z);
  const void* Data() const { return bytes.data(); }
  int32_t Size() const { return static_cast<int32_t>(bytes.size()); }

 private:
  scArgBlock& Append(const void* data, size_t size);
  std::string bytes;
};

// scVCall_Instance with the block filled with zeros up to the function's declared
// parameter size (a longer block is cut there).
int32_t scCall_Instance(scInstance* instance, int32_t handle, const scArgBlock& arguments);
