// The particle emitter: its pool, emission, motion, the CPU side of its drawing and its
// element.
//
// Emission runs on a budget of particles: each update adds dt x rate to it, emits the
// whole part into expired slots and carries the fraction. The births of one update are
// spread back over the frame (the first born dt ago), so a burst at a low frame rate
// does not leave a visible shell of particles all of one age.
#include "objects/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CLocale.h"
#include "core/Log.h"
#include "core/Random.h"
#include "objects/ObjectContext.h"
#include "platform/Xml.h"
#include "render/RenderDevice.h"
#include "render/RenderTarget.h"
#include "render/TextureManager.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace objects {

namespace {

constexpr int kBytesPerParticle = 4 * static_cast<int>(sizeof(ParticleVertex));  // 192
constexpr size_t kVertexHead = 32;  // position, colour, size: the bytes a vertex takes of a particle
static_assert(offsetof(ParticleState, size) + sizeof(float) == kVertexHead);
static_assert(offsetof(ParticleVertex, corner) + sizeof(float) == kVertexHead);

constexpr float kTexCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// (rand() - 16383) / 16383: -1 to slightly above 1.
float RandomFactor() { return static_cast<float>(core::Random() - 16383) / 16383.0f; }

// trunc(x) as a particle count. Counts past a billion cannot be emitted anyway (the pool
// holds 16384), so they are held there rather than overflow the conversion; NaN is 0.
int TruncCount(float x) {
  constexpr float kLimit = 1.0e9f;
  if (!(x > -kLimit)) return x != x ? 0 : -static_cast<int>(kLimit);
  if (x > kLimit) return static_cast<int>(kLimit);
  return static_cast<int>(x);
}

float Vary(float initial, float variation) { return initial + RandomFactor() * variation; }

// The rotation by -45 degrees about z that the stretched mode turns its direction with;
// one for all emitters, made on the first construction.
const core::Matrix4x4& StretchMatrix() {
  static const core::Matrix4x4 matrix = [] {
    core::Matrix4x4 m;
    m.Identity();
    m.Rotate(-45.0f, 0.0f, 0.0f, 1.0f);
    return m;
  }();
  return matrix;
}

const core::Matrix4x4& IdentityMatrix() {
  static const core::Matrix4x4 identity;
  return identity;
}

// The current target's view matrix, or the identity when nothing renders (tests, tools).
const core::Matrix4x4& ViewMatrix() {
  const render::RenderTarget* target = render::CurrentTarget();
  return target ? target->viewMatrix : IdentityMatrix();
}

// The state attributes in the order they are written; offsets into ParticleState.
struct StateField {
  const char* name;
  size_t offset;
};
constexpr StateField kStateFields[] = {
    {"x", offsetof(ParticleState, x)},
    {"y", offsetof(ParticleState, y)},
    {"z", offsetof(ParticleState, z)},
    {"dx", offsetof(ParticleState, dx)},
    {"dy", offsetof(ParticleState, dy)},
    {"dz", offsetof(ParticleState, dz)},
    {"r", offsetof(ParticleState, r)},
    {"g", offsetof(ParticleState, g)},
    {"b", offsetof(ParticleState, b)},
    {"a", offsetof(ParticleState, a)},
    {"dr", offsetof(ParticleState, dr)},
    {"dg", offsetof(ParticleState, dg)},
    {"db", offsetof(ParticleState, db)},
    {"da", offsetof(ParticleState, da)},
    {"size", offsetof(ParticleState, size)},
    {"dsize", offsetof(ParticleState, dsize)},
    {"rotation", offsetof(ParticleState, rotation)},
    {"rotation_speed", offsetof(ParticleState, rotationSpeed)},
};

float& StateValue(ParticleState& state, const StateField& field) {
  return *reinterpret_cast<float*>(reinterpret_cast<char*>(&state) + field.offset);
}
float StateValue(const ParticleState& state, const StateField& field) {
  return *reinterpret_cast<const float*>(reinterpret_cast<const char*>(&state) + field.offset);
}

void ReadState(const platform::XmlNode& element, ParticleState& state) {
  for (const StateField& field : kStateFields) (void)scene::ReadFloatAttribute(element, field.name, StateValue(state, field));
}

void AppendState(std::string& text, const char* name, const ParticleState& state) {
  text += "<";
  text += name;
  text += " ";
  for (const StateField& field : kStateFields) {
    core::AppendFormatC(text, "%s=\"%.8f\" ", field.name, StateValue(state, field));
  }
  text += "/>\n\r";
}

scene::LINK* ConstructEmitter(scene::GAME_OBJECT& parent) { return new PART_EMITTER(&parent); }

bool ReadEmitter(scene::LINK& node, const platform::XmlNode& element, int) {
  (void)static_cast<PART_EMITTER&>(node).LoadXml(element);
  return true;  // the reader's result is not used: the node stays
}

}  // namespace

