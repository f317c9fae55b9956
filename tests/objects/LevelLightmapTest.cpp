// The level lightmap on generated TGA images: which headers are taken and which refused
// (with their lines), that a refused file keeps the earlier map whole, the sampling
// (texel centres, the clamp to the rectangle, bilinear weights, neighbours held to the
// image) and the element it writes back.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/ResourceList.h"
#include "core/TempFolder.h"
#include "objects/LevelLightmap.h"
#include "platform/Xml.h"

namespace {

using core::vec3_t;

// Builds small uncompressed TGA images in memory, writes them to the test's folder and checks what
// LevelLightmap makes of them. Tga lays out the bytes, Write stores them under a bare name, and
// Load, or LoadXml with a rectangle, reads them into the map. Texel and Sample are then compared
// with the source pixels scaled by Unit. The map keeps its state from one load to the next within
// a test, and several tests depend on that.
struct Rgb {
  uint8_t r, g, b;
};

// A TGA of the given header fields; pixels in file order, alpha 0x80 for 32 bits.
std::vector<uint8_t> Tga(int width, int height, int bits, const std::vector<Rgb>& pixels, uint8_t idLength = 0,
                         uint8_t colourMapType = 0) {
  // The first 12 bytes of the 18-byte TGA header: id length, colour map type, image type 2 for
  // uncompressed true colour, five bytes of colour map description and four of image origin.
  std::vector<uint8_t> bytes = {idLength, colourMapType, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Sizes are stored low byte first: 8193 is 0x2001 and becomes 0x01, 0x20.
  bytes.push_back(uint8_t(width & 0xFF));
  bytes.push_back(uint8_t(width >> 8));
  bytes.push_back(uint8_t(height & 0xFF));
  bytes.push_back(uint8_t(height >> 8));
  bytes.push_back(uint8_t(bits));
  bytes.push_back(0);
  for (const Rgb& p : pixels) {
    // TGA stores blue first, so a reader that took the bytes as red, green, blue would swap the
    // two outer channels.
    bytes.push_back(p.b);
    bytes.push_back(p.g);
    bytes.push_back(p.r);
    if (bits == 32) bytes.push_back(0x80);
    // Takes the third byte off again, leaving two bytes a pixel. Just the length is right for 16
    // bits, not the packing, which is enough for an image refused by its header.
    if (bits == 16) bytes.pop_back();
  }
  return bytes;
}

// Pixel k of an n x n map: red = 10 k, green = 255 - 10 k, blue = k.
std::vector<Rgb> Ramp(int n) {
  std::vector<Rgb> pixels;
  // Each pixel differs from the others in all three channels, so a wrong texel shows. The values
  // fit a byte up to n = 5, where k = 24 gives 240 and 15; from n = 6 the red would wrap and
  // repeat.
  for (int k = 0; k < n * n; ++k) pixels.push_back(Rgb{uint8_t(10 * k), uint8_t(255 - 10 * k), uint8_t(k)});
  return pixels;
}

vec3_t Unit(const Rgb& p) { return vec3_t(p.r / 255.0f, p.g / 255.0f, p.b / 255.0f); }

// The tolerance absorbs float rounding but stays far below one byte step, 1 / 255 or about 0.004,
// so even neighbouring ramp pixels are told apart.
void ExpectNear(const vec3_t& a, const vec3_t& b, const std::string& why) {
  EXPECT_NEAR(a.x, b.x, 1e-5f) << why;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << why;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << why;
}

class LevelLightmapTest : public test::SearchFolderTest {
 protected:
  // Adds the extension here because the maps are loaded by bare name.
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) { test::WriteFileBytes(root / (name + ".tga"), bytes); }

  objects::LevelLightmap map;
};

// Texel k has to be pixel k of the file, with no flip of the rows, and the 0x80 alpha of the
// 32-bit file must not affect the colour.
TEST_F(LevelLightmapTest, TwentyFourAndThirtyTwoBitImagesGiveTheSameTexelsInFileOrder) {
  const std::vector<Rgb> pixels = Ramp(3);
  Write("rgb", Tga(3, 3, 24, pixels));
  Write("rgba", Tga(3, 3, 32, pixels));
  objects::LevelLightmap other;
  ASSERT_TRUE(map.Load("rgb"));
  ASSERT_TRUE(other.Load("rgba"));
  ASSERT_EQ(map.Width(), 3);
  ASSERT_EQ(other.Height(), 3);
  for (int k = 0; k < 9; ++k) {
    ExpectNear(map.Texel(k), Unit(pixels[k]), "pixel " + std::to_string(k) + " of the 24-bit file");
    ExpectNear(other.Texel(k), map.Texel(k), "pixel " + std::to_string(k) + " alike in both");
  }
  EXPECT_EQ(LogText(), "");
}

TEST_F(LevelLightmapTest, RefusedFilesLogTheirLineAndKeepTheEarlierMapWhole) {
  const std::vector<Rgb> small = Ramp(2);
  std::vector<uint8_t> cut = Tga(4, 4, 24, Ramp(4));
  // 4 x 4 x 3 = 48 bytes of pixels are expected and 47 remain.
  cut.resize(cut.size() - 1);
  std::vector<uint8_t> headerOnly = Tga(2, 2, 24, {});
  headerOnly.resize(14);  // the sizes, but no bits per pixel
  // The header is judged first, then the format and sizes, then the length of the pixel data. A
  // side of 8192 is allowed, so the huge image passes the size check and fails on its length: 8192
  // x 8192 x 4 = 268435456.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // empty: no file
    const char* line;
    const char* reason;
  } cases[] = {
      {"none", {}, "Level lightmap none not found", "a missing map"},
      {"bits16", Tga(4, 4, 16, Ramp(4)), "Level lightmap bits16 has invalid format", "16 bits a pixel"},
      {"bits8", Tga(4, 4, 8, Ramp(4)), "Level lightmap bits8 has invalid format", "8 bits a pixel"},
      {"imageid", Tga(2, 2, 24, small, 4), "Level lightmap imageid has invalid header", "an image id"},
      {"colourmap", Tga(2, 2, 24, small, 0, 1), "Level lightmap colourmap has invalid header", "a colour map"},
      {"stub", {0, 0, 2}, "Level lightmap stub has invalid header", "shorter than the fixed header"},
      {"noformat", headerOnly, "Level lightmap noformat has invalid format", "the header ends before the format"},
      {"wide", Tga(8193, 1, 24, {}), "Level lightmap wide has invalid format", "8193 pixels wide, one past the limit"},
      {"tall", Tga(1, 65535, 24, {}), "Level lightmap tall has invalid format", "65535 rows are never allocated"},
      {"cut", cut, "Level lightmap cut is cut short: 48 bytes of pixels expected", "one pixel byte missing"},
      {"huge", Tga(8192, 8192, 32, {}), "Level lightmap huge is cut short: 268435456 bytes of pixels expected",
       "the largest image the header may ask for, with no pixels behind it"},
  };
  Write("good", Tga(2, 2, 24, small));
  for (const Case& c : cases) {
    if (!c.bytes.empty()) Write(c.name, c.bytes);
    // Loaded again for each row so that the map to be kept is known, whatever the row before did.
    ASSERT_TRUE(map.Load("good"));
    // The log grows through the whole test; its length before the refused load cuts out the text
    // that load added, which has to be exactly one line.
    const std::string before = LogText();
    EXPECT_FALSE(map.Load(c.name)) << c.reason;
    EXPECT_EQ(LogText().substr(before.size()), std::string(c.line) + "\n") << c.reason;
    // The sizes stay the earlier map's with its texels: sampling never walks the old
    // texels with the new sizes.
    EXPECT_EQ(map.Width(), 2) << c.reason;
    EXPECT_EQ(map.Height(), 2) << c.reason;
    // The last texel of the 2 x 2 map: it is there just when the whole earlier map survived.
    ExpectNear(map.Texel(3), Unit(small[3]), c.reason);
  }
}

