// Room environments. The game names them by their EAX 2.0 listener environment number
// (0 generic ... 16 city ... 25 psychotic); EAX is a Windows-only extension, so the
// listener's reverb is OpenAL Soft's EFX reverb instead, set from the standard reverb
// preset of the same environment. One effect in one auxiliary slot; positional sources
// send into it. Music and listener-relative sounds stay dry, as EAX left 2D sound.
#include <AL/efx-presets.h>

#include "core/Log.h"
#include "sound/SoundLocal.h"

namespace sound {
namespace {

// In EAX 2.0 environment order.
const EFXEAXREVERBPROPERTIES kPresets[] = {
    EFX_REVERB_PRESET_GENERIC,         EFX_REVERB_PRESET_PADDEDCELL,
    EFX_REVERB_PRESET_ROOM,            EFX_REVERB_PRESET_BATHROOM,
    EFX_REVERB_PRESET_LIVINGROOM,      EFX_REVERB_PRESET_STONEROOM,
    EFX_REVERB_PRESET_AUDITORIUM,      EFX_REVERB_PRESET_CONCERTHALL,
    EFX_REVERB_PRESET_CAVE,            EFX_REVERB_PRESET_ARENA,
    EFX_REVERB_PRESET_HANGAR,          EFX_REVERB_PRESET_CARPETEDHALLWAY,
    EFX_REVERB_PRESET_HALLWAY,         EFX_REVERB_PRESET_STONECORRIDOR,
    EFX_REVERB_PRESET_ALLEY,           EFX_REVERB_PRESET_FOREST,
    EFX_REVERB_PRESET_CITY,            EFX_REVERB_PRESET_MOUNTAINS,
    EFX_REVERB_PRESET_QUARRY,          EFX_REVERB_PRESET_PLAIN,
    EFX_REVERB_PRESET_PARKINGLOT,      EFX_REVERB_PRESET_SEWERPIPE,
    EFX_REVERB_PRESET_UNDERWATER,      EFX_REVERB_PRESET_DRUGGED,
    EFX_REVERB_PRESET_DIZZY,           EFX_REVERB_PRESET_PSYCHOTIC,
};
constexpr int kEnvironmentCount = sizeof kPresets / sizeof kPresets[0];
static_assert(kEnvironmentCount == 26);

template <typename T>
T LoadEntry(const char* name) {
  return reinterpret_cast<T>(alGetProcAddress(name));
}

}  // namespace

bool RoomReverb::Start(ALCdevice* device) {
  Stop();
  if (!device || !alcIsExtensionPresent(device, "ALC_EXT_EFX")) return false;
  genEffects = LoadEntry<LPALGENEFFECTS>("alGenEffects");
  deleteEffects = LoadEntry<LPALDELETEEFFECTS>("alDeleteEffects");
  effecti = LoadEntry<LPALEFFECTI>("alEffecti");
  effectf = LoadEntry<LPALEFFECTF>("alEffectf");
  genSlots = LoadEntry<LPALGENAUXILIARYEFFECTSLOTS>("alGenAuxiliaryEffectSlots");
  deleteSlots = LoadEntry<LPALDELETEAUXILIARYEFFECTSLOTS>("alDeleteAuxiliaryEffectSlots");
  slotApplyi = LoadEntry<LPALAUXILIARYEFFECTSLOTI>("alAuxiliaryEffectSloti");
  if (!genEffects || !deleteEffects || !effecti || !effectf || !genSlots || !deleteSlots ||
      !slotApplyi) {
    return false;
  }
  ClearAlError();
  genEffects(1, &effect);
  effecti(effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
  genSlots(1, &effectSlot);
  if (alGetError() != AL_NO_ERROR) {
    WriteLog("Sound: no reverb effect, room environments are off");
    Stop();
    return false;
  }
  return true;
}

void RoomReverb::Stop() {
  if (effectSlot != 0) deleteSlots(1, &effectSlot);
  if (effect != 0) deleteEffects(1, &effect);
  effectSlot = 0;
  effect = 0;
}

void RoomReverb::Apply(int environment) {
  if (!IsOn()) return;
  if (environment < 0 || environment >= kEnvironmentCount) {
    WriteLogParams("Sound: environment %d is not one of 0..%d", environment, kEnvironmentCount - 1);
    return;
  }
  const EFXEAXREVERBPROPERTIES& preset = kPresets[environment];
  effectf(effect, AL_REVERB_DENSITY, preset.flDensity);
  effectf(effect, AL_REVERB_DIFFUSION, preset.flDiffusion);
  effectf(effect, AL_REVERB_GAIN, preset.flGain);
  effectf(effect, AL_REVERB_GAINHF, preset.flGainHF);
  effectf(effect, AL_REVERB_DECAY_TIME, preset.flDecayTime);
  effectf(effect, AL_REVERB_DECAY_HFRATIO, preset.flDecayHFRatio);
  effectf(effect, AL_REVERB_REFLECTIONS_GAIN, preset.flReflectionsGain);
  effectf(effect, AL_REVERB_REFLECTIONS_DELAY, preset.flReflectionsDelay);
  effectf(effect, AL_REVERB_LATE_REVERB_GAIN, preset.flLateReverbGain);
  effectf(effect, AL_REVERB_LATE_REVERB_DELAY, preset.flLateReverbDelay);
  effectf(effect, AL_REVERB_AIR_ABSORPTION_GAINHF, preset.flAirAbsorptionGainHF);
  effectf(effect, AL_REVERB_ROOM_ROLLOFF_FACTOR, preset.flRoomRolloffFactor);
  effecti(effect, AL_REVERB_DECAY_HFLIMIT, preset.iDecayHFLimit);
  // The slot copies the effect's parameters when the effect is (re)attached.
  slotApplyi(effectSlot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect));
}

void RoomReverb::Connect(ALuint alSource, bool isPositional) const {
  if (!IsOn()) return;
  alSource3i(alSource, AL_AUXILIARY_SEND_FILTER,
             isPositional ? static_cast<ALint>(effectSlot) : AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
}

}  // namespace sound
