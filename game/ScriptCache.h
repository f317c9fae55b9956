// Compiled scripts shared by every object that names the same file: one record per
// file, found by the lower-cased base name (folders before either slash and the last
// extension cut off; a long name kept whole, so two scripts never share an image by a
// common prefix). Records are reused for other files once no controller holds them.
//
// main builds one cache in its place of the start order and installs it; script
// controllers reach it through ScriptCaches(). The image of a record is shared with
// the controllers that made instances of it, so a controller outliving the cache (the
// scene's objects go after it) still frees its instance before the image goes.
#pragma once

#include <memory>
#include <string>

#include "DadU/Src/Image.h"
#include "core/ResourceTable.h"

namespace game {

struct CompiledScript : core::ResourceBase {
  std::shared_ptr<scScript> image;  // null until a compile succeeds
};

// Reads the script file through the search list and compiles it into record. False
// for a missing or empty file (nothing logged: the factory says so) and for a compile
// error, which is logged as the language's message and the offending line ("%s\n> %s\n").
bool LoadScriptFile(CompiledScript& record, const std::string& fileName);

class ScriptCache {
 public:
  // Keep level of scripts: an unused record may make room for another file.
  static constexpr int32_t kScriptKeepLevel = -1;

  ScriptCache() = default;
  ~ScriptCache();  // uninstalls itself when installed
  ScriptCache(const ScriptCache&) = delete;
  ScriptCache& operator=(const ScriptCache&) = delete;

  // The slot of the file's record with its reference count raised, compiling the file
  // when no record has its name; -1 when it cannot be read or compiled (a failed
  // compile is not remembered: the next object naming it compiles and logs again).
  int GetOrLoad(const char* fileName, int32_t keepLevel = kScriptKeepLevel);
  int Find(const char* baseName) const { return table.Find(baseName ? baseName : ""); }
  CompiledScript* Slot(int index) const { return table.GetSlot(index); }
  void Release(int index) { table.Release(index); }
  int Count() const { return table.Count(); }

 private:
  core::ResourceTable<CompiledScript> table;
};

// The installed cache, or null.
ScriptCache* ScriptCaches();
void InstallScriptCache(ScriptCache* cache);

}  // namespace game
