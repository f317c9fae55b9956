// The one picture comparison of every test that looks at what was drawn: a grabbed
// picture (a TGA screenshot, raw RGB from an X screen grab) against a reference PNG the
// project keeps. Three checks, each catching what the others let through:
// - the share of pixels whose every channel lies within a tolerance (broad changes);
// - the mean of each 16 x 16 block per channel (a small object that went missing moves
//   its block's mean even when the share of good pixels is still high);
// - probe pixels that must equal the reference exactly (a colour that must not drift).
// On failure the picture and a difference image are written to the output folder
// (beside the test log) for a look. With KORVEL_UPDATE_PICTURES=1 the reference is
// rewritten from the picture instead: look at it before committing it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows from the top

  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  uint8_t* At(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Raw RGB bytes of a known size (`import -depth 8 rgb:file`); nothing when the size is off.
std::optional<Picture> ReadRawRgb(const std::filesystem::path& path, int width, int height);
// Uncompressed true-colour TGA (24 or 32 bits, either row order).
std::optional<Picture> ReadTga(const std::filesystem::path& path);
std::optional<Picture> ReadPng(const std::filesystem::path& path);
bool WritePng(const std::filesystem::path& path, const Picture& picture);

// The part of a picture inside a rectangle; the rectangle must lie inside.
Picture CropPicture(const Picture& picture, int left, int top, int width, int height);

struct PictureTolerance {
  int channel = 8;              // a pixel matches when every channel differs by at most this
  double matchingShare = 0.99;  // share of matching pixels required
  double blockMean = 4.0;       // largest difference of a 16 x 16 block's channel mean
};

struct ProbePoint {
  int x;
  int y;
};

struct PictureMatch {
  bool isMatch = false;
  std::string report;  // why not, and where the pictures were written
};

// Compares picture with the reference PNG. `name` names the files written on failure
// (<name>.png, <name>.diff.png in outputFolder).
PictureMatch ComparePicture(const Picture& picture, const std::filesystem::path& reference,
                            const PictureTolerance& tolerance, const std::vector<ProbePoint>& probes,
                            const std::filesystem::path& outputFolder, const std::string& name);