PART_EMITTER::PART_EMITTER(scene::LINK* parentNode) : LINK(parentNode) {
  (void)StretchMatrix();
  record.particleMatrix.Identity();
}

PART_EMITTER::~PART_EMITTER() {
  ReleaseObjectTexture(record.texture);
  ObjectContext& context = Objects();
  if (context.device) context.device->DeleteBuffer(record.vertexBuffer);
}

void PART_EMITTER::SetCorners(int i, float angleRad) {
  const float c = std::cos(angleRad);
  const float s = std::sin(angleRad);
  const float corners[4][2] = {{c, s}, {s, -c}, {-c, -s}, {-s, c}};
  ParticleVertex* block = &vertices[static_cast<size_t>(i) * 4];
  for (int k = 0; k < 4; ++k) {
    block[k].corner[1] = corners[k][0];
    block[k].corner[2] = corners[k][1];
  }
}

void PART_EMITTER::Resize(int n) {
  if (n < 0 || n > kMaxParticles) {
    WriteLogParams("Particle emitter: particle_count %d refused (0 to %d); the pool stays at %d.", n,
                   kMaxParticles, count);
    return;
  }
  if (n == count) return;
  count = n;
  const size_t size = static_cast<size_t>(n);
  particles.assign(size, ParticleState{});
  vertices.assign(size * 4, ParticleVertex{});
  record.sortedIndices.assign(size * 4, 0);
  sortKeys.assign(size, 0);
  sortScratch.assign(size, 0);
  ObjectContext& context = Objects();
  if (context.device) context.device->DeleteBuffer(record.vertexBuffer);
  record.vertexBuffer.isVertex = 1;
  record.vertexBuffer.isDynamic = 1;
  record.vertexBuffer.size = n * kBytesPerParticle;
  if (context.device && n > 0) context.device->CreateBuffer(record.vertexBuffer);
  for (int i = 0; i < n; ++i) {
    ParticleVertex* block = &vertices[static_cast<size_t>(i) * 4];
    for (int k = 0; k < 4; ++k) {
      block[k].texCoord[0] = kTexCoords[k][0];
      block[k].texCoord[1] = kTexCoords[k][1];
    }
    SetCorners(i, 0.0f);
  }
}

void PART_EMITTER::Respawn(int i) {
  ParticleState& p = particles[static_cast<size_t>(i)];
  const ParticleState& init = initialState;
  const ParticleState& var = variations;
  p = init;
  // The draws go x, y, z, dx, dy, dz: stored levels were tuned against this sequence.
  const float x = Vary(init.x, var.x);
  const float y = Vary(init.y, var.y);
  const float z = Vary(init.z, var.z);
  const float dx = Vary(init.dx, var.dx);
  const float dy = Vary(init.dy, var.dy);
  const float dz = Vary(init.dz, var.dz);
  if (emitterType & kEmitterLocal) {
    p.x = x, p.y = y, p.z = z;
    p.dx = dx, p.dy = dy, p.dz = dz;
  } else {
    const core::Matrix4x4& bone = scene::OwnerBoneMatrix(*this);
    core::vec3_t position;
    core::vec3_t velocity;
    core::vec3_t(x, y, z).Transform(bone, position);
    bone.RotateVector(velocity, dx, dy, dz);
    p.x = position.x, p.y = position.y, p.z = position.z;
    p.dx = velocity.x, p.dy = velocity.y, p.dz = velocity.z;
  }
  p.r = Vary(init.r, var.r);
  p.g = Vary(init.g, var.g);
  p.b = Vary(init.b, var.b);
  p.a = Vary(init.a, var.a);
  p.dr = Vary(init.dr, var.dr);
  p.dg = Vary(init.dg, var.dg);
  p.db = Vary(init.db, var.db);
  (void)core::Random();  // a draw the sequence has always had here, its value unused
  p.size = init.size * sizeScale;
  p.dsize = init.dsize * sizeScale;
  p.deathTime = currentMs + static_cast<uint32_t>(lifetimeMs);
  p.rotation = Vary(init.rotation, var.rotation);
  p.rotationSpeed = Vary(init.rotationSpeed, var.rotationSpeed);
  SetCorners(i, p.rotation);
}

