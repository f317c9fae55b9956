/*
 * Turns a script file into a compiled image and holds the process-wide pointer to the cache in
 * use; GetOrLoad hands the table a loader that runs LoadScriptFile.
 */
#include "game/ScriptCache.h"

#include <vector>

#include "DadU/Src/HostCall.h"
#include "core/Log.h"
#include "core/ResourceFile.h"

namespace game {

namespace {

ScriptCache* installedCache = nullptr;

}  // namespace

bool LoadScriptFile(CompiledScript& record, const std::string& fileName) {
  core::ResourceFile file;
  file.Open(fileName);
  const uint32_t size = file.GetSize();
  if (size == 0) return false;
  // One byte more than the file, left zero, ends the text, because scRun_Compile is given no
  // length.
  std::vector<char> text(static_cast<size_t>(size) + 1, '\0');
  if (file.Read(text.data(), size) != size) {
    WriteLog("Can't open script (*.scv) file.");
    return false;
  }
  scScript* image = nullptr;
  const scCallResult compiled = scRun_Compile(text.data(), &image);
  if (!compiled.isOk) {
    WriteLogParams("%s\n> %s\n", compiled.errorText.c_str(), compiled.errorLine.c_str());
    return false;
  }
  // scFree_Script runs when the last holder, record or controller, lets go.
  record.image = std::shared_ptr<scScript>(image, scFree_Script);
  return true;
}

ScriptCache::~ScriptCache() {
  // Destroying a cache that is not the installed one leaves the pointer alone.
  if (installedCache == this) installedCache = nullptr;
}

int ScriptCache::GetOrLoad(const char* fileName, int32_t keepLevel) {
  if (!fileName || !*fileName) return -1;
  return table.GetOrLoad(fileName, keepLevel,
                         [](CompiledScript& record, const std::string& name) { return LoadScriptFile(record, name); });
}

ScriptCache* ScriptCaches() { return installedCache; }
void InstallScriptCache(ScriptCache* cache) { installedCache = cache; }

}  // namespace game
