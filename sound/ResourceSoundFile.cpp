// Sound files through the game's one resolver: a ResourceFile behind the decoder's
// read, seek and tell. Each sound keeps its own ResourceFile, so a stream read by the
// watchdog thread never touches the search list, which belongs to the main thread.
#include <cstdint>
#include <limits>

#include "core/ResourceFile.h"
#include "sound/Sound.h"

namespace sound {
namespace {

class ResourceSoundFile : public SoundFile {
 public:
  size_t Read(void* destination, size_t byteCount) override { return file.Read(destination, byteCount); }
  // The file layer takes 32-bit offsets; sounds never come near 2 GiB. Only -1 is a
  // failure: a pack copy answers 0 for a seek to its very end.
  bool Seek(int64_t offset, int whence) override {
    if (offset < std::numeric_limits<int32_t>::min() || offset > std::numeric_limits<int32_t>::max()) {
      return false;
    }
    return file.Seek(static_cast<int32_t>(offset), whence) != -1;
  }
  int64_t Tell() override { return file.Tell(); }

  core::ResourceFile file;
};

}  // namespace

SoundFileOpener ResourceSoundFiles() {
  return [](const char* fileName) -> std::unique_ptr<SoundFile> {
    auto sound = std::make_unique<ResourceSoundFile>();
    if (!sound->file.Locate(fileName)) return nullptr;
    // A file that is there but empty, or could not be opened, reads as nothing: the
    // decoder refuses it as a file it cannot open.
    sound->file.Open(fileName);
    return sound;
  };
}

}  // namespace sound