void PART_EMITTER::Move(int i, float t) {
  ParticleState& p = particles[static_cast<size_t>(i)];
  p.size += t * p.dsize;
  if (p.size <= 0.0f) {
    p.size = 0.0f;
    p.a = 0.0f;
    return;
  }
  p.r += t * p.dr;
  p.g += t * p.dg;
  p.b += t * p.db;
  p.a += t * p.da;
  const core::vec3_t displacement(t * p.dx, t * p.dy, t * p.dz);
  p.x += displacement.x;
  p.y += displacement.y;
  p.z += displacement.z;
  p.dx += t * gravity.x;
  p.dy += t * gravity.y;
  p.dz += t * gravity.z;

  if (emitterType & kEmitterStretched) {
    // The quad is drawn stretched along the particle's motion on screen, at most 8
    // times its width: the direction turned +45 degrees gives the corner pattern.
    const render::RenderTarget* target = render::CurrentTarget();
    core::vec3_t onScreen;
    (target ? target->viewProjectionMatrix : IdentityMatrix()).RotateVector(onScreen, displacement);
    const float length = std::sqrt(onScreen.x * onScreen.x + onScreen.y * onScreen.y);
    const float k = length < 8.0f ? length : 8.0f;
    core::vec3_t direction(onScreen.x, onScreen.y, 0.0f);
    direction.normalize();
    core::vec3_t turned;
    StretchMatrix().InverseRotateVector(turned, direction);
    const float a = turned.x;
    const float b = turned.y;
    const float corners[4][2] = {{a, k * b}, {b, -k * a}, {-a, -k * b}, {-b, k * a}};
    ParticleVertex* block = &vertices[static_cast<size_t>(i) * 4];
    for (int c = 0; c < 4; ++c) {
      block[c].corner[1] = corners[c][0];
      block[c].corner[2] = corners[c][1];
    }
    return;
  }
  if (p.rotationSpeed == 0.0f) return;
  p.rotation += t * p.rotationSpeed;
  SetCorners(i, p.rotation);
}

void PART_EMITTER::Update(uint32_t timeMs) {
  if (!visible || timeMs == 0) return;
  core::Matrix4x4 boneInView;
  ViewMatrix().Multiply(scene::OwnerBoneMatrix(*this), boneInView);
  sizeScale = core::vec3_t(boneInView.m[0], boneInView.m[1], boneInView.m[2]).Len();

  uint32_t dt = timeMs - lastUpdateMs;
  currentMs = timeMs;
  if (lifetimeMs >= 0) dt = std::min(dt, static_cast<uint32_t>(lifetimeMs));

  int emitCount = 0;
  if (budget < -100.0f) {
    emitCount = 0;
  } else if (lastUpdateMs == 0) {
    emitCount = TruncCount(particlesPerSecond);
  } else {
    const float wanted = static_cast<float>(dt) * particlesPerSecond * 0.001f + budget;
    emitCount = TruncCount(wanted);
    budget = wanted - static_cast<float>(emitCount);
  }

  // A negative count (a budget between -100 and -1) emits nothing: only a count above
  // 0 respawns, so such a budget delays emission until it has grown back.
  const int64_t firstCount = emitCount;
  for (int i = 0; i < count; ++i) {
    ParticleState& p = particles[static_cast<size_t>(i)];
    if (p.deathTime >= currentMs) {
      Move(i, static_cast<float>(dt));
    } else if (emitCount > 0) {
      Respawn(i);
      const uint32_t offset = static_cast<uint32_t>(emitCount * static_cast<int64_t>(dt) / firstCount);
      Move(i, static_cast<float>(offset));
      (void)core::Random();  // drawn and unused, as the sequence always had it
      p.deathTime = currentMs - offset + static_cast<uint32_t>(lifetimeMs);
      --emitCount;
    } else {
      p.a = 0.0f;
      p.da = 0.0f;
    }
  }
  lastUpdateMs = timeMs;
}