// The limit is inclusive. The row ends at texel 8191, and a blue of 51 is 51 / 255 = 0.2.
TEST_F(LevelLightmapTest, TheLargestAllowedSideIsRead) {
  Write("edge", Tga(8192, 1, 24, std::vector<Rgb>(8192, Rgb{255, 0, 51})));
  ASSERT_TRUE(map.Load("edge"));
  EXPECT_EQ(map.Width(), 8192);
  ExpectNear(map.Texel(8191), vec3_t(1.0f, 0.0f, 0.2f), "the last pixel of the row");
}

TEST_F(LevelLightmapTest, SamplingTakesCentresClampsToTheRectangleAndBlendsNeighbours) {
  // 3 x 3 over x 0..100, y 0..100: texel (row, column) sits at x = 50 column, y = 50 row.
  const std::vector<Rgb> pixels = Ramp(3);
  Write("ramp", Tga(3, 3, 24, pixels));
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse("<lightmap x=\"0\" y=\"0\" w=\"100\" h=\"100\" lightmap=\"ramp\"/>"));
  // Reads the rectangle and loads the named image in one call, so the file has to be written
  // beforehand.
  map.LoadXml(*document.Root());
  ASSERT_TRUE(map.HasTexels());
  const auto t = [&](int row, int column) { return Unit(pixels[size_t(row * 3 + column)]); };
  const auto mix = [](vec3_t a, vec3_t b, float k) {
    return vec3_t(a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.z + (b.z - a.z) * k);
  };
  // A point becomes u = (x - left) / w, held to 0..1 and multiplied by the steps between texels,
  // here 2. For (10, 60) the column is 0.1 x 2 = 0.2 and the row 0.6 x 2 = 1.2, so rows 1 and 2
  // and columns 0 and 1 are blended with 0.2 towards the farther one.
  struct Case {
    vec3_t point;
    vec3_t expected;
    const char* reason;
  } cases[] = {
      {vec3_t(50, 50, 7), t(1, 1), "on the centre texel: the texel unchanged, z unused"},
      {vec3_t(100, 0, 0), t(0, 2), "x runs over the columns"},
      {vec3_t(0, 100, 0), t(2, 0), "y runs over the rows"},
      {vec3_t(-50, 200, 0), t(2, 0), "(-50, 200) clamps to u = 0, v = 1"},
      {vec3_t(500, -500, 0), t(0, 2), "past the other corner: u = 1, v = 0"},
      {vec3_t(25, 0, 0), mix(t(0, 0), t(0, 1), 0.5f), "half way along a row"},
      {vec3_t(0, 75, 0), mix(t(1, 0), t(2, 0), 0.5f), "half way down a column"},
      {vec3_t(25, 25, 0), mix(mix(t(0, 0), t(0, 1), 0.5f), mix(t(1, 0), t(1, 1), 0.5f), 0.5f),
       "between four texels, each a quarter"},
      {vec3_t(10, 60, 0), mix(mix(t(1, 0), t(1, 1), 0.2f), mix(t(2, 0), t(2, 1), 0.2f), 0.2f),
       "weights 0.8 and 0.2 each way"},
  };
  for (const Case& c : cases) ExpectNear(map.Sample(c.point), c.expected, c.reason);
}

