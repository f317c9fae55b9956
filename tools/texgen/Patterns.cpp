// Procedural pictures (see Patterns.h).
#include "tools/texgen/Patterns.h"

#include <algorithm>
#include <cmath>

#include "core/Random.h"

namespace texgen {

namespace {

// Computes pictures pixel by pixel from a size and a few parameters. The seeded patterns first
// restart core's random generator and then draw from it in a fixed order, so adding or moving a
// draw changes what comes after it. Brick colours and brick heights both rest on BrickDepth, which
// keeps their joints in line, and NormalsFromHeights reads a finished picture's red channel as
// heights. Lattice noise, waves and normals wrap round the edges so that they can tile.
constexpr float kPi = 3.14159265358979f;

// Clamping comes before the rounding half is added, so 255 becomes 255.5 and is cut back to 255
// instead of overflowing the byte; 127.5 gives 128.
uint8_t ToByte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f); }

// Alpha is mixed like the colours, so a caller that wants another alpha has to set it afterwards.
Rgba Mix(const Rgba& a, const Rgba& b, float t) {
  Rgba out;
  for (size_t i = 0; i < 4; ++i) out[i] = ToByte(a[i] + (static_cast<float>(b[i]) - a[i]) * t);
  return out;
}

float RandomUnit() { return static_cast<float>(core::Random()) / static_cast<float>(core::kRandMax); }

// One octave of value noise on a lattice of `cells` x `cells` that wraps round the image.
std::vector<float> Lattice(int cells) {
  std::vector<float> values(static_cast<size_t>(cells) * cells);
  for (float& value : values) value = RandomUnit();
  return values;
}

// Runs from 0 to 1 with zero slope at both ends, so neighbouring lattice cells join without a
// crease; 0.25 gives about 0.156.
float Smooth(float t) { return t * t * (3 - 2 * t); }

// Blends along x on the two lattice rows around the point, then between those rows along y.
float SampleLattice(const std::vector<float>& lattice, int cells, float u, float v) {
  const float x = u * cells, y = v * cells;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = Smooth(x - x0), fy = Smooth(y - y0);
  // The double remainder keeps indices in 0 .. cells - 1 on both sides: with 4 cells, 4 becomes 0
  // and -1 becomes 3. This joins the right edge to the left and the last row to the first.
  auto at = [&](int i, int j) { return lattice[static_cast<size_t>(((j % cells) + cells) % cells * cells + ((i % cells) + cells) % cells)]; };
  const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
  const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
  return top + (bottom - top) * fy;
}

}  // namespace

Image Checker(int width, int height, int cells, Rgba a, Rgba b) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    // Multiplying before dividing spreads the cells over the whole width even when it is no
    // multiple of `cells`. At width 64 with 8 cells, x = 8 starts cell 1.
    for (int x = 0; x < width; ++x) image.Set(x, y, ((x * cells / width + y * cells / height) % 2) ? b : a);
  }
  return image;
}

namespace {

// How far (in pixels) a pixel lies inside its brick, 0 on the mortar line; and the brick's number.
float BrickDepth(int x, int y, int width, int height, int rows, int& brickIndex) {
  // Four bricks go to a row. The sizes should divide evenly, height by `rows` and width by 4, so
  // that brick numbers stay below rows * 4.
  const int rowHeight = height / rows;
  const int brickWidth = width / 4;
  const int row = y / rowHeight;
  // Odd rows move by half a brick and wrap at the image edge. In a 64 x 64 picture of 8 rows,
  // pixel (60, 9) lies in row 1, shifts to 4, and so belongs to brick 4 at depth 1.
  const int shifted = (x + (row % 2) * brickWidth / 2) % width;
  brickIndex = row * 4 + shifted / brickWidth;
  const int inX = shifted % brickWidth, inY = y % rowHeight;
  return static_cast<float>(std::min({inX, brickWidth - 1 - inX, inY, rowHeight - 1 - inY}));
}

}  // namespace

