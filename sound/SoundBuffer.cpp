// Entries of the buffer cache: a sound by name, decoded whole into one OpenAL buffer or
// streamed through three, and the lookup that finds or loads the entry for a name.
// The slots that play the entries live in SoundSource.cpp.
#include <cstring>

#include "core/Log.h"
#include "sound/SoundLocal.h"

namespace sound {
namespace {

// Names compare as the file resolver finds files: letters in any case, '\\' and '/'
// alike, at most kNameSize characters.
bool IsSameSoundName(const char* a, const char* b) {
  for (int i = 0; i < kNameSize; ++i) {
    const auto fold = [](char c) {
      if (c == '\\') return '/';
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (fold(a[i]) != fold(b[i])) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

}  // namespace

SoundBuffer::SoundBuffer()
    : soundFile(std::make_unique<OggSoundFile>()),
      name{},
      isStreamed(false),
      alBuffers{},
      alBufferCount(0),
      refCount(0),
      dataSize(0) {}

SoundBuffer::~SoundBuffer() = default;

void SoundBuffer::Empty() {
  FreeAlBuffers();
  data.reset();
  dataSize = 0;
  name[0] = '\0';
  alBufferCount = 0;
}

bool SoundBuffer::Load(SoundSystem& system, const char* newName, bool isNewStreamed) {
  if (refCount > 0) {
    WriteLog("\xD3\xE4\xE0\xEB\xE5\xED\xE8\xE5 \xE8\xF1\xEF\xEE\xEB\xFC\xE7\xF3\xE5\xEC\xEE\xE3\xEE "
             "\xE7\xE2\xF3\xEA\xEE\xE2\xEE\xE3\xEE \xE1\xF3\xF4\xE5\xF0\xE0");  // "Удаление используемого звукового буфера"
    return false;
  }
  Empty();
  ClearAlError();
  std::strncpy(name, newName, kNameSize - 1);
  name[kNameSize - 1] = '\0';
  isStreamed = isNewStreamed;
  if (!soundFile->Open(system.files, name)) {
    Empty();
    return false;
  }
  if (isStreamed) {
    soundFile->Rewind();
    alBufferCount = kStreamChunkCount;
    dataSize = kStreamChunkBytes;
    return true;
  }
  // The length comes from the file's last page: checked before it sizes anything.
  const int64_t frameBytes = soundFile->channels * 2;
  if (soundFile->sampleCount < 0 || soundFile->sampleCount > kMaxWholeBytes / frameBytes) {
    WriteLogParams("Sound: %s.ogg is too long or of unknown length to decode whole", name);
    Empty();
    return false;
  }
  alBufferCount = 1;
  dataSize = static_cast<uint32_t>(soundFile->sampleCount * frameBytes);
  return true;
}

bool SoundBuffer::GenAlBuffers(SoundSystem& system) {
  ClearAlError();
  std::memset(alBuffers, 0, sizeof alBuffers);
  alGenBuffers(alBufferCount, alBuffers);
  // Out of OpenAL buffers: take them from idle cache entries, one at a time, in cache
  // order, and try again; three evictions that did not help are enough.
  int evictions = 0;
  size_t candidate = 0;
  while (alGetError() != AL_NO_ERROR) {
    std::memset(alBuffers, 0, sizeof alBuffers);
    while (candidate < system.buffers.size() &&
           (system.buffers[candidate].alBuffers[0] == 0 || system.buffers[candidate].refCount > 0 ||
            &system.buffers[candidate] == this)) {
      ++candidate;
    }
    if (candidate == system.buffers.size() || evictions == 3) return false;
    system.buffers[candidate].FreeAlBuffers();
    ++evictions;
    alGenBuffers(alBufferCount, alBuffers);
  }
  return true;
}

bool SoundBuffer::Upload(SoundSystem& system) {
  if (alBuffers[0] != 0) return true;
  if (alBufferCount == 0 || !GenAlBuffers(system)) return false;
  if (isStreamed) {
    if (!data) data = std::make_unique<uint8_t[]>(dataSize);
    return true;
  }
  // The decoded sound stays while the entry holds its name, so a lost OpenAL buffer is
  // rebuilt without decoding again.
  if (!data) {
    data = std::make_unique<uint8_t[]>(dataSize);
    soundFile->Decode(data.get(), static_cast<int>(dataSize));
    soundFile->Rewind();
  }
  alBufferData(alBuffers[0], soundFile->format, data.get(), static_cast<ALsizei>(dataSize),
               soundFile->rate);
  return true;
}

bool SoundBuffer::FillStreamChunk(ALuint alBuffer) {
  if (!isStreamed || !data) return false;
  const int decoded = soundFile->Decode(data.get(), static_cast<int>(dataSize));
  alBufferData(alBuffer, soundFile->format, data.get(), decoded, soundFile->rate);
  return decoded == 0;
}

void SoundBuffer::Rewind() {
  if (isStreamed) soundFile->Rewind();
}

void SoundBuffer::FreeAlBuffers() {
  if (alBuffers[0] != 0) alDeleteBuffers(alBufferCount, alBuffers);
  std::memset(alBuffers, 0, sizeof alBuffers);
}

SoundBuffer* SoundSystem::FindBuffer(const char* soundName, bool isStreamed) {
  // The name is the only key, in any letter case since the files are found so too: a
  // later request with the other streamed flag shares the entry as it was made. A name longer than 63 characters is stored cut and so never
  // matches again; each request loads it anew.
  for (SoundBuffer& buffer : buffers) {
    if (buffer.name[0] != '\0' && IsSameSoundName(buffer.name, soundName)) return &buffer;
  }
  SoundBuffer* chosen = nullptr;
  for (SoundBuffer& buffer : buffers) {
    if (buffer.name[0] == '\0') {
      chosen = &buffer;
      break;
    }
  }
  for (size_t i = 0; !chosen && i < buffers.size(); ++i) {
    if (buffers[i].refCount == 0) chosen = &buffers[i];
  }
  if (!chosen) {
    WriteLog("\xCD\xE5\xF2 \xF1\xE2\xEE\xE1\xEE\xE4\xED\xFB\xF5 \xE7\xE2\xF3\xEA\xEE\xE2\xFB\xF5 "
             "\xE1\xF3\xF4\xE5\xF0\xEE\xE2");  // "Нет свободных звуковых буферов"
    return nullptr;
  }
  return chosen->Load(*this, soundName, isStreamed) ? chosen : nullptr;
}

}  // namespace sound