// A radix sort of the keys, 16 bits of index under 32 of turned distance: three passes of
// 11 bits over the distance part. Stable, so equal distances keep their pool order. A
// comparison sort through the particle records took most of a full pool's frame.
void PART_EMITTER::SortFarthestFirst(int n) {
  if (n <= 0) return;  // an empty pool has no arrays
  constexpr int kDigitBits = 11;
  constexpr uint32_t kDigitMask = (1u << kDigitBits) - 1;
  uint64_t* from = sortKeys.data();
  uint64_t* to = sortScratch.data();
  for (int pass = 0; pass < 3; ++pass) {
    const int shift = 16 + pass * kDigitBits;
    uint32_t counts[kDigitMask + 2] = {};
    for (int k = 0; k < n; ++k) ++counts[((from[k] >> shift) & kDigitMask) + 1];
    for (uint32_t d = 1; d <= kDigitMask + 1; ++d) counts[d] += counts[d - 1];
    for (int k = 0; k < n; ++k) to[counts[(from[k] >> shift) & kDigitMask]++] = from[k];
    std::swap(from, to);
  }
  // Three passes leave the result in the scratch array.
  std::memcpy(sortKeys.data(), from, static_cast<size_t>(n) * sizeof(uint64_t));
}

int PART_EMITTER::BuildVertices(const core::Matrix4x4& view) {
  core::Matrix4x4& drawMatrix = record.particleMatrix;
  int32_t& drawCount = record.particleCount;
  drawCount = count;
  record.flags = static_cast<uint8_t>(emitterType & kEmitterAdditive);
  if (emitterType & kEmitterLocal) {
    view.Multiply(scene::OwnerBoneMatrix(*this), drawMatrix);
  } else {
    drawMatrix = view;
  }
  if (!(emitterType & kEmitterAdditive)) {
    for (int i = 0; i < count; ++i) {
      const ParticleState& p = particles[static_cast<size_t>(i)];
      if (p.size == 0.0f) continue;
      ParticleVertex& v = vertices[static_cast<size_t>(i) * 4];
      core::vec3_t inView;
      core::vec3_t(p.x, p.y, p.z).Transform(drawMatrix, inView);
      v.position[0] = inView.x, v.position[1] = inView.y, v.position[2] = inView.z;
      std::memcpy(v.colour, &p.r, kVertexHead - offsetof(ParticleVertex, colour));
    }
    core::vec3_t eye;
    view.InverseRotateVector(eye, -view.m[12], -view.m[13], -view.m[14]);
    int livingCount = 0;
    for (int i = 0; i < count; ++i) {
      ParticleState& p = particles[static_cast<size_t>(i)];
      if (p.size == 0.0f) {
        --drawCount;
        continue;
      }
      const core::vec3_t offset(p.x - eye.x, p.y - eye.y, p.z - eye.z);
      p.distance = offset.Len();
      if (p.distance != p.distance) p.distance = 0.0f;  // NaN would break the sort's order
      // The key: the distance's bits, which order as the distances do for values of 0
      // and up, turned round so the farthest comes first; the index below it.
      uint32_t bits;
      std::memcpy(&bits, &p.distance, 4);
      sortKeys[static_cast<size_t>(livingCount++)] = uint64_t(~bits) << 16 | static_cast<uint64_t>(i);
    }
    SortFarthestFirst(livingCount);
    for (int k = 0; k < livingCount; ++k) {
      const uint16_t first = static_cast<uint16_t>((sortKeys[static_cast<size_t>(k)] & 0xFFFF) * 4);
      uint16_t* quad = &record.sortedIndices[static_cast<size_t>(k) * 4];
      for (int c = 0; c < 4; ++c) quad[c] = static_cast<uint16_t>(first + c);
    }
  } else {
    for (int i = 0; i < count; ++i) {
      std::memcpy(&vertices[static_cast<size_t>(i) * 4], &particles[static_cast<size_t>(i)], kVertexHead);
    }
  }
  for (int i = 0; i < count; ++i) {
    ParticleVertex* block = &vertices[static_cast<size_t>(i) * 4];
    if (block[0].colour[3] <= 0.0f) {
      block[0].colour[3] = 0.0f;
      block[0].corner[0] = 0.0f;
    }
    for (int c = 1; c < 4; ++c) std::memcpy(&block[c], &block[0], kVertexHead);
  }
  return drawCount;
}

