// eza: writes the .eza clips listed in a description into the game folder.
//   eza DESCRIPTION GAMEFOLDER
// One entry per clip; `out` is the file's path below the game folder without ".eza":
//   clip out=anims/walk duration=SECONDS keys=N
//     track bone=B flags=F values=... [keys=N]                   keys given as numbers
//     track bone=B [move=X,Y,Z [from=X,Y,Z] | at=X,Y,Z] [turn=AXIS,DEG | swing=AXIS,DEG]
//           [scale=X,Y,Z] [base=AX,AY,AZ,DEG] [flags=F]         keys made from a motion
// bones=FIRST,LAST in place of bone=B makes the same track for each of those bones. base
// is a rotation about any axis that the bone holds under the turn or swing.
// AXIS is x, y or z. flags adds parts the motion lacks (rest values: position 0,
// no rotation, scale 1): "flags=3" with "move=" gives a root track with rotations too.
// Files whose bytes would not change are left alone (content/Generator.h).
#include <cstdio>

#include "tools/content/Generator.h"
#include "tools/eza/EzaWriter.h"

namespace {

core::vec3_t ToVec(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

// "z,360" -> the axis and the angle.
bool ReadRotation(const content::Entry& line, const char* key, eza::Rotation kind, eza::Motion& motion) {
  if (!line.Has(key)) return true;
  const std::vector<std::string> parts = line.List(key);
  const std::string axis = parts.empty() ? "" : parts[0];
  if (parts.size() != 2 || axis.size() != 1 || axis.find_first_of("xyz") != 0 ||
      motion.rotation != eza::Rotation::None) {
    std::fprintf(stderr, "line %d: %s=AXIS,DEGREES with AXIS x, y or z, one turn or swing a track\n", line.line, key);
    return false;
  }
  motion.rotation = kind;
  motion.axis = {axis == "x" ? 1.0f : 0.0f, axis == "y" ? 1.0f : 0.0f, axis == "z" ? 1.0f : 0.0f};
  content::Entry angle = line;
  angle.values = {{"angle", parts[1]}};
  motion.angleDeg = angle.Float("angle", 0.0f);
  return !angle.isBroken;
}

bool BuildTrack(const content::Entry& line, int clipKeyCount, int bone, eza::Track& track) {
  const int keyCount = line.Int("keys", clipKeyCount);
  if (line.kind != "track" || bone < 0 || keyCount < 1) {
    std::fprintf(stderr, "line %d: a track needs bone=B (0 or more) and at least one key\n", line.line);
    return false;
  }
  const auto flags = static_cast<uint32_t>(line.Int("flags", 0));
  if (line.Has("values")) {
    // As many keys as the values make, unless the line says otherwise.
    std::vector<float> values = line.Floats("values");
    const uint32_t floatsPerKey = eza::FloatsPerKey(flags);
    const auto madeCount = static_cast<uint32_t>(floatsPerKey ? values.size() / floatsPerKey : 0);
    track = {static_cast<uint32_t>(bone), flags, line.Has("keys") ? static_cast<uint32_t>(keyCount) : madeCount,
             std::move(values)};
    return !line.isBroken;
  }
  if (keyCount < 2) {
    std::fprintf(stderr, "line %d: a motion needs two keys or more\n", line.line);
    return false;
  }
  eza::Motion motion;
  motion.flags = flags;
  if (line.Has("move")) {
    motion.hasMove = true;
    motion.from = ToVec(line.Vec3("from", {0, 0, 0}));
    motion.to = ToVec(line.Vec3("move", {0, 0, 0}));
  } else if (line.Has("at")) {
    motion.hasMove = true;
    motion.from = motion.to = ToVec(line.Vec3("at", {0, 0, 0}));
  }
  if (line.Has("scale")) {
    motion.flags |= eza::kScale;
    motion.scale = ToVec(line.Vec3("scale", {1, 1, 1}));
  }
  if (!ReadRotation(line, "turn", eza::Rotation::Turn, motion) ||
      !ReadRotation(line, "swing", eza::Rotation::Swing, motion)) {
    return false;
  }
  if (line.Has("base")) {
    const std::vector<float> base = line.Floats("base");
    if (base.size() != 4 || (base[0] == 0.0f && base[1] == 0.0f && base[2] == 0.0f)) {
      std::fprintf(stderr, "line %d: base=AX,AY,AZ,DEGREES about an axis that is not zero\n", line.line);
      return false;
    }
    motion.hasBase = true;
    motion.base.FromAxisAngle(base[3], base[0], base[1], base[2]);
  }
  track = eza::MakeTrack(static_cast<uint32_t>(bone), motion, static_cast<uint32_t>(keyCount));
  return !line.isBroken;
}

bool BuildClip(const content::Entry& entry, eza::Clip& clip) {
  std::vector<content::Entry> lines;
  if (entry.kind != "clip" || !entry.Has("out") || !content::ParseBody(entry, lines)) {
    std::fprintf(stderr, "line %d: a clip needs out= and track lines\n", entry.line);
    return false;
  }
  clip.durationSec = entry.Float("duration", 1.0f);
  const int keyCount = entry.Int("keys", 2);
  for (const content::Entry& line : lines) {
    // "bones=A,B": the same track for each bone from A to B.
    const std::vector<float> range = line.Floats("bones");
    const int first = range.size() == 2 ? static_cast<int>(range[0]) : line.Int("bone", -1);
    const int last = range.size() == 2 ? static_cast<int>(range[1]) : first;
    if ((line.Has("bones") && (range.size() != 2 || line.Has("bone"))) || last < first) {
      std::fprintf(stderr, "line %d: bones=FIRST,LAST in place of bone=B\n", line.line);
      return false;
    }
    for (int bone = first; bone <= last; ++bone) {
      eza::Track track;
      if (!BuildTrack(line, keyCount, bone, track)) return false;
      clip.tracks.push_back(std::move(track));
    }
  }
  return !entry.isBroken;
}

}  // namespace

int main(int argc, char** argv) {
  return content::RunGenerator(argc, argv, "eza", [](const content::Entry& entry, std::filesystem::path& path,
                                                      std::vector<uint8_t>& bytes) {
    eza::Clip clip;
    path = entry.Text("out") + ".eza";
    return BuildClip(entry, clip) && eza::WriteEza(clip, bytes);
  });
}