Image Bricks(int width, int height, int rows, Rgba brick, Rgba mortar, uint32_t seed) {
  core::SeedRandom(seed);
  std::vector<float> shade(static_cast<size_t>(rows) * 4);
  // One brightness per brick, 0.8 to 1.2, drawn before the grain lattice; swapping the two would
  // change every seeded brick picture.
  for (float& s : shade) s = 0.8f + 0.4f * RandomUnit();
  const std::vector<float> grain = Lattice(32);
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int index = 0;
      const float depth = BrickDepth(x, y, width, height, rows, index);
      const float g = 0.85f + 0.3f * SampleLattice(grain, 32, static_cast<float>(x) / width, static_cast<float>(y) / height);
      Rgba c = depth < 2 ? mortar : brick;
      // Mortar takes the grain but no brick shade. As depth 0 and 1 count as mortar on each
      // brick's side, a joint is four pixels wide.
      const float k = (depth < 2 ? 1.0f : shade[static_cast<size_t>(index)]) * g;
      // Alpha stays as given. Shade and grain together can reach about 1.38, which ToByte holds at
      // 255.
      for (size_t i = 0; i < 3; ++i) c[i] = ToByte(c[i] * k);
      image.Set(x, y, c);
    }
  }
  return image;
}

Image BrickHeights(int width, int height, int rows) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int index = 0;
      // Heights climb 0, 60, 120, 180 over the first four pixels and stay at 240 further in,
      // giving each brick a bevelled edge and a flat top.
      const uint8_t h = ToByte(std::min(BrickDepth(x, y, width, height, rows, index), 4.0f) * 60.0f);
      image.Set(x, y, {h, h, h, 255});
    }
  }
  return image;
}

Image Noise(int width, int height, int cells, Rgba low, Rgba high, uint32_t seed) {
  core::SeedRandom(seed);
  std::vector<std::vector<float>> octaves;
  std::vector<int> sizes;
  // Each octave doubles the lattice, up to 64 cells or the image width: 4 cells at width 256 give
  // 4, 8, 16, 32 and 64. `cells` must lie between 1 and that limit, so that the doubling advances
  // and there is an octave to average.
  for (int size = cells; size <= std::min(width, 64); size *= 2) {
    octaves.push_back(Lattice(size));
    sizes.push_back(size);
  }
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float sum = 0, weight = 0, amplitude = 1;
      for (size_t o = 0; o < octaves.size(); ++o) {
        sum += amplitude * SampleLattice(octaves[o], sizes[o], static_cast<float>(x) / width, static_cast<float>(y) / height);
        weight += amplitude;
        amplitude *= 0.5f;
      }
      // Dividing by the summed amplitudes, 1.75 for three octaves, keeps the mix within 0 .. 1.
      image.Set(x, y, Mix(low, high, sum / weight));
    }
  }
  return image;
}

Image NormalsFromHeights(const Image& heights, float strength) {
  Image image(heights.width, heights.height);
  // Neighbours past an edge come from the opposite one, so the normals of a tiling height picture
  // tile as well.
  auto h = [&](int x, int y) {
    return heights.At((x + heights.width) % heights.width, (y + heights.height) % heights.height)[0] / 255.0f;
  };
  for (int y = 0; y < heights.height; ++y) {
    for (int x = 0; x < heights.width; ++x) {
      const float dx = (h(x + 1, y) - h(x - 1, y)) * strength;
      const float dy = (h(x, y + 1) - h(x, y - 1)) * strength;
      const float length = std::sqrt(dx * dx + dy * dy + 1);
      // The normal leans away from rising ground, hence the minus signs, and -1 .. 1 is packed
      // into a byte. Flat ground gives (128, 128, 255); dx = 1 with dy = 0 gives (37, 128, 218).
      image.Set(x, y, {ToByte((-dx / length * 0.5f + 0.5f) * 255), ToByte((-dy / length * 0.5f + 0.5f) * 255),
                       ToByte((1 / length * 0.5f + 0.5f) * 255), 255});
    }
  }
  return image;
}