// Maps that are not square: rows run over v with width - 1 steps, columns over u with
// height - 1 steps, and texel (row, column) is number row x height + column. A row
// length taken from the other side reads other texels (or past the end) on both shapes.
TEST_F(LevelLightmapTest, NonSquareMapsCountARowByTheHeight) {
  // Eight pixels fill both shapes, 4 x 2 and 2 x 4, so the same data is read with two row lengths.
  std::vector<Rgb> pixels;
  for (int k = 0; k < 8; ++k) pixels.push_back(Rgb{uint8_t(30 * k), uint8_t(200 - 20 * k), uint8_t(k)});
  // Dividing by 4 makes this a mean for exactly four texels, which is what a point midway between
  // them gives.
  const auto mean = [](const std::vector<vec3_t>& texels) {
    vec3_t sum(0, 0, 0);
    for (const vec3_t& t : texels) sum = vec3_t(sum.x + t.x / 4, sum.y + t.y / 4, sum.z + t.z / 4);
    return sum;
  };
  const auto t = [&](int index) { return Unit(pixels[size_t(index)]); };
  struct Case {
    int width, height;
    vec3_t point;
    vec3_t expected;
    const char* reason;
  };
  // On the 4 wide map, y = 100 / 3 gives v = 1/3 over 3 steps, so row 1, and 1 x 2 + 0 = texel 2.
  // On the 4 high map, x = 100 / 3 gives column 1, and with v = 1 on row 1 that is 1 x 4 + 1 =
  // texel 5.
  const Case cases[] = {
      {4, 2, vec3_t(100, 0, 0), t(1), "4 wide: u = 1 is column 1 of row 0"},
      {4, 2, vec3_t(0, 100, 0), t(6), "4 wide: v = 1 is row 3, texel 3 x 2"},
      {4, 2, vec3_t(100, 100, 0), t(7), "4 wide: the last texel"},
      {4, 2, vec3_t(0, 100.0f / 3, 0), t(2), "4 wide: row 1 starts at texel 2"},
      {4, 2, vec3_t(50, 50, 0), mean({t(2), t(3), t(4), t(5)}), "4 wide: rows 1 and 2, columns 0 and 1"},
      {2, 4, vec3_t(100, 0, 0), t(3), "4 high: u = 1 is column 3 of row 0"},
      {2, 4, vec3_t(0, 100, 0), t(4), "4 high: v = 1 is row 1, texel 1 x 4"},
      {2, 4, vec3_t(100.0f / 3, 100, 0), t(5), "4 high: column 1 of row 1"},
      {2, 4, vec3_t(50, 50, 0), mean({t(1), t(2), t(5), t(6)}), "4 high: rows 0 and 1, columns 1 and 2"},
  };
  for (const Case& c : cases) {
    // The assertions below carry no message of their own, so the trace names the row when one of
    // them stops the test.
    SCOPED_TRACE(c.reason);
    const std::string name = "map" + std::to_string(c.width) + "x" + std::to_string(c.height);
    Write(name, Tga(c.width, c.height, 24, pixels));
    platform::XmlDocument document;
    ASSERT_TRUE(document.Parse("<lightmap x=\"0\" y=\"0\" w=\"100\" h=\"100\" lightmap=\"" + name + "\"/>"));
    map.LoadXml(*document.Root());
    ASSERT_TRUE(map.HasTexels());
    ExpectNear(map.Sample(c.point), c.expected, c.reason);
  }
}

