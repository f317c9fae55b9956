// Source slots: one playing instance of a cached sound with its position, volume,
// looping rule and owner. A slot holds an OpenAL source only while it plays; when
// OpenAL has none left, one is taken from a less important slot. The gain is always
// group volume x distance factor x source volume.
#include "core/Log.h"
#include "sound/SoundLocal.h"

namespace sound {

bool SoundSource::Attach(SoundSystem& system, SoundBuffer* newBuffer) {
  Release(system);
  volume = 1.0f;
  distanceFactor = 1.0f;
  isLooping = false;
  loopDelayMs = 0;
  isAutoRelease = false;
  buffer = newBuffer;
  if (!buffer) {
    WriteLog("\xCD\xE0 \xE8\xF1\xF2\xEE\xF7\xED\xE8\xEA \xED\xE0\xE7\xED\xE0\xF7\xE5\xED "
             "\xED\xE5\xF1\xF3\xF9\xE5\xF1\xF2\xE2\xF3\xFE\xF9\xE8\xE9 \xE1\xF3\xF4\xE5\xF0");  // "На источник назначен несуществующий буфер"
    return false;
  }
  // Two sources on one stream read one decoder; the newcomer starts it over.
  if (buffer->isStreamed && buffer->refCount > 0) buffer->Rewind();
  ++buffer->refCount;
  isInUse = true;
  state = AL_INITIAL;
  return true;
}

void SoundSource::Release(SoundSystem& system) {
  if (buffer) {
    --buffer->refCount;
    buffer = nullptr;
  }
  if (isInUse) {
    isAutoRelease = false;  // so that the Stop below does not release again
    if (state == AL_PLAYING) Stop(system);
    isLooping = false;
    loopDelayMs = 0;
  }
  FreeAlSource();  // also for a slot no longer in use that still held one
  isInUse = false;
  isPositional = true;
}

void SoundSource::SetPosition(core::vec3_t newPosition, bool isNewPositional) {
  position = newPosition;
  isPositional = isNewPositional;
  if (alSource == 0) return;
  alSourcei(alSource, AL_SOURCE_RELATIVE, isPositional ? AL_FALSE : AL_TRUE);
  alSource3f(alSource, AL_POSITION, position.x, position.y, position.z);
}

void SoundSource::ApplyGain(const SoundSystem& system) {
  if (alSource != 0) alSourcef(alSource, AL_GAIN, system.groups[group].volume * distanceFactor * volume);
}

void SoundSource::SetVolume(SoundSystem& system, float newVolume) {
  volume = newVolume;
  ApplyGain(system);
}

void SoundSource::SetDistanceFactor(SoundSystem& system, float factor) {
  distanceFactor = factor;
  ApplyGain(system);
}

bool SoundSource::ApplyDistanceRule(SoundSystem& system) {
  core::vec3_t offset;
  const float distance = position.Sub(offset, system.listenerPosition).Len();
  if (distance > kFadeFar * volume) return false;
  // (2500 - d / volume) x 0.0005 runs from 1 at 500 x volume to 0 at 2500 x volume.
  if (distance > kFadeNear * volume) SetDistanceFactor(system, (kFadeFar - distance / volume) * 0.0005f);
  return true;
}

bool SoundSource::GenAlSource(SoundSystem& system) {
  ClearAlError();
  alGenSources(1, &alSource);
  if (alGetError() == AL_NO_ERROR) return true;
  alSource = 0;
  // Out of OpenAL sources: take one from an idle slot, else from a one-shot of a less
  // important group (a higher number). Music (group 0) may take from every other group;
  // nobody takes from a looping sound or from its own group.
  SoundSource* victim = nullptr;
  for (int i = 1; i < kSlotCount && !victim; ++i) {
    SoundSource& other = system.sources[i];
    if (other.alSource != 0 && !other.isLooping && !other.isInUse) victim = &other;
  }
  for (int i = 1; i < kSlotCount && !victim; ++i) {
    SoundSource& other = system.sources[i];
    if (other.alSource != 0 && !other.isLooping &&
        static_cast<unsigned>(other.group) > static_cast<unsigned>(group)) {
      victim = &other;
    }
  }
  if (!victim) return false;
  victim->Stop(system);  // leaves it without a source; a self-freeing victim is freed
  ClearAlError();
  alGenSources(1, &alSource);
  if (alGetError() == AL_NO_ERROR) return true;
  alSource = 0;
  return false;
}

bool SoundSource::MakeAlSource(SoundSystem& system) {
  if (alSource != 0) return true;
  if (!GenAlSource(system)) return false;
  if (!buffer->isStreamed) alSourcei(alSource, AL_BUFFER, static_cast<ALint>(buffer->alBuffers[0]));
  alSourcei(alSource, AL_LOOPING, AL_FALSE);
  alSourcef(alSource, AL_REFERENCE_DISTANCE, 100.0f);
  alSourcef(alSource, AL_ROLLOFF_FACTOR, 0.1f);
  ApplyGain(system);
  SetPosition(position, isPositional);
  system.reverb.Connect(alSource, isPositional);
  state = AL_INITIAL;
  return true;
}

void SoundSource::Play(SoundSystem& system) {
  if (state == AL_PLAYING) return;
  if (isPositional && !ApplyDistanceRule(system)) {
    // Out of range: a looping sound waits its delay and the pass tries again; a
    // one-shot that frees itself is gone; a persistent one stays as it is.
    if (isLooping) {
      Stop(system);
    } else if (isAutoRelease) {
      Release(system);
    }
    return;
  }
  if (!buffer || !buffer->Upload(system) || !MakeAlSource(system)) return;
  if (buffer->isStreamed) {
    for (ALuint chunk : buffer->alBuffers) {
      buffer->FillStreamChunk(chunk);
      alSourceQueueBuffers(alSource, 1, &chunk);
    }
    queuedChunks = kStreamChunkCount;
  } else if (isLooping && loopDelayMs == 0) {
    alSourcei(alSource, AL_LOOPING, AL_TRUE);
  }
  alSourcePlay(alSource);
  state = AL_PLAYING;
  stateTimeMs = system.clockMs;
}

void SoundSource::Stop(SoundSystem& system) {
  if (isLooping && loopDelayMs == 0 && alSource != 0) alSourcei(alSource, AL_LOOPING, AL_FALSE);
  if (alSource != 0) alSourceStop(alSource);
  state = AL_STOPPED;
  stateTimeMs = system.clockMs;
  if (isAutoRelease && !isLooping) {
    Release(system);
    return;
  }
  FreeAlSource();
  if (buffer && buffer->refCount == 1) buffer->FreeAlBuffers();
}

bool SoundSource::IsPlaying(SoundSystem& system) {
  ALint alState = AL_STOPPED;
  if (alSource != 0) alGetSourcei(alSource, AL_SOURCE_STATE, &alState);
  ALint newState = alState;
  if (state == AL_PLAYING && alState != AL_PLAYING) {
    stateTimeMs = system.clockMs;
    PostSoundEnd(system);
    if (!isAutoRelease && !isLooping) {
      FreeAlSource();
      if (buffer && buffer->refCount == 1) buffer->FreeAlBuffers();
    }
    newState = AL_STOPPED;
  }
  state = newState;
  return state == AL_PLAYING;
}

void SoundSource::Pause() {
  if (alSource == 0) return;
  alSourcePause(alSource);
  state = AL_PAUSED;
}

void SoundSource::Resume() {
  if (alSource == 0) return;
  alSourcePlay(alSource);
  state = AL_PLAYING;
}

void SoundSource::FreeAlSource() {
  if (alSource != 0) alDeleteSources(1, &alSource);
  alSource = 0;
}

void SoundSource::PostSoundEnd(SoundSystem& system) {
  if (owner) system.PostSoundEnd({owner, position, handle});
}

void SoundSource::Update(SoundSystem& system) {
  if (!buffer || state == AL_PAUSED) return;
  if (state == AL_STOPPED) {
    if (isLooping) {
      if (system.clockMs - stateTimeMs >= loopDelayMs) Play(system);
    } else if (isAutoRelease) {
      // Its end was seen by a caller asking IsPlaying between passes; a self-freeing
      // one-shot goes now, as it would have gone had the pass seen the end itself.
      Release(system);
    }
    return;
  }
  if (alSource == 0) return;
  if (isPositional && owner) SetPosition(system.OwnerPosition(owner, position), true);
  if (isPositional && !ApplyDistanceRule(system)) {
    Stop(system);
    return;
  }
  if (buffer->isStreamed) {
    UpdateStream(system);
  } else if (state == AL_PLAYING && !IsPlaying(system) && isAutoRelease && !isLooping) {
    Release(system);
  }
}

// Refills the chunks OpenAL has played and queues them again. Only processed chunks
// are taken off the queue: a stream that ran dry has processed all of them, and one
// that plays on must keep its unplayed chunks where they are.
void SoundSource::UpdateStream(SoundSystem& system) {
  ALint processed = 0;
  ALint alState = AL_STOPPED;
  alGetSourcei(alSource, AL_BUFFERS_PROCESSED, &processed);
  alGetSourcei(alSource, AL_SOURCE_STATE, &alState);
  for (ALint i = 0; i < processed; ++i) {
    ALuint chunk = 0;
    alSourceUnqueueBuffers(alSource, 1, &chunk);
    if (!buffer->FillStreamChunk(chunk)) {
      alSourceQueueBuffers(alSource, 1, &chunk);
      if (alState != AL_PLAYING) {
        alSourcePlay(alSource);  // it ran dry before this pass: start it again
        alState = AL_PLAYING;
      }
      continue;
    }
    if (--queuedChunks > 0) continue;
    // The stream is over and every chunk has played out.
    SoundBuffer* const stream = buffer;
    if (isAutoRelease && !isLooping) {
      stream->Rewind();
      Stop(system);  // releases the slot
      PostSoundEnd(system);
    } else {
      alSourceStop(alSource);
      state = AL_STOPPED;
      stateTimeMs = system.clockMs;
      FreeAlSource();
      stream->FreeAlBuffers();
      stream->Rewind();
      PostSoundEnd(system);
    }
    return;
  }
}

}  // namespace sound
