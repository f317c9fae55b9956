/*
 * Turns environment variables into a request for one picture and carries it out after the chosen
 * frame. The request is checked once when read; the grabber then counts frames, fetches the pixels
 * through its callback, writes them as TGA and closes the program.
 */
#include "game/PictureGrab.h"

#include <cstdlib>

#include "core/FileWrite.h"
#include "core/Log.h"
#include "core/Shell.h"
#include "scene/Scene.h"

namespace game {

std::optional<PictureGrab> PictureGrabFromEnvironment() {
  const char* frame = std::getenv("KORVEL_GRAB_FRAME");
  if (!frame) return std::nullopt;
  char* end = nullptr;
  const long number = std::strtol(frame, &end, 10);
  // Rejects text without leading digits and text with a tail, such as "12x"; the upper limit also
  // keeps the cast to int in range.
  if (end == frame || *end != '\0' || number < 1 || number > 1000000) {
    WriteLogParams("KORVEL_GRAB_FRAME \"%s\" is no frame number; nothing is grabbed.", frame);
    return std::nullopt;
  }
  const char* file = std::getenv("KORVEL_GRAB_FILE");
  const char* camera = std::getenv("KORVEL_GRAB_CAMERA");
  return PictureGrab{static_cast<int>(number), file && file[0] != '\0' ? file : "grab.tga", camera ? camera : ""};
}

void PictureGrabber::AfterFrame() {
  // Counting comes first, so the first call is frame 1; the equality test lets a single call
  // through.
  if (++frameCount != request.frame) return;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  if (grab && grab(width, height, pixels)) {
    const std::vector<uint8_t> file = scene::MakeTga(width, height, pixels);
    if (core::WriteFileReplacing(request.file, file.data(), file.size())) {
      WriteLogParams("Frame %d grabbed into %s.", frameCount, request.file.c_str());
    } else {
      WriteLogParams("Frame %d: %s cannot be written.", frameCount, request.file.c_str());
    }
  } else {
    WriteLogParams("Frame %d cannot be grabbed.", frameCount);
  }
  // Reached after a failed grab or write too, so an unattended run still ends.
  core::CloseApp();
}

}  // namespace game