Image Waves(int width, int height, int waveCount) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float u = static_cast<float>(x) / width, v = static_cast<float>(y) / height;
      float sum = 0;
      // Both factors are whole numbers, (1, 3), (2, 2) and (3, 1) for three waves, so each wave
      // ends at the edge where it began. Dividing by the count keeps the sum in -1 .. 1.
      for (int k = 1; k <= waveCount; ++k) sum += std::sin(2 * kPi * (k * u + (waveCount + 1 - k) * v)) / waveCount;
      const uint8_t g = ToByte((sum * 0.5f + 0.5f) * 255);
      image.Set(x, y, {g, g, g, 255});
    }
  }
  return image;
}

Image Glow(int width, int height, Rgba color, float falloff) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float dx = (x + 0.5f) / width * 2 - 1, dy = (y + 0.5f) / height * 2 - 1;
      // The corners lie further than 1 from the centre; without the max a fractional falloff would
      // raise a negative number to a power and yield NaN. Halfway out, falloff 2 gives 0.25.
      const float intensity = std::pow(std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy)), falloff);
      image.Set(x, y, {ToByte(color[0] * intensity), ToByte(color[1] * intensity), ToByte(color[2] * intensity),
                       ToByte(255 * intensity)});
    }
  }
  return image;
}

Image LeafAtlas(int width, int height, Rgba leaf, Rgba stone, uint32_t seed) {
  core::SeedRandom(seed);
  Image image(width, height);
  const int half = width / 2;
  constexpr int kBladeStep = 5;
  // Blades stand at x = 2, 7, 12 and so on. Each draws its height, width and lean in that order,
  // and later blades cover earlier ones.
  for (int centre = kBladeStep / 2; centre < half; centre += kBladeStep) {
    const float top = height * (0.55f + 0.45f * RandomUnit());
    const float halfWidth = kBladeStep * (0.45f + 0.3f * RandomUnit());
    const float lean = (RandomUnit() - 0.5f) * kBladeStep;
    for (int y = 0; y < static_cast<int>(top) && y < height; ++y) {
      const float rise = static_cast<float>(y) / top;
      // The lean grows with the square of the height, so a blade leaves the ground upright and
      // bends towards its tip, by at most 2.5 pixels.
      const float middle = static_cast<float>(centre) + lean * rise * rise;
      const float reach = halfWidth * (1.0f - rise);
      const float shade = 0.55f + 0.45f * rise;
      // Stopping at `half` cuts off a blade that leans over the middle, and pixels no blade
      // reaches keep alpha 0.
      for (int x = 0; x < half; ++x) {
        if (std::fabs(static_cast<float>(x) + 0.5f - middle) > reach) continue;
        image.Set(x, y, {ToByte(leaf[0] * shade), ToByte(leaf[1] * shade), ToByte(leaf[2] * shade), 255});
      }
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int x = half; x < width; ++x) {
      const float speckle = 0.8f + 0.35f * RandomUnit();
      image.Set(x, y, {ToByte(stone[0] * speckle), ToByte(stone[1] * speckle), ToByte(stone[2] * speckle), 255});
    }
  }
  return image;
}

Image Mark(int width, int height, Rgba color, float falloff) {
  const Image glow = Glow(width, height, color, falloff);
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float intensity = static_cast<float>(glow.At(x, y)[3]) / 255.0f;
      // Unlike Glow, which fades to black, the colour fades to white while alpha falls to 0; the
      // mixed alpha of 255 is replaced by the glow's.
      Rgba c = Mix({255, 255, 255, 255}, color, intensity);
      c[3] = glow.At(x, y)[3];
      image.Set(x, y, c);
    }
  }
  return image;
}

Image Gradient(int width, int height, Rgba bottom, Rgba top) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    // A single row has no span to divide by and takes the bottom colour.
    const Rgba c = Mix(bottom, top, height > 1 ? static_cast<float>(y) / (height - 1) : 0);
    for (int x = 0; x < width; ++x) image.Set(x, y, c);
  }
  return image;
}

