// Reading grow places and their surface files, and the one-time scatter of instances.
//
// The scatter hashes IEEE single-precision bit patterns of intermediate sums, so every
// sum below is a float expression taken left to right (the build keeps floating point
// contractions off): a double or a fused multiply-add would move every plant.
#include "objects/GrowPlace.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "core/CLocale.h"
#include "core/Log.h"
#include "core/Trig.h"
#include "objects/NoiseTable.h"
#include "platform/Xml.h"
#include "render/NodePlacement.h"
#include "render/ResourceBytes.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/XmlColor.h"

namespace objects {

namespace {

// "Ошибка загрузки рассадника %s", "Рассадник без мяса %s" (Windows-1251).
constexpr const char* kLoadError =
    "\xce\xf8\xe8\xe1\xea\xe0 \xe7\xe0\xe3\xf0\xf3\xe7\xea\xe8 \xf0\xe0\xf1\xf1\xe0\xe4\xed\xe8\xea\xe0 %s";
constexpr const char* kNoMeat = "\xd0\xe0\xf1\xf1\xe0\xe4\xed\xe8\xea \xe1\xe5\xe7 \xec\xff\xf1\xe0 %s";

// Serves both as the full circle in the inside test and as a multiplier in the placement hash, so
// changing even its last bit changes the pattern.
constexpr float kTwoPi = 6.2831855f;
constexpr size_t kInstanceStep = 1024;
// A triangle standing on its edge has no height over the ground plane; below this its
// plane cannot give the z of a grid point.
constexpr float kMinNormalZ = 1e-6f;

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// Assembles a little-endian value byte by byte, so neither alignment nor host byte order matters.
// The unsigned view stops bytes of 128 and above from being sign-extended. The caller must have
// checked that four bytes remain.
uint32_t ReadU32(const char* at) {
  const auto* b = reinterpret_cast<const uint8_t*>(at);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

float ReadF32(const char* at) { return std::bit_cast<float>(ReadU32(at)); }

struct Vec2 {
  float x;
  float y;
};

// The 2D vector to p from corner, of unit length; a zero vector stays zero.
Vec2 UnitTowards(float px, float py, const core::vec3_t& corner) {
  const float dx = px - corner.x;
  const float dy = py - corner.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // Dividing by a zero length would give NaN. With the zero vector, two of the three angles in the
  // scatter's inside test become a quarter turn each, the sum stays short of a full circle, and a
  // grid point on a corner is rejected.
  if (length == 0.0f) return {0.0f, 0.0f};
  return {dx / length, dy / length};
}

float AngleBetween(Vec2 a, Vec2 b) { return core::AcosClamped(a.x * b.x + a.y * b.y); }

// The result goes to a %s in the log, so a node without an owner gives an empty string and not
// null.
const char* ParentName(const scene::LINK& node) {
  const scene::POSITION_NODE* owner = render::OwnerNode(node);
  return owner ? owner->name : "";
}

scene::LINK* ConstructGrowPlace(scene::GAME_OBJECT& parent) { return new GrowPlace(&parent); }

// A place that did not load stays in the scene, empty: the reader's failure is only
// logged.
bool ReadGrowPlace(scene::LINK& node, const platform::XmlNode& element, int) {
  (void)static_cast<GrowPlace&>(node).LoadXml(element);
  return true;
}

}  // namespace

bool ParseGrowSurface(std::string_view bytes, GrowSurface& surface) {
  surface = GrowSurface{};
  if (bytes.size() < 16 || std::memcmp(bytes.data(), "MEAT", 4) != 0) return false;
  if (ReadU32(bytes.data() + 4) != kSurfaceVersion) return false;
  // Held in 64 bits so that the size check below cannot wrap: 357913942 vertices take 4294967304
  // bytes, which would be just 8 in 32 bits.
  const uint64_t vertexCount = ReadU32(bytes.data() + 8);
  const uint64_t indexCount = ReadU32(bytes.data() + 12);
  // The counts come from the file: they must fit in it before anything is allocated.
  if (16 + 12 * vertexCount + 2 * indexCount > bytes.size() || indexCount % 3 != 0) return false;
  // Filled aside and moved to the caller only when every index has passed, so a failure halfway
  // leaves the caller's surface empty.
  GrowSurface read;
  read.vertices.resize(vertexCount);
  const char* at = bytes.data() + 16;
  for (core::vec3_t& vertex : read.vertices) {
    vertex.Assign(ReadF32(at), ReadF32(at + 4), ReadF32(at + 8));
    at += 12;
  }
  read.indices.resize(indexCount);
  for (uint16_t& index : read.indices) {
    index = uint16_t(uint8_t(at[0]) | uint8_t(at[1]) << 8);
    // The scatter looks up vertices by these indices without a check of its own, and relies on
    // this one.
    if (index >= vertexCount) return false;
    at += 2;
  }
  surface = std::move(read);
  return true;
}

GrowPlace::GrowPlace(scene::LINK* parentNode)
    : LINK(parentNode),
      meatName{},
      growDensity(1.0f),
      growSize(1.0f),
      colour{1.0f, 1.0f, 1.0f},
      startMeat(0),
      meatCount(31),
      hasSurface(false),
      hasInstances(false) {}

bool GrowPlace::LoadXml(const platform::XmlNode& element) {
  colour[0] = colour[1] = colour[2] = 1.0f;
  if (const platform::XmlNode* child = element.FirstChildElement("color")) {
    const scene::Color read = scene::ReadXmlColor(*child);
    colour[0] = read.r;
    colour[1] = read.g;
    colour[2] = read.b;
  }
  growDensity = 1.0f;
  // The grid step is 15 / growDensity: zero would make it infinite and a negative value would make
  // the scatter loops walk away from their end. The floor of 0.0001 gives a step of 150000.
  if (scene::ReadFloatAttribute(element, "grow_density", growDensity) && growDensity <= 0.0f) growDensity = 0.0001f;
  growSize = 1.0f;
  if (scene::ReadFloatAttribute(element, "grow_size", growSize) && growSize <= 0.0f) growSize = 0.0001f;
  startMeat = 0;
  (void)scene::ReadIntAttribute(element, "start_meat", startMeat);
  meatCount = 31;
  (void)scene::ReadIntAttribute(element, "meat_count", meatCount);
  const char* name = element.Attribute("meatname");
  if (!name) {
    core::WriteLogParams(kNoMeat, ParentName(*this));
    return false;
  }
  // A name that does not fit the field would load some other, cut, file.
  if (std::strlen(name) >= kMeatNameSize) {
    core::WriteLogParams(kLoadError, name);
    return false;
  }
  std::strcpy(meatName, name);
  if (!LoadSurface()) {
    core::WriteLogParams(kLoadError, meatName);
    return false;
  }
  return true;
}

bool GrowPlace::LoadSurface() {
  std::string bytes;
  hasSurface = render::ReadResourceBytes(meatName, bytes) && ParseGrowSurface(bytes, surface);
  return hasSurface;
}

// Without an installed noise table nothing is marked as done, so a later call tries again.
void GrowPlace::Update(uint32_t) {
  if (!hasSurface || hasInstances) return;
  const NoiseTable* noise = InstalledNoiseTable();
  if (noise) GenerateInstances(*noise);
}

void GrowPlace::GenerateInstances(const NoiseTable& noise) {
  if (!hasSurface || hasInstances) return;
  // Set before the work, so the early returns below also count as done and their log lines are not
  // repeated at each Update.
  hasInstances = true;
  instances.clear();
  instances.reserve(kInstanceStep);
  if (meatCount < 1) {
    core::WriteLogParams("Grow place %s: meat_count %d, no plants", meatName, meatCount);
    return;
  }
  const scene::POSITION_NODE* owner = render::OwnerNode(*this);
  const scene::Bone* bone = owner ? owner->FindBone(0) : nullptr;
  // The bone's matrix is applied once, here: instances keep the world positions of this moment and
  // do not follow the owner if it moves later.
  const core::Matrix4x4 toWorld = bone ? bone->world : core::Matrix4x4();
  const float step = 15.0f / growDensity;
  const float half = step / 2.0f;
  int64_t gridPoints = 0;
  const size_t triangleCount = surface.indices.size() / 3;
  for (size_t t = 0; t < triangleCount; ++t) {
    const core::vec3_t& k0 = surface.vertices[surface.indices[3 * t]];
    const core::vec3_t& k1 = surface.vertices[surface.indices[3 * t + 1]];
    const core::vec3_t& k2 = surface.vertices[surface.indices[3 * t + 2]];
    core::vec3_t edge1, edge2, normal;
    k1.Sub(edge1, k0);
    k2.Sub(edge2, k0);
    edge1.Cross(normal, edge2);
    normal.normalize();
    if (std::fabs(normal.z) < kMinNormalZ) continue;
    // The plane is normal . p + d = 0, which is solved for z at each grid point below. The
    // triangle's winding does not matter, as flipping the normal flips d too.
    const float d = -core::Dot(normal, k0);
    // The box is drawn in by half a step on each side, so the later shift of up to half a step
    // cannot leave the triangle's own box. With step 15, an extent of 0 to 40 becomes 7.5 to 32.5
    // and gives x = 7.5 and 22.5; an extent of 15 or less gives nothing.
    const float xmin = std::fmin(k0.x, std::fmin(k1.x, k2.x)) + half;
    const float xmax = std::fmax(k0.x, std::fmax(k1.x, k2.x)) - half;
    const float ymin = std::fmin(k0.y, std::fmin(k1.y, k2.y)) + half;
    const float ymax = std::fmax(k0.y, std::fmax(k1.y, k2.y)) - half;
    if (!(xmin < xmax && ymin < ymax)) continue;
    for (float y = ymin; y <= ymax; y += step) {
      for (float x = xmin; x <= xmax; x += step) {
        // Counts points over all triangles, including those outside the triangle but in its box.
        // Instances made before the stop are kept.
        if (++gridPoints > gridPointLimit) {
          core::WriteLogParams("Grow place %s: more than %lld grid points, scatter stopped", meatName,
                               static_cast<long long>(gridPointLimit));
          return;
        }
        const Vec2 v0 = UnitTowards(x, y, k0);
        const Vec2 v1 = UnitTowards(x, y, k1);
        const Vec2 v2 = UnitTowards(x, y, k2);
        const float a1 = AngleBetween(v0, v1);
        const float a2 = AngleBetween(v1, v2);
        const float a3 = AngleBetween(v2, v0);
        // Seen from a point inside the triangle or on an edge, the corners span a full circle;
        // from outside, the angles add up to less.
        if (std::fabs(a1 + a2 + a3 - kTwoPi) > 0.001f) continue;

        // The number of plants placed so far enters the hash, so the order of triangles, rows and
        // columns is part of the pattern: skipping one plant changes the later ones.
        const float count = static_cast<float>(instances.size());
        // Snaps to a multiple of the step: with step 15, x = 22.5 gives 30. Truncation is towards
        // zero, so -7.5 and 7.5 both give 15.
        const float gx = static_cast<float>(std::trunc(x / step) + 1.0f) * step;
        const float gy = static_cast<float>(std::trunc(y / step) + 1.0f) * step;
        const float h1 = gx * gy - gx + gy - count + kTwoPi * a2 + static_cast<float>(t);
        const uint32_t e1 = (Bits(h1) >> 11) & 255;
        const uint32_t e2 = (Bits(h1) >> 23) & 255;
        const float h2 = kTwoPi * a3 + noise.noise[e1][e2] + noise.noise[e2][e1];
        // The modulo is taken unsigned, so the row runs from startMeat to startMeat + meatCount -
        // 1: 5 and 3 give 5 to 7. The meatCount check above rules out a division by zero.
        const int plant = startMeat + static_cast<int>((Bits(h2) >> 5) % static_cast<uint32_t>(meatCount));
        // Unsigned on purpose: the product and sum may wrap, which would be undefined for signed
        // integers.
        const uint32_t h3 = static_cast<uint32_t>(plant) * static_cast<uint32_t>(instances.size()) + Bits(h2);
        const int c1 = static_cast<int>((h3 >> 3) & 255);
        const int c2 = static_cast<int>((h3 >> 11) & 255);
        const float h4 = kTwoPi * a1 + static_cast<float>(c2 - 127) + static_cast<float>(c1 - 127) + h2;

        GrowInstance instance;
        instance.plant = plant;
        // Four bits give 0 to 15, hence a scale from 0.5 to 0.96875 times growSize. The angle and
        // sway group below use overlapping bits of the same hash, so the three are not
        // independent.
        instance.scale = (static_cast<float>((Bits(h4) >> 19) & 15) * 0.0625f + 1.0f) * 0.5f * growSize;
        instance.angleDeg = static_cast<float>((Bits(h4) >> 17) & 255) * 1.4117647f;
        instance.swayGroup = static_cast<float>((Bits(h4) >> 20) & 15);
        // c1 and c2 shift the plant by -127/256 to 128/256 of a step, about -7.44 to 7.5 at step
        // 15. The height is that of the plane at the unshifted grid point, raised by a quarter of
        // the scale.
        const core::vec3_t local(x + static_cast<float>(c1 - 127) * step / 256.0f,
                                 y + static_cast<float>(c2 - 127) * step / 256.0f,
                                 -(normal.x * x + normal.y * y + d) / normal.z + instance.scale * 0.25f);
        local.Transform(toWorld, instance.position);
        if (instances.size() == instances.capacity()) instances.reserve(instances.size() + kInstanceStep);
        instances.push_back(instance);
      }
    }
  }
}

std::string GrowPlace::SaveXML() const {
  std::string text = "<grow_place ";
  core::AppendFormatC(text, "meatname=\"%s\" ", meatName);
  // Four decimals still hold the 0.0001 floor, but a finer density is rounded; since it sets the
  // grid step, the reloaded place can scatter differently.
  core::AppendFormatC(text, "grow_density=\"%.4f\" grow_size=\"%.4f\" ", growDensity, growSize);
  core::AppendFormatC(text, "start_meat=\"%d\" meat_count=\"%d\">", startMeat, meatCount);
  text += scene::WriteXmlColor("color", scene::Color{colour[0], colour[1], colour[2], 1.0f});
  text += "</grow_place>\n\r";
  return text;
}

scene::LINK* GrowPlace::Clone() const {
  // The copy has no parent, and its gridPointLimit is the default, not this node's.
  auto* copy = new GrowPlace;
  std::memcpy(copy->meatName, meatName, sizeof meatName);
  copy->growDensity = growDensity;
  copy->growSize = growSize;
  std::memcpy(copy->colour, colour, sizeof colour);
  copy->startMeat = startMeat;
  copy->meatCount = meatCount;
  if (meatName[0]) (void)copy->LoadSurface();
  return copy;
}

void RegisterGrowPlaceKind(scene::NodeServices& services) {
  services.RegisterNodeKind("grow_place", scene::NodeKind{ConstructGrowPlace, ReadGrowPlace});
}

}  // namespace objects
