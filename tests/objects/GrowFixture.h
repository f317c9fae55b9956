// Surface files written by hand and a test folder that is the search list's one path,
// with the noise table built and installed: what the grow place and cell tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ResourceList.h"
#include "core/TempFolder.h"
#include "core/Vector.h"
#include "objects/GrowPlace.h"
#include "objects/NoiseTable.h"
#include "platform/Xml.h"

namespace test {

inline void AppendU32(std::string& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 255);
}

inline void AppendF32(std::string& bytes, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  AppendU32(bytes, bits);
}

// A "MEAT" surface file: header with the given version and counts, then the data.
inline std::string SurfaceBytes(const std::vector<core::vec3_t>& vertices, const std::vector<uint16_t>& indices,
                                uint32_t version = objects::kSurfaceVersion) {
  std::string bytes = "MEAT";
  AppendU32(bytes, version);
  AppendU32(bytes, static_cast<uint32_t>(vertices.size()));
  AppendU32(bytes, static_cast<uint32_t>(indices.size()));
  for (const core::vec3_t& v : vertices) {
    AppendF32(bytes, v.x);
    AppendF32(bytes, v.y);
    AppendF32(bytes, v.z);
  }
  for (uint16_t index : indices) {
    bytes += static_cast<char>(index & 255);
    bytes += static_cast<char>(index >> 8);
  }
  return bytes;
}

// A square of side size on z = 0 from (x0, y0), two triangles facing +z.
inline std::string SquareSurface(float size, float x0 = 0.0f, float y0 = 0.0f) {
  return SurfaceBytes({{x0, y0, 0}, {x0 + size, y0, 0}, {x0 + size, y0 + size, 0}, {x0, y0 + size, 0}},
                      {0, 1, 2, 0, 2, 3});
}

class GrowTest : public SearchFolderTest {
 protected:
  void SetUp() override {
    SearchFolderTest::SetUp();
    noise->Build();
    objects::InstallNoiseTable(noise.get());
  }
  void TearDown() override {
    objects::InstallNoiseTable(nullptr);
    SearchFolderTest::TearDown();
  }

  void WriteSurface(const std::string& name, const std::string& bytes) { WriteFileBytes(root / name, bytes); }

  // A grow place read from one element; false from its reader is kept in loaded.
  std::unique_ptr<objects::GrowPlace> ReadPlace(const std::string& text, scene::LINK* parent = nullptr) {
    platform::XmlDocument document;
    EXPECT_TRUE(document.Parse(text)) << document.ErrorText();
    auto place = std::make_unique<objects::GrowPlace>(parent);
    loaded = document.Root() && place->LoadXml(*document.Root());
    return place;
  }

  // A place on the named surface with the given attributes, its instances generated.
  std::unique_ptr<objects::GrowPlace> GrownPlace(const std::string& surface, const std::string& attributes = "") {
    auto place = ReadPlace("<grow_place meatname=\"" + surface + "\" " + attributes + "/>");
    place->Update(1);
    return place;
  }

  std::unique_ptr<objects::NoiseTable> noise = std::make_unique<objects::NoiseTable>();
  bool loaded = false;
};

}  // namespace test