Image Bands(int width, int height, const std::vector<Rgba>& colors, std::optional<Rgba> outside, int edgeRows) {
  Image image(width, height);
  const int count = static_cast<int>(colors.size());
  for (int y = 0; y < height; ++y) {
    const bool isEdgeRow = outside && (y < edgeRows || y >= height - edgeRows);
    // The bands fill the width even when it does not divide evenly: 4 colours over 10 pixels give
    // bands of 3, 2, 3 and 2. `colors` must not be empty.
    for (int x = 0; x < width; ++x) image.Set(x, y, isEdgeRow ? *outside : colors[static_cast<size_t>(x * count / width)]);
  }
  return image;
}

Image Quarters(int width, int height, const std::vector<Rgba>& colors) {
  Image image(width, height);
  const int halfW = width / 2, halfH = height / 2;
  const int ring = std::max(1, width / 16);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // `colors` needs four entries: 0 and 1 for the lower rows, left and right, then 2 and 3 for
      // the upper ones.
      const int quarter = (y >= halfH ? 2 : 0) + (x >= halfW ? 1 : 0);
      const Rgba color = colors[static_cast<size_t>(quarter)];
      const int qx = x % halfW, qy = y % halfH;
      // Equality draws a line one pixel wide, set in from the quarter's edge by `ring` pixels: 4
      // at width 64.
      const bool isRing = std::min({qx, qy, halfW - 1 - qx, halfH - 1 - qy}) == ring;
      image.Set(x, y, isRing ? Mix(color, {0, 0, 0, 255}, 0.5f) : color);
    }
  }
  return image;
}

Image IconAtlas(int width, int height, const std::vector<AtlasCell>& cells) {
  Image image(width, height);
  const auto pixel = [](float coordinate, int size) {
    return std::clamp(static_cast<int>(std::lround(coordinate * static_cast<float>(size))), 0, size);
  };
  for (const AtlasCell& cell : cells) {
    const int x0 = pixel(cell.u, width), x1 = pixel(cell.u + cell.du, width);
    // `t` is the cell's upper edge and the cell reaches down from it: at height 256, t = 0.5 and
    // dt = 0.25 fill rows 64 to 127. The end is left out, so cells that share an edge share no
    // pixels.
    const int y0 = pixel(cell.t - cell.dt, height), y1 = pixel(cell.t, height);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const bool isFrame = x == x0 || y == y0 || x == x1 - 1 || y == y1 - 1;
        image.Set(x, y, isFrame ? Mix(cell.color, {0, 0, 0, 255}, 0.5f) : cell.color);
      }
    }
  }
  return image;
}

std::vector<Image> CubeFaces(int size) {
  // +X red, -X cyan, +Y green, -Y magenta, +Z sky blue (up), -Z brown (down): any face
  // seen in a reflection tells which one it is.
  const Rgba colors[6] = {{200, 60, 60, 255},  {60, 200, 200, 255}, {60, 200, 60, 255},
                          {200, 60, 200, 255}, {110, 160, 230, 255}, {110, 80, 50, 255}};
  std::vector<Image> faces;
  for (const Rgba& color : colors) {
    // Each face brightens from 60 percent of its colour in row 0 to the full colour in the last
    // row, which shows which way is up.
    Image face = Gradient(size, size, Mix(color, {0, 0, 0, 255}, 0.4f), color);
    for (int i = 0; i < size; ++i) face.Set(i, i, {255, 255, 255, 255});  // the diagonal shows the face's turn
    faces.push_back(face);
  }
  return faces;
}

Image LightPools(int width, int height, uint32_t seed) {
  core::SeedRandom(seed);
  struct Pool {
    float x, y, radius;
  };
  std::vector<Pool> pools(5);
  // Braces evaluate from left to right, so x, y and radius are drawn in that order.
  for (Pool& pool : pools) pool = {RandomUnit(), RandomUnit(), 0.15f + 0.2f * RandomUnit()};
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float light = 0.25f;
      for (const Pool& pool : pools) {
        const float dx = (x + 0.5f) / width - pool.x, dy = (y + 0.5f) / height - pool.y;
        light += std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy) / pool.radius) * 0.6f;
      }
      // One pool's centre reaches 0.25 + 0.6 = 0.85, or 217; overlapping pools can pass 1 and are
      // capped here.
      const uint8_t l = ToByte(std::min(light, 1.0f) * 255);
      image.Set(x, y, {l, l, static_cast<uint8_t>(l * 0.9f), 255});
    }
  }
  return image;
}

