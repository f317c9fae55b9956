// A drawing interface that records what text drawers ask for instead of drawing:
// textures hand out numbers by name (1, 2, ... in order of first load; "_invalid" is
// the default), and every quad or triangle is kept with the texture, colour, blending
// and transform it was drawn with.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/QuadDraw.h"

namespace test {

// The arguments of one CreateTexture call. The entry at index i in created belongs to texture
// number 1000 + i.
struct CreatedTexture {
  int width, height, bitsPerPixel;
};

// One ReplaceTextureRegion call with its own copy of the pixels: 4 bytes a pixel with alpha,
// otherwise 3, without gaps between rows.
struct ReplacedRegion {
  uint32_t texture;
  int width, height;
  bool hasAlpha;
  std::vector<uint8_t> pixels;
};

// The drawing state as it was at the moment of one draw call; later state changes do not reach
// batches already kept.
struct RecordedBatch {
  bool isQuads = true;
  bool isAdditive = false;
  uint32_t secondLayer = 0;  // texture of the second layer, 0 none
  // One pair for each vertex, in the same order, filled only by DrawQuadsTwoLayers and otherwise
  // empty.
  std::vector<std::array<float, 2>> secondUv;
  uint32_t texture = 0;
  float colour[4] = {1, 1, 1, 1};
  bool isBlending = false;
  // Pushes minus pops at the time of the draw, so 0 means it was drawn outside any transform.
  int transformDepth = 0;
  core::Matrix4x4 transform;  // the last one pushed (identity when none)
  std::vector<core::TexVertex> vertices;
};

class RecordingDraw : public core::QuadDraw {
 public:
  uint32_t LoadTextureWithFlags(const char* name, uint32_t flags) override {
    ++loadCount[name];
    loadFlags[name] = flags;
    // A name already known keeps its number, because emplace does not overwrite. The size is taken
    // before the insertion, so the first name gets 2 and the next 3, while 1 stays reserved for
    // DefaultTexture.
    auto [it, isNew] = textureIds.emplace(name, static_cast<uint32_t>(textureIds.size() + 2));
    return it->second;
  }
  void ReleaseTexture(uint32_t texture) override { released.push_back(texture); }
  // Knows only textures loaded by name. The default texture and those from CreateTexture give an
  // empty string.
  std::string TextureName(uint32_t texture) const override {
    for (const auto& [name, id] : textureIds) {
      if (id == texture) return name;
    }
    return "";
  }
  uint32_t DefaultTexture() const override { return 1; }
  // Made textures take numbers from 1000 on; each replaced region is kept whole.
  uint32_t CreateTexture(int width, int height, int bitsPerPixel) override {
    created.push_back({width, height, bitsPerPixel});
    // The push comes first, hence the - 1: the first texture made gets 1000.
    return 1000 + static_cast<uint32_t>(created.size()) - 1;
  }
  void ReplaceTextureRegion(uint32_t texture, int width, int height, bool hasAlpha, const uint8_t* pixels) override {
    // The caller must supply this many bytes: a 2 x 2 region takes 16 with alpha and 12 without.
    const size_t size = static_cast<size_t>(width) * height * (hasAlpha ? 4 : 3);
    replaced.push_back({texture, width, height, hasAlpha, std::vector<uint8_t>(pixels, pixels + size)});
  }
  void Begin2D() override {
    ++begin2DCount;
    isBlending = true;
  }
  void BindTexture(uint32_t texture) override { bound = texture; }
  void SetColor(float r, float g, float b, float a) override {
    colour[0] = r, colour[1] = g, colour[2] = b, colour[3] = a;
  }
  // Turning blending on or off also ends additive mode, so additive has to be asked for again
  // afterwards.
  void SetBlending(bool isOn) override {
    isBlending = isOn;
    isAdditive = false;
  }
  void SetAdditiveBlending() override { isBlending = isAdditive = true; }
  // Stays in force until it is set again, and plain DrawQuads and DrawTriangles batches record it
  // as well.
  void SetSecondLayer(uint32_t texture) override { secondLayer = texture; }
  void DrawQuadsTwoLayers(const core::TexVertex* vertices, const float (*uv)[2], int vertexCount) override {
    Record(true, vertices, vertexCount);
    // Relies on Record having just appended the batch, so back() is the one these coordinates
    // belong to.
    for (int i = 0; i < vertexCount; ++i) batches.back().secondUv.push_back({uv[i][0], uv[i][1]});
  }
  void SetTexturing(bool isOn) override { isTexturing = isOn; }
  // Keeps the matrix as given, without multiplying it with an outer one; depth alone tells how
  // deep the nesting is.
  void PushTransform(const core::Matrix4x4& m) override {
    ++depth;
    transform = m;
  }
  void PopTransform() override {
    --depth;
    transform = core::Matrix4x4();
  }
  // Only counted. The depth and the transform recorded for later batches stay as they are.
  void ResetModelView() override { ++resetCount; }
  void DrawQuads(const core::TexVertex* vertices, int vertexCount) override { Record(true, vertices, vertexCount); }
  void DrawTriangles(const core::TexVertex* vertices, int vertexCount) override {
    Record(false, vertices, vertexCount);
  }

  // Every vertex drawn with this texture, in order.
  std::vector<core::TexVertex> VerticesOf(uint32_t texture) const {
    std::vector<core::TexVertex> all;
    // Matches the first layer only; a texture used just as second layer is not found here.
    for (const RecordedBatch& batch : batches) {
      if (batch.texture == texture) all.insert(all.end(), batch.vertices.begin(), batch.vertices.end());
    }
    return all;
  }
  uint32_t IdOf(const std::string& name) const {
    auto it = textureIds.find(name);
    // 0 can stand for a name never loaded, since numbers given to names start at 2.
    return it == textureIds.end() ? 0 : it->second;
  }
  // Drops the batches alone. Bound texture, colour, blending, texture numbers and counters live
  // on, so the next draw still records the state set before.
  void Clear() { batches.clear(); }

  std::vector<RecordedBatch> batches;
  std::map<std::string, uint32_t> textureIds;
  std::map<std::string, int> loadCount;
  std::map<std::string, uint32_t> loadFlags;  // the flags of the last load by name
  std::vector<uint32_t> released;
  std::vector<CreatedTexture> created;
  std::vector<ReplacedRegion> replaced;
  uint32_t bound = 0;
  float colour[4] = {1, 1, 1, 1};
  bool isBlending = false;
  bool isAdditive = false;
  uint32_t secondLayer = 0;
  // Not copied into batches, so a test can see only the last value set.
  bool isTexturing = false;
  int depth = 0;
  core::Matrix4x4 transform;
  int begin2DCount = 0;
  int resetCount = 0;

 private:
  // Every draw call ends here, which makes this the one place to extend when batches should keep
  // more state. A vertex count of 0 still adds a batch, with no vertices.
  void Record(bool isQuads, const core::TexVertex* vertices, int vertexCount) {
    RecordedBatch batch;
    batch.isQuads = isQuads;
    batch.texture = bound;
    for (int i = 0; i < 4; ++i) batch.colour[i] = colour[i];
    batch.isBlending = isBlending;
    batch.isAdditive = isAdditive;
    batch.secondLayer = secondLayer;
    batch.transformDepth = depth;
    batch.transform = transform;
    // Copied because the caller's array need not outlive the draw call.
    batch.vertices.assign(vertices, vertices + vertexCount);
    batches.push_back(std::move(batch));
  }
};

}  // namespace test