TEST_F(LevelLightmapTest, NeighboursAreHeldToTheImageNotToTheRectangle) {
  // A 4 x 4 map over a 2 x 2 rectangle: v = 0.9 gives row 2.7, whose neighbour is row 3
  // of the image (holding it to the rectangle's h - 1 = 1 would blend row 1 instead).
  const std::vector<Rgb> pixels = Ramp(4);
  Write("ramp4", Tga(4, 4, 24, pixels));
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse("<lightmap w=\"2\" h=\"2\" lightmap=\"ramp4\"/>"));
  map.LoadXml(*document.Root());
  const auto t = [&](int row, int column) { return Unit(pixels[size_t(row * 4 + column)]); };
  // v = 1.8 / 2 = 0.9 over 3 steps is row 2.7: 0.3 of row 2 and 0.7 of row 3. The element leaves
  // out x and y, which start at 0.
  const vec3_t got = map.Sample(vec3_t(0.0f, 1.8f, 0.0f));
  const vec3_t a = t(2, 0);
  const vec3_t b = t(3, 0);
  ExpectNear(got, vec3_t(a.x * 0.3f + b.x * 0.7f, a.y * 0.3f + b.y * 0.7f, a.z * 0.3f + b.z * 0.7f),
             "rows 2 and 3 at 0.3 and 0.7");
}

