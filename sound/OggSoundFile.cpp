// The Ogg Vorbis decoder over the game's own files: vorbisfile reads through callbacks
// that go to a SoundFile, so sounds come from packs and search paths like every file.
// Finding the file is the resolver's business; the buffer cache decides what to decode.
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "sound/SoundLocal.h"

namespace sound {
namespace {

size_t OggRead(void* destination, size_t size, size_t count, void* source) {
  if (size == 0) return 0;
  return static_cast<SoundFile*>(source)->Read(destination, size * count) / size;
}

int OggSeek(void* source, ogg_int64_t offset, int whence) {
  return static_cast<SoundFile*>(source)->Seek(offset, whence) ? 0 : -1;
}

long OggTell(void* source) { return static_cast<long>(static_cast<SoundFile*>(source)->Tell()); }

// The file belongs to OggSoundFile, which closes it itself.
int OggClose(void*) { return 0; }

constexpr ov_callbacks kCallbacks = {OggRead, OggSeek, OggClose, OggTell};

}  // namespace

OggSoundFile::OggSoundFile() : fileName{} {}

OggSoundFile::~OggSoundFile() { Close(); }

void OggSoundFile::Close() {
  if (vorbis) {
    ov_clear(vorbis.get());
    vorbis.reset();
  }
  file.reset();
  rate = channels = 0;
  sampleCount = 0;
  format = 0;
}

bool OggSoundFile::Open(const SoundFileOpener& files, const char* name) {
  Close();
  std::snprintf(fileName, sizeof fileName, "%s.ogg", name);
  file = files ? files(fileName) : nullptr;
  if (!file) {
    WriteLogParams("\xC7\xE2\xF3\xEA \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED: %s", fileName);  // "Звук не найден"
    return false;
  }
  vorbis = std::make_unique<OggVorbis_File>();
  if (ov_open_callbacks(file.get(), vorbis.get(), nullptr, 0, kCallbacks) != 0) {
    // "Ошибка открытия звука"
    WriteLogParams("\xCE\xF8\xE8\xE1\xEA\xE0 \xEE\xF2\xEA\xF0\xFB\xF2\xE8\xFF \xE7\xE2\xF3\xEA\xE0: %s",
                   fileName);
    vorbis.reset();  // ov_open_callbacks cleans up after itself on failure
    file.reset();
    return false;
  }
  const vorbis_info* info = ov_info(vorbis.get(), -1);
  if (!info) {
    // "Ошибка формата файла звука"
    WriteLogParams(
        "\xCE\xF8\xE8\xE1\xEA\xE0 \xF4\xEE\xF0\xEC\xE0\xF2\xE0 \xF4\xE0\xE9\xEB\xE0 \xE7\xE2\xF3\xEA\xE0: %s",
        fileName);
    Close();
    return false;
  }
  // OpenAL takes mono and stereo only; more channels would be played as garbage.
  if (info->channels < 1 || info->channels > 2) {
    WriteLogParams("Sound: %s has %d channels, at most 2 are played", fileName, info->channels);
    Close();
    return false;
  }
  rate = static_cast<int>(info->rate);
  channels = info->channels;
  format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  sampleCount = ov_pcm_total(vorbis.get(), -1);
  if (sampleCount < 0) sampleCount = -1;
  return true;
}

int OggSoundFile::Decode(uint8_t* destination, int length) {
  if (length < 1) return 0;
  int decoded = 0;
  while (vorbis && decoded < length) {
    int section = 0;
    const long got = ov_read(vorbis.get(), reinterpret_cast<char*>(destination + decoded),
                             length - decoded, 0 /* little-endian */, 2, 1 /* signed */, &section);
    if (got == OV_HOLE) continue;  // a gap in the data: the decoder goes on after it
    if (got <= 0) break;           // the end, or damage it cannot get past
    // A chained file may change its layout from one link to the next; the format was
    // fixed when the file opened, so the sound ends where the layout changes.
    const vorbis_info* info = ov_info(vorbis.get(), section);
    if (!info || info->channels != channels || info->rate != rate) {
      WriteLogParams("Sound: %s changes its channels or rate inside, cut there", fileName);
      break;
    }
    decoded += static_cast<int>(got);
  }
  std::memset(destination + decoded, 0, static_cast<size_t>(length - decoded));
  return decoded;
}

void OggSoundFile::Rewind() {
  if (vorbis) ov_pcm_seek(vorbis.get(), 0);
}

}  // namespace sound