void PART_EMITTER::Render(uint32_t /*timeMs*/) {
  if (!visible) return;
  render::RenderTarget* target = render::CurrentTarget();
  if (!target) return;
  if (!target->isDeferredPass) {
    target->AddDeferredNode(this);
    return;
  }
  if (BuildVertices(target->viewMatrix) == 0) return;
  ObjectContext& context = Objects();
  if (context.device && record.vertexBuffer.name) context.device->UploadBuffer(record.vertexBuffer, vertices.data());
  target->DrawParticles(*this, record);
}

void PART_EMITTER::Reset() {
  lastUpdateMs = 0;
  currentMs = 0;
  for (int i = 0; i < count; ++i) Respawn(i);
}

bool PART_EMITTER::LoadXml(const platform::XmlNode& element) {
  (void)scene::ReadIntAttribute(element, "parent_bone_id", ownerBoneId);
  if (const char* name = element.Attribute("texture")) {
    ReleaseObjectTexture(record.texture);
    textureName = name;
    record.texture = LoadObjectTexture(name, 0);
  }
  (void)scene::ReadFloatAttribute(element, "grav_x", gravity.x);
  (void)scene::ReadFloatAttribute(element, "grav_y", gravity.y);
  (void)scene::ReadFloatAttribute(element, "grav_z", gravity.z);
  (void)scene::ReadIntAttribute(element, "lifetime", lifetimeMs);
  (void)scene::ReadIntAttribute(element, "emitter_type", emitterType);
  int particleCount = 0;
  (void)scene::ReadIntAttribute(element, "particle_count", particleCount);
  (void)scene::ReadFloatAttribute(element, "particle_per_second", particlesPerSecond);
  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (child->Name() == "initial_state") ReadState(*child, initialState);
    if (child->Name() == "variations") ReadState(*child, variations);
  }
  Resize(particleCount);
  return true;
}

std::string PART_EMITTER::SaveXML() const {
  std::string name = textureName;
  const ObjectContext& context = Objects();
  if (record.texture && context.textures) {
    const std::string& registered = context.textures->FindByHandle(record.texture).name;
    if (!registered.empty() && record.texture != context.textures->DefaultTexture()) name = registered;
  }
  std::string text = "<particle_emitter ";
  core::AppendFormatC(text, "parent_bone_id=\"%i\" ", ownerBoneId);
  text += "texture=\"" + platform::EscapeXml(name) + "\" ";
  core::AppendFormatC(text, "grav_x=\"%0.8f\" grav_y=\"%0.8f\" grav_z=\"%0.8f\" ", gravity.x, gravity.y, gravity.z);
  core::AppendFormatC(text, "lifetime=\"%i\" emitter_type=\"%i\" particle_count=\"%i\" ", lifetimeMs, emitterType,
                      count);
  core::AppendFormatC(text, "particle_per_second=\"%0.8f\" >\n\r", particlesPerSecond);
  AppendState(text, "initial_state", initialState);
  AppendState(text, "variations", variations);
  text += "</particle_emitter>\n\r";
  return text;
}

scene::LINK* PART_EMITTER::Clone() const {
  auto* copy = new PART_EMITTER;
  copy->ownerBoneId = ownerBoneId;
  copy->lastUpdateMs = lastUpdateMs;
  copy->currentMs = currentMs;
  copy->textureName = textureName;
  copy->record.texture = ShareTexture(record.texture, 0);
  copy->budget = budget;
  copy->particlesPerSecond = particlesPerSecond;
  copy->initialState = initialState;
  copy->gravity = gravity;
  copy->emitterType = emitterType;
  copy->lifetimeMs = lifetimeMs;
  copy->variations = variations;
  copy->Resize(count);
  return copy;
}

void RegisterParticleEmitterKind(scene::NodeServices& services) {
  services.RegisterNodeKind("particle_emitter", scene::NodeKind{ConstructEmitter, ReadEmitter});
}

}  // namespace objects
