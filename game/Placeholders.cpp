#include "game/Placeholders.h"

#include <string>

#include "core/Log.h"
#include "core/ResourceFile.h"
#include "platform/Xml.h"

namespace game {

void ScenePlaceholder::LoadLevel(const char* fileName) {
  // Until the scene loader exists the level is only found and parsed, so a broken file
  // already shows in the log.
  core::ResourceFile file;
  file.Open(fileName);
  if (file.GetSize() == 0) {
    WriteLogParams("LoadLevel(%s): not found; nothing loaded.", fileName);
    return;
  }
  std::string text(file.GetSize(), '\0');
  text.resize(file.Read(text.data(), text.size()));
  platform::XmlDocument document;
  if (!document.Parse(text)) {
    WriteLogParams("LoadLevel(%s): %s", fileName, document.ErrorText().c_str());
    return;
  }
  WriteLogParams("LoadLevel(%s): read <%s>; there is no scene loader yet, nothing loaded.", fileName,
                 document.Root()->Name().c_str());
}

}  // namespace game