// White is the neutral answer when there is nothing to sample. The one texel is black, so a white
// result can come just from that rule and not from the image.
TEST_F(LevelLightmapTest, WhiteWithoutTexelsOrWithAnEmptyRectangle) {
  ExpectNear(map.Sample(vec3_t(1, 2, 3)), vec3_t(1, 1, 1), "nothing loaded");
  Write("dark", Tga(1, 1, 24, {Rgb{0, 0, 0}}));
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse("<lightmap w=\"10\" lightmap=\"dark\"/>"));
  map.LoadXml(*document.Root());
  ASSERT_TRUE(map.HasTexels());
  // With a height of 0 the division for v has no usable result, so the texels are not consulted at
  // all.
  ExpectNear(map.Sample(vec3_t(1, 2, 3)), vec3_t(1, 1, 1), "h is 0");
  // The rectangle is read at each Sample, so changing it needs no reload. A 1 x 1 image has 0
  // steps each way, which puts any point on texel 0.
  map.h = 10.0f;
  ExpectNear(map.Sample(vec3_t(1, 2, 3)), vec3_t(0, 0, 0), "a one-texel map is that texel everywhere");
  map.Free();
  EXPECT_FALSE(map.HasTexels());
  EXPECT_EQ(map.SaveXML(), "") << "freed: nothing to write";
}

TEST_F(LevelLightmapTest, APointOrRectangleWithoutANumberSamplesTheFirstTexel) {
  const std::vector<Rgb> pixels = Ramp(3);
  Write("ramp", Tga(3, 3, 24, pixels));
  platform::XmlDocument document;
  // 1e39 is beyond the largest float, about 3.4e38, so x and w are read as infinite.
  ASSERT_TRUE(document.Parse("<lightmap x=\"1e39\" y=\"0\" w=\"1e39\" h=\"100\" lightmap=\"ramp\"/>"));
  map.LoadXml(*document.Root());
  ASSERT_TRUE(map.HasTexels());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  ExpectNear(map.Sample(vec3_t(5, 0, 0)), Unit(pixels[0]), "x and w infinite: (p - x) / w has no number");
  map.x = 0.0f;
  map.w = 100.0f;
  // A value that is not a number fails every comparison and can slip through a clamp, and turning
  // it into an index is undefined, so it has to become 0 first. An infinite point does clamp: plus
  // gives column 2, pixel 2; minus with v = 1 gives row 2, pixel 6.
  struct Case {
    vec3_t point;
    vec3_t expected;
    const char* reason;
  } cases[] = {
      {vec3_t(nan, 0, 0), Unit(pixels[0]), "x not a number"},
      {vec3_t(0, nan, 0), Unit(pixels[0]), "y not a number"},
      {vec3_t(inf, 0, 0), Unit(pixels[2]), "x infinite: the last column"},
      {vec3_t(-inf, 100, 0), Unit(pixels[6]), "x minus infinite on the last row"},
  };
  for (const Case& c : cases) ExpectNear(map.Sample(c.point), c.expected, c.reason);
}

TEST_F(LevelLightmapTest, TheElementIsWrittenBackWithOneDecimal) {
  Write("tint", Tga(1, 1, 24, {Rgb{1, 2, 3}}));
  platform::XmlDocument document;
  ASSERT_TRUE(document.Parse("<lightmap x=\"-12.345\" y=\"7\" w=\"1024.06\" h=\"0.04\" lightmap=\"tint\"/>"));
  map.LoadXml(*document.Root());
  // One decimal, rounded: 1024.06 becomes 1024.1 and 0.04 becomes 0.0, so a very thin rectangle
  // comes back empty after saving.
  EXPECT_EQ(map.SaveXML(), "<lightmap x=\"-12.3\" y=\"7.0\" w=\"1024.1\" h=\"0.0\" lightmap=\"tint\"/>");
  // Loading again resets the coordinates that are left out instead of keeping the earlier ones;
  // just the map's name carries over.
  ASSERT_TRUE(document.Parse("<lightmap x=\"5\"/>"));
  map.LoadXml(*document.Root());
  EXPECT_EQ(map.SaveXML(), "<lightmap x=\"5.0\" y=\"0.0\" w=\"0.0\" h=\"0.0\" lightmap=\"tint\"/>")
      << "without the attribute the name stays; the rectangle starts at zero";
  ASSERT_TRUE(document.Parse("<lightmap lightmap=\"a&amp;b&quot;\"/>"));
  map.LoadXml(*document.Root());
  EXPECT_EQ(map.SaveXML(), "<lightmap x=\"0.0\" y=\"0.0\" w=\"0.0\" h=\"0.0\" lightmap=\"a&amp;b&quot;\"/>")
      << "the name is escaped, and kept even though no such map was found";
}

}  // namespace
