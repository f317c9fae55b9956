#include "game/ScriptCache.h"

#include <vector>

#include "DadU/Src/Error.h"
#include "DadU/Src/Host.h"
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
  std::vector<char> text(static_cast<size_t>(size) + 1, '\0');
  if (file.Read(text.data(), size) != size) {
    WriteLog("Can't open script (*.scv) file.");
    return false;
  }
  scError_Clear();
  scScript* const image = scCompile_Text(text.data());
  if (scError_Number != 0 || !image) {
    scFree_Script(image);
    WriteLogParams("%s\n> %s\n", scError_Message, scError_Line);
    return false;
  }
  record.image = std::shared_ptr<scScript>(image, scFree_Script);
  return true;
}

ScriptCache::~ScriptCache() {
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
