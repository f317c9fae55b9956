// The procedural pictures of the sample game. Every pattern tiles (its right edge meets
// its left one, its top its bottom) unless said otherwise, and the random ones draw from
// the engine's generator reseeded with `seed`, so a build always writes the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/texgen/Image.h"

namespace texgen {

Image Checker(int width, int height, int cells, Rgba a, Rgba b);
// Rows of bricks offset by half a brick, `rows` rows, four bricks a row, mortar between.
Image Bricks(int width, int height, int rows, Rgba brick, Rgba mortar, uint32_t seed);
// Brick relief as grey heights (mortar low), the height map for the bricks' normal map.
Image BrickHeights(int width, int height, int rows);
// Fractal value noise between two colours; alpha follows the noise too (`low`'s alpha
// at 0, `high`'s at 1). `cells` is the size of the coarsest lattice.
Image Noise(int width, int height, int cells, Rgba low, Rgba high, uint32_t seed);
// Tangent-space normals from the heights in the red channel: x to the right, y up the
// rows, z out of the surface, each mapped from [-1, 1] to [0, 255].
Image NormalsFromHeights(const Image& heights, float strength);
// Crossing sine waves as grey heights: the offset map of water surfaces.
Image Waves(int width, int height, int waveCount);
// A round glow, not tiling: colour times intensity, alpha the intensity, falling from 1 at
// the centre to 0 at the rim as (1 - r)^falloff.
Image Glow(int width, int height, Rgba color, float falloff);
// A round mark for modulating decals (the surface times the texture): white at the rim,
// `color` at the centre, mixed by the glow's intensity; alpha the intensity.
Image Mark(int width, int height, Rgba color, float falloff);
// The vegetation's atlas, not tiling: its left half grass blades in `leaf` on a
// transparent ground (alpha 255 in a blade, 0 between, so alpha tests cut them out),
// tapering from the bottom row up to random heights, darker at the root; its right half
// opaque speckled `stone` for the rocks.
Image LeafAtlas(int width, int height, Rgba leaf, Rgba stone, uint32_t seed);
// Bottom row `bottom`, top row `top`, linear between them.
Image Gradient(int width, int height, Rgba bottom, Rgba top);
// Upright bands of equal width, left to right, one per colour (at least one). With
// `outside`, the first and last `edgeRows` rows are that colour across the whole width:
// a level lightmap gives everything beyond its rectangle along y the colour of its edge
// rows, and the strips along its two long sides are lit alike.
Image Bands(int width, int height, const std::vector<Rgba>& colors, std::optional<Rgba> outside = {},
            int edgeRows = 1);
// A 2 x 2 atlas: the four quarters in the colours given, in image rows from the top:
// top left, top right, bottom left, bottom right; each with a darker ring a sixteenth
// of the width in from its edge, so a picture showing a quarter shows where it ends.
Image Quarters(int width, int height, const std::vector<Rgba>& colors);
// Cells of an icon atlas on a transparent ground, not tiling: each a rectangle in
// texture coordinates (u to the right, t up the rows) filled with its colour inside a
// frame of half its brightness, one pixel wide, so a plane showing a cell shows where
// it ends. Later cells paint over earlier ones where they overlap.
struct AtlasCell {
  float u, t;    // the corner of lowest u and highest t (a plane's uvorigin with a
  float du, dt;  // negative uvsize t shows the cell upright in the y-down layer)
  Rgba color;
};
Image IconAtlas(int width, int height, const std::vector<AtlasCell>& cells);
// Six faces of one size, each its own colour, for cube maps (GL face order).
std::vector<Image> CubeFaces(int size);
// Soft light pools on a dark ground: the level's small lightmap.
Image LightPools(int width, int height, uint32_t seed);
// A frame round a dark field with a cross: the picture of an empty save slot.
Image EmptySlot(int width, int height);
// One layer of the face composer, not tiling, drawn from ellipses and arcs on a
// transparent ground in `color` (row 0 at the bottom): "head", "eyes" (round),
// "eyes_narrow", "mouth_smile", "mouth_flat", "mouth_open" or "hair". False for any
// other part.
bool FacePart(int width, int height, const std::string& part, Rgba color, Image& image);

}  // namespace texgen