Image EmptySlot(int width, int height) {
  Image image = Gradient(width, height, {20, 24, 40, 255}, {40, 48, 80, 255});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool isFrame = x < 4 || y < 4 || x >= width - 4 || y >= height - 4;
      // Scaling x to the height makes the diagonals work for any shape: in a 128 x 64 picture x =
      // 100 gives 50, so the arms cross that column around y = 50 and y = 13.
      const int cx = x * height / width;  // the cross runs corner to corner
      const bool isCross = std::abs(cx - y) < 2 || std::abs(cx - (height - 1 - y)) < 2;
      if (isFrame || isCross) image.Set(x, y, {180, 180, 200, 255});
    }
  }
  return image;
}

namespace {

// Shapes in units of the picture: (0, 0) its bottom left, (1, 1) its top right.
struct Shape {
  enum class Kind { Ellipse, Arc } kind;
  // The radii reach an ellipse's edge, but only the middle line of an arc's band.
  float cx, cy, rx, ry;
  float thickness = 0;  // arcs: the band's width, in the same units
  float fromDeg = 0, toDeg = 360;  // arcs: the part of the ring drawn, counterclockwise
};

bool Covers(const Shape& shape, float x, float y) {
  const float dx = (x - shape.cx) / shape.rx, dy = (y - shape.cy) / shape.ry;
  const float r = std::sqrt(dx * dx + dy * dy);
  if (shape.kind == Shape::Kind::Ellipse) return r <= 1.0f;
  // The width is measured against the smaller radius, so the band is exact along that axis and
  // wider along the other: 0.04 on radii 0.16 and 0.12 is about 0.053 thick sideways.
  const float halfBand = shape.thickness / std::min(shape.rx, shape.ry) / 2;
  if (std::fabs(r - 1.0f) > halfBand) return false;
  float angle = std::atan2(dy, dx) * 180.0f / 3.14159265f;
  // atan2 gives -180 .. 180, so straight down, -90, becomes 270 and falls inside 200 .. 340. A
  // range cannot run across 0 degrees, as fromDeg has to be the smaller.
  if (angle < 0) angle += 360.0f;
  return angle >= shape.fromDeg && angle <= shape.toDeg;
}

}  // namespace

// An unknown part returns false before `image` is touched. The shapes of one part share a colour,
// so their order does not matter.
bool FacePart(int width, int height, const std::string& part, Rgba color, Image& image) {
  using K = Shape::Kind;
  std::vector<Shape> shapes;
  if (part == "head") shapes = {{K::Ellipse, 0.5f, 0.47f, 0.36f, 0.44f}};
  else if (part == "eyes") shapes = {{K::Ellipse, 0.36f, 0.58f, 0.07f, 0.07f}, {K::Ellipse, 0.64f, 0.58f, 0.07f, 0.07f}};
  else if (part == "eyes_narrow") {
    shapes = {{K::Ellipse, 0.36f, 0.58f, 0.1f, 0.025f}, {K::Ellipse, 0.64f, 0.58f, 0.1f, 0.025f}};
  } else if (part == "mouth_smile") shapes = {{K::Arc, 0.5f, 0.36f, 0.16f, 0.12f, 0.04f, 200, 340}};
  else if (part == "mouth_flat") shapes = {{K::Ellipse, 0.5f, 0.27f, 0.14f, 0.02f}};
  else if (part == "mouth_open") shapes = {{K::Ellipse, 0.5f, 0.27f, 0.09f, 0.07f}};
  else if (part == "hair") shapes = {{K::Arc, 0.5f, 0.47f, 0.4f, 0.48f, 0.14f, 20, 160}};
  else return false;
  image = Image(width, height);  // transparent
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Sampling at pixel centres keeps the paired eyes symmetrical about u = 0.5.
      const float u = (x + 0.5f) / width, v = (y + 0.5f) / height;
      for (const Shape& shape : shapes) {
        if (Covers(shape, u, v)) image.Set(x, y, color);
      }
    }
  }
  return true;
}

}  // namespace texgen
