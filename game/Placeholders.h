// Stand-ins for engine-wide objects whose subsystem is not built yet. Each logs what
// it was asked and does nothing else. When a subsystem lands, main builds the real
// object in the stand-in's place and the stand-in goes from this file.
#pragma once

namespace game {

// An object that only needs to exist in its place of the start and stop order.
class PlaceholderObject {
 public:
  PlaceholderObject() = default;
};

// The console's variables the shell reads and sets: m_gamespeed and snd_volume.
class ConsolePlaceholder {
 public:
  float gameSpeed = 1.0f;    // m_gamespeed
  float soundVolume = 1.0f;  // snd_volume
};

// The scene: loading a level is logged and nothing is loaded; its frame does nothing.
class ScenePlaceholder {
 public:
  void LoadLevel(const char* fileName);
  void Frame() {}
  bool IsSwapSkipped() const { return false; }
  void DeleteAllObjects() {}
};

}  // namespace game
