// The wallmark pools: placement on a triangle, the growth of blood lakes and the saved
// state. A quad is a square of half-diagonal S turned by a random angle in the
// triangle's plane; its corners lie at distance S from the point hit.
#include "objects/WallMarks.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Log.h"
#include "core/Random.h"
#include "objects/ObjectContext.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"
#include "render/ZLod3.h"
#include "scene/SerialStream.h"

namespace objects {

namespace {

constexpr uint32_t kTextureFlags = 7;
constexpr float kDefaultSpeed = 0.001f;
constexpr float kLakeStartSize = 20.0f;
constexpr float kLakeMinNormalZ = 0.7f;  // flatter than about 45 degrees
// 1600 vertices of 32 bytes each. The same figure serves as the buffer size and as the step Read
// takes over one pool's vertices, so a vertex must stay as long in memory as PutVertex writes it:
// eight 4-byte floats.
constexpr int kPoolBytes = kWallMarkVertices * static_cast<int>(sizeof(WallMarkVertex));  // 51200

struct WallMarkKind {
  const char* texture;
  float defaultSize;
  bool isRandomSize;  // the default size is varied by 0.583 .. 1.416
};
// The row number is the wallmark kind, so rows cannot be reordered or removed without changing
// what callers and saved states mean. Sizes are half-diagonals. Whether a kind grows as a lake
// depends on its number (2 or 15) and not on the texture named here.
constexpr WallMarkKind kKinds[kWallMarkKinds] = {
    {"wallmark_bullet_04", 8, false}, {"wallmark_bullet_12", 10, false}, {"alfa_blood_02", 20, true},
    {"blood_lake", 30, true},         {"track_01", 180, false},          {"track_02", 120, false},
    {"wallmark_bullet_06", 5, false}, {"wallmark_bullet_13", 5, false},  {"wallmark_bullet_02", 5, false},
    {"wallmark_bullet_14", 5, false}, {"wallmark_bullet_02", 5, false},  {"wallmark_bullet_04", 5, false},
    {"wallmark_bullet_09", 5, false}, {"wallmark_bullet_10", 5, false},  {"wallmark_bullet_01", 5, false},
    {"track_blood_02", 20, true},     {"track_blood_02", 30, true},      {"wallmark_katana", 15, false},
};

bool IsLakeKind(int kind) { return kind == kWallMarkKindRedLake || kind == kWallMarkKindGreenLake; }

// 1 + ((rand() mod 1000) - 500) / 1200.
float RandomSizeFactor() { return 1.0f + static_cast<float>(core::Random() % 1000 - 500) / 1200.0f; }

core::vec3_t Combine(float s, const core::vec3_t& a, float t, const core::vec3_t& b) {
  return core::vec3_t(s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z);
}

// One offset gives two opposite corners of a quad, with sign 1 and -1.
void SetPosition(WallMarkVertex& vertex, const core::vec3_t& centre, float sign, const core::vec3_t& offset) {
  vertex.position[0] = centre.x + sign * offset.x;
  vertex.position[1] = centre.y + sign * offset.y;
  vertex.position[2] = centre.z + sign * offset.z;
}

// Little-endian 4-byte fields, whatever the machine: the saved bytes are the format.
void PutWord(unsigned char*& out, uint32_t value) {
  // The lowest byte goes first, so 400 (0x190) is stored as 90 01 00 00. The pointer is taken by
  // reference and ends four bytes on, which lets calls follow each other without counting offsets.
  for (int i = 0; i < 4; ++i) *out++ = static_cast<unsigned char>(value >> (8 * i));
}
template <class T>
void PutField(unsigned char*& out, T value) {
  static_assert(sizeof(T) == 4);
  uint32_t word;
  // Copying the bits keeps a float exactly as it is; a cast to uint32_t would convert its value
  // and lose the fraction.
  std::memcpy(&word, &value, 4);
  PutWord(out, word);
}
template <class T>
T GetField(const unsigned char*& in) {
  static_assert(sizeof(T) == 4);
  // Each byte is widened to uint32_t before its shift, because an unsigned char would otherwise
  // become a signed int and a top byte of 128 or more would not fit after a shift by 24.
  const uint32_t word = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
  in += 4;
  T value;
  std::memcpy(&value, &word, 4);
  return value;
}

void PutFloats(unsigned char*& out, const float* values, int n) {
  for (int i = 0; i < n; ++i) PutField(out, values[i]);
}
void GetFloats(const unsigned char*& in, float* values, int n) {
  for (int i = 0; i < n; ++i) values[i] = GetField<float>(in);
}
void PutVector(unsigned char*& out, const core::vec3_t& v) { PutFloats(out, &v.x, 3); }
void GetVector(const unsigned char*& in, core::vec3_t& v) {
  v.x = GetField<float>(in);
  v.y = GetField<float>(in);
  v.z = GetField<float>(in);
}

// Eight words, 32 bytes. The order is part of the saved format, so GetVertex must read the same
// fields in the same order.
void PutVertex(unsigned char*& out, const WallMarkVertex& vertex) {
  PutFloats(out, vertex.position, 3);
  PutFloats(out, vertex.normal, 3);
  PutFloats(out, vertex.texCoord, 2);
}
void GetVertex(const unsigned char*& in, WallMarkVertex& vertex) {
  GetFloats(in, vertex.position, 3);
  GetFloats(in, vertex.normal, 3);
  GetFloats(in, vertex.texCoord, 2);
}

// Thirteen words: four floats and three vectors make the 52 bytes of kLakeBytes. GetLake mirrors
// the order.
void PutLake(unsigned char*& out, const BloodLake& lake) {
  PutField(out, lake.angleRad);
  PutField(out, lake.size);
  PutField(out, lake.speed);
  PutField(out, lake.scale);
  PutVector(out, lake.centre);
  PutVector(out, lake.axisD);
  PutVector(out, lake.axisB);
}
void GetLake(const unsigned char*& in, BloodLake& lake) {
  lake.angleRad = GetField<float>(in);
  lake.size = GetField<float>(in);
  lake.speed = GetField<float>(in);
  lake.scale = GetField<float>(in);
  GetVector(in, lake.centre);
  GetVector(in, lake.axisD);
  GetVector(in, lake.axisB);
}

constexpr int kPoolHeaderBytes = 8;
constexpr int kLakeBytes = 52;
// 18 x (8 + 51200) + 800 x 52 = 921744 + 41600 = 963344. A change to the kinds, the quads per pool
// or the vertex size stops the build here, since states already saved would no longer fit.
static_assert(kWallMarkKinds * (kPoolHeaderBytes + kPoolBytes) + 2 * kWallMarkQuads * kLakeBytes ==
              kWallMarkStateBytes);

// Accepts the first vertex of a quad: 0, 4, and so on to 1596. 1600 is refused because
// PlaceWallMark wraps it to 0 before it returns, so no pool rests there.
bool IsWriteIndex(int32_t writeIndex) {
  return writeIndex >= 0 && writeIndex <= kWallMarkVertices - 4 && writeIndex % 4 == 0;
}

}  // namespace

bool MeshHasTriangle(const render::ZLod3& mesh, int triangle) {
  // The upper bound keeps 3 * triangle + 2, the largest index computed below, within an int.
  if (triangle < 0 || triangle > (INT32_MAX - 2) / 3) return false;
  for (int k = 0; k < 3; ++k) {
    if (!mesh.GetIndexedVertex(3 * triangle + k)) return false;
  }
  return true;
}

// Allocates the storage and touches no device, so the set can be built before there is GL; Init
// does the rest.
WallMarks::WallMarks()
    : pools(std::make_unique<WallMarkPool[]>(kWallMarkKinds)),
      lakes(std::make_unique<BloodLake[]>(2 * kWallMarkQuads)) {}

WallMarks::~WallMarks() = default;

// Green records follow the 400 red ones, so green quad 5 is lakes[405]. Kinds other than green
// read the red block, so ask only for the two lake kinds.
const BloodLake& WallMarks::Lake(int kind, int quad) const {
  return lakes[(kind == kWallMarkKindGreenLake ? kWallMarkQuads : 0) + quad];
}

// The null result doubles as the test for an ordinary kind in PlaceWallMark.
BloodLake* WallMarks::LakesOf(int kind) {
  if (kind == kWallMarkKindRedLake) return &lakes[0];
  if (kind == kWallMarkKindGreenLake) return &lakes[kWallMarkQuads];
  return nullptr;
}

// May run again at each scene clear: the counters are reset every time, while a buffer or texture
// is made only where its name is still 0. Old vertices stay in the arrays, outside the live count.
void WallMarks::Init() {
  ObjectContext& context = Objects();
  for (int kind = 0; kind < kWallMarkKinds; ++kind) {
    WallMarkPool& pool = pools[kind];
    pool.liveQuads = 0;
    pool.writeIndex = 0;
    pool.vertexBuffer.isVertex = 1;
    pool.vertexBuffer.isDynamic = 1;
    // Release sets the size to 0, so it is filled in again before CreateBuffer gets the record.
    pool.vertexBuffer.size = kPoolBytes;
    pool.blendKind = render::kWallMarkBlendModulate;
    // Buffers and textures only while there is GL: a scene cleared after the device
    // stopped (at exit) empties the pools and makes nothing.
    if (!context.device) continue;
    if (pool.vertexBuffer.name == 0) context.device->CreateBuffer(pool.vertexBuffer);
    if (pool.texture == 0) pool.texture = LoadObjectTexture(kKinds[kind].texture, kTextureFlags);
  }
}

// Unlike Init and Release this leaves buffers and textures alone; Read uses it to refuse a state.
void WallMarks::ClearPools() {
  for (int kind = 0; kind < kWallMarkKinds; ++kind) pools[kind].liveQuads = pools[kind].writeIndex = 0;
}

void WallMarks::Release() {
  ObjectContext& context = Objects();
  for (int kind = 0; kind < kWallMarkKinds; ++kind) {
    WallMarkPool& pool = pools[kind];
    ReleaseObjectTexture(pool.texture);
    pool.texture = 0;
    if (pool.vertexBuffer.name && context.device) context.device->DeleteBuffer(pool.vertexBuffer);
    // Cleared even when the device is already gone, so that Upload skips the pool and a later Init
    // makes a new buffer.
    pool.vertexBuffer.name = 0;
    pool.vertexBuffer.size = 0;
    pool.liveQuads = 0;
  }
}

// Sends the whole vertex array even when one quad changed. An installed uploadBuffer replaces the
// device path entirely and is called whether or not the pool has a buffer.
void WallMarks::Upload(WallMarkPool& pool) {
  if (uploadBuffer) {
    uploadBuffer(pool.vertexBuffer, pool.vertices);
    return;
  }
  ObjectContext& context = Objects();
  if (context.device && pool.vertexBuffer.name) context.device->UploadBuffer(pool.vertexBuffer, pool.vertices);
}

// u = R (cos a d + sin a b), w = R (cos a b - sin a d); corners P + w, P - u, P - w, P + u.
void WallMarks::WriteQuad(WallMarkPool& pool, int firstVertex, const core::vec3_t& centre, const core::vec3_t& d,
                          const core::vec3_t& b, float angleRad, float radius) {
  // With d and b perpendicular and of length 1, u and w are perpendicular and of length radius.
  // For angle 0 and radius 8 the corners are P + 8b, P - 8d, P - 8b and P + 8d: they run round the
  // square, whose side is 8 x sqrt(2), about 11.3.
  const float c = std::cos(angleRad);
  const float s = std::sin(angleRad);
  const core::vec3_t u = Combine(radius * c, d, radius * s, b);
  const core::vec3_t w = Combine(radius * c, b, -radius * s, d);
  WallMarkVertex* quad = &pool.vertices[firstVertex];
  SetPosition(quad[0], centre, 1.0f, w);
  SetPosition(quad[1], centre, -1.0f, u);
  SetPosition(quad[2], centre, -1.0f, w);
  SetPosition(quad[3], centre, 1.0f, u);
}

void WallMarks::PlaceWallMark(int kind, const core::vec3_t& point, const render::ZLod3& mesh, int triangle,
                              float size, float speed) {
  if (kind < 0 || kind >= kWallMarkKinds) return;
  // The loop below reads through the vertex pointers without testing them, so this check has to
  // come first.
  if (!MeshHasTriangle(mesh, triangle)) return;
  core::vec3_t corners[3];
  for (int k = 0; k < 3; ++k) {
    const float* vertex = mesh.GetIndexedVertex(3 * triangle + k);
    corners[k] = core::vec3_t(vertex[0], vertex[1], vertex[2]);
  }
  PlaceWallMark(kind, point, corners, size, speed);
}

void WallMarks::PlaceWallMark(int kind, const core::vec3_t& point, const core::vec3_t corners[3], float size,
                              float speed) {
  if (kind < 0 || kind >= kWallMarkKinds) return;
  core::vec3_t edge1;
  core::vec3_t edge2;
  corners[1].Sub(edge1, corners[0]);
  corners[2].Sub(edge2, corners[0]);
  core::vec3_t normal;
  // The winding of the corners decides the side: (0,0,0), (1,0,0), (0,1,0) gives a normal along
  // +z. Lakes depend on this, as their test below wants a normal that points up.
  edge1.Cross(normal, edge2);
  core::vec3_t d;
  // Both vectors lie in the triangle's plane as long as the point does. Normal and d are
  // normalized before the cross product, so b comes out with length 1 and needs no step of its
  // own.
  corners[0].Sub(d, point);
  d.normalize();
  normal.normalize();
  core::vec3_t b;
  normal.Cross(b, d);

  // Hundredths of a radian: a random value of 157 gives 1.57, a quarter turn. The number is drawn
  // before the slope test, so a refused lake uses up random numbers too.
  const float angleRad = static_cast<float>(core::Random()) * 0.01f;
  float radius;
  if (size == -1.0f) {
    radius = kKinds[kind].defaultSize;
    // For kind 16, with default 30, the half-diagonal falls between about 17.5 and 42.5.
    if (kKinds[kind].isRandomSize) radius *= RandomSizeFactor();
  } else {
    // For a lake, size is a factor and not a length: 2 starts it at 40 and lets it grow towards 2
    // x 150 = 300.
    radius = IsLakeKind(kind) ? size * kLakeStartSize : size;
  }

  WallMarkPool& pool = pools[kind];
  if (BloodLake* kindLakes = LakesOf(kind)) {
    // Tested before anything is stored, so a refusal leaves the ring, the lake records and the
    // buffer as they were.
    if (normal.z < kLakeMinNormalZ) {
      WriteLog(kind == kWallMarkKindRedLake ? "Blood lake: rejected" : "Green blood lake: rejected");
      return;
    }
    // Four vertices make a quad, so write index 12 belongs to lake 3. When the ring comes round,
    // the new lake replaces the record together with the quad and growth starts again from 20.
    BloodLake& lake = kindLakes[pool.writeIndex / 4];
    lake.angleRad = angleRad;
    lake.size = kLakeStartSize;
    lake.speed = speed == -1.0f ? kDefaultSpeed : speed;
    lake.scale = size == -1.0f ? 1.0f : size;
    lake.centre = point;
    lake.axisD = d;
    lake.axisB = b;
  }

  WriteQuad(pool, pool.writeIndex, point, d, b, angleRad, radius);
  // Listed in the corner order of WriteQuad, so the texture runs round the quad the same way.
  constexpr float kTexCoords[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (int k = 0; k < 4; ++k) {
    WallMarkVertex& vertex = pool.vertices[pool.writeIndex + k];
    vertex.normal[0] = normal.x, vertex.normal[1] = normal.y, vertex.normal[2] = normal.z;
    vertex.texCoord[0] = kTexCoords[k][0], vertex.texCoord[1] = kTexCoords[k][1];
  }
  pool.writeIndex += 4;
  Upload(pool);
  // The count stays at 400 once the ring is full. The 400th mark moves the write index to 1600,
  // which wraps to 0, so the 401st overwrites quad 0, the oldest.
  pool.liveQuads = std::min(pool.liveQuads + 1, kWallMarkQuads);
  if (pool.writeIndex >= kWallMarkVertices) pool.writeIndex = 0;
}

// size += t (150 - size) speed approaches 150 ever more slowly; a lake stops the first
// frame its size is 150 or more, or its step no longer changes its size.
void WallMarks::GrowBloodLakes(uint32_t frameMs) {
  const float t = static_cast<float>(frameMs);
  for (int kind : {kWallMarkKindRedLake, kWallMarkKindGreenLake}) {
    WallMarkPool& pool = pools[kind];
    BloodLake* kindLakes = LakesOf(kind);
    bool hasChanged = false;
    // Pool and Pools hand out writable pools, so the count is bounded here before it indexes the
    // lakes.
    const int liveQuads = std::clamp(pool.liveQuads, 0, kWallMarkQuads);
    for (int k = 0; k < liveQuads; ++k) {
      BloodLake& lake = kindLakes[k];
      // Written as a negation so that a NaN size is skipped as well, instead of being rewritten
      // and uploaded every frame.
      if (!(lake.size < kBloodLakeFullSize)) continue;
      // At speed 0.001 and 16 ms a lake of 20 grows to 20 + 16 x 130 x 0.001 = 22.08, and next to
      // about 24.13. A frame of 0 ms also leaves the size unchanged but does not mean the lake is
      // done, hence the test of t * lake.speed below.
      const float grown = lake.size + t * (kBloodLakeFullSize - lake.size) * lake.speed;
      // Close to 150 a step can be too small to change the float at all, and the lake
      // would grow (and upload) for ever without stopping: a step that moves nothing
      // though it should is the full size.
      lake.size = grown == lake.size && t * lake.speed > 0.0f ? kBloodLakeFullSize : grown;
      // Only positions change; the normals and texture coordinates written at placement stay valid
      // because the quad grows within its plane.
      WriteQuad(pool, 4 * k, lake.centre, lake.axisD, lake.axisB, lake.angleRad, lake.size * lake.scale);
      hasChanged = true;
      if (lake.size >= kBloodLakeFullSize) WriteLog("Blood lake stopped");
    }
    // One upload per pool and frame, however many lakes grew, and none once all have stopped.
    if (hasChanged) Upload(pool);
  }
}

void WallMarks::Serialize(scene::SerialStream& stream) {
  if (scene::GetSerialDirection() == scene::SerialDirection::Writing) {
    Write(stream);
  } else {
    Read(stream);
  }
}

void WallMarks::Write(scene::SerialStream& stream) const {
  bool hasMarks = false;
  // The test covers all kinds, but a single live quad is enough to save every pool in full, unused
  // quads included. The fixed length is what lets Read check a state by its size.
  for (int kind = 0; kind < kWallMarkKinds; ++kind) hasMarks = hasMarks || pools[kind].liveQuads > 0;
  if (!hasMarks) return;  // a scene without marks has no wallmarks element
  std::vector<unsigned char> bytes(kWallMarkStateBytes);
  unsigned char* out = bytes.data();
  for (int kind = 0; kind < kWallMarkKinds; ++kind) {
    const WallMarkPool& pool = pools[kind];
    PutField(out, pool.liveQuads);
    PutField(out, pool.writeIndex);
    for (const WallMarkVertex& vertex : pool.vertices) PutVertex(out, vertex);
  }
  for (int i = 0; i < 2 * kWallMarkQuads; ++i) PutLake(out, lakes[i]);
  // The static assertion checks only the constants; this one catches a Put helper that writes more
  // or fewer bytes than they say.
  assert(out == bytes.data() + bytes.size());
  stream.TransferData(reinterpret_cast<char*>(bytes.data()), static_cast<int>(bytes.size()));
}

void WallMarks::Read(scene::SerialStream& stream) {
  // What counts is the rest of the stream from the read position, so the state must be the last
  // thing in it.
  const int available = stream.Size() - stream.ReadPosition();
  if (available != kWallMarkStateBytes) {
    WriteLogParams("Wallmarks: state of %d bytes refused (%d expected); no marks restored.", available,
                   kWallMarkStateBytes);
    // Marks from before the load must not remain in the scene when its state is refused.
    ClearPools();
    return;
  }
  std::vector<unsigned char> bytes(kWallMarkStateBytes);
  stream.TransferData(reinterpret_cast<char*>(bytes.data()), kWallMarkStateBytes);
  // Check every pool's counters before anything is taken: a live count past 400 would
  // draw past the vertex array, a write index off the grid would write past it.
  const unsigned char* in = bytes.data();
  // This pass reads only the two counters of each pool and steps over the vertices. The bytes are
  // a local copy, so the second pass can start again from the front.
  for (int kind = 0; kind < kWallMarkKinds; ++kind) {
    const int32_t liveQuads = GetField<int32_t>(in);
    const int32_t writeIndex = GetField<int32_t>(in);
    in += kPoolBytes;
    if (liveQuads < 0 || liveQuads > kWallMarkQuads || !IsWriteIndex(writeIndex)) {
      WriteLogParams("Wallmarks: pool %d has %d live quads and write index %d; state refused, no marks restored.",
                     kind, liveQuads, writeIndex);
      ClearPools();
      return;
    }
  }
  in = bytes.data();
  // Nothing can be refused from here on, so the pools are never left half restored.
  for (int kind = 0; kind < kWallMarkKinds; ++kind) {
    WallMarkPool& pool = pools[kind];
    pool.liveQuads = GetField<int32_t>(in);
    pool.writeIndex = GetField<int32_t>(in);
    for (WallMarkVertex& vertex : pool.vertices) GetVertex(in, vertex);
  }
  for (int i = 0; i < 2 * kWallMarkQuads; ++i) GetLake(in, lakes[i]);
  // Every pool is sent, empty ones too, so that no buffer keeps vertices from before the load.
  // Without an uploadBuffer this needs the buffers Init makes.
  for (int kind = 0; kind < kWallMarkKinds; ++kind) Upload(pools[kind]);
}

}  // namespace objects
