// The Ogg Vorbis loader on arbitrary bytes: open, decode in stream-sized chunks to the
// end, rewind and decode again. Seeds in corpus/Ogg are made by tools/tone.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/SoundLocal.h"
#include "tests/sound/MemorySoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  const sound::SoundFileOpener opener = [&bytes](const char*) -> std::unique_ptr<sound::SoundFile> {
    return std::make_unique<soundtest::MemorySoundFile>(bytes);
  };
  sound::OggSoundFile ogg;
  if (!ogg.Open(opener, "fuzz")) return 0;
  // A chunk as a stream uses; a bounded number of them, as a hostile length is not
  // trusted anyway (whole sounds are capped when they load).
  static std::vector<uint8_t> chunk(sound::kStreamChunkBytes);
  for (int pass = 0; pass < 2; ++pass) {
    int chunkCount = 0;
    while (chunkCount++ < 64 && ogg.Decode(chunk.data(), static_cast<int>(chunk.size())) > 0) continue;
    ogg.Rewind();
  }
  return 0;
}
