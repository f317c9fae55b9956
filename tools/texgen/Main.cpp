// texgen: writes the textures listed in a description into the game folder.
//   texgen DESCRIPTION GAMEFOLDER
// One line per texture: a pattern, `out` (the path below the game folder, without the
// extension, which the format gives), `format` and `size=W,H`, then the pattern's values:
//   checker cells= color= color2=       bricks rows= color= color2= seed=
//   noise cells= color= color2= seed=   normals source=bricks|noise|waves strength= (rows=, cells=, seed=, count=)
//   waves count=                        glow color= falloff=   mark color= falloff=
//   gradient color= color2=             cube (six faces; dds24 or dds32 only)
//   bands color= color2= (color3= color4= outside= outside_rows=)
//   lightpools seed=                    emptyslot
//   quarters color= color2= color3= color4=   (a 2 x 2 atlas, top left to bottom right)
//   hudicons (the HUD's weapon icons where the game's HudIconTable looks for them)
// Colours are r,g,b,a in 0..255. Formats: tga8 (grey, from red), tga24, tga32; dxt1,
// dxt3, dxt5 (always with mips); dds24, dds32 (mips unless mips=0); pal8 (a paletted DDS
// of the picture's colours, at most 256 of them).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "game/HeroHud.h"
#include "tools/content/Generator.h"
#include "tools/texgen/Patterns.h"
#include "tools/texgen/TextureFiles.h"

namespace {

using texgen::Image;
using texgen::Rgba;

Rgba ColorOf(const content::Entry& entry, const std::string& key, Rgba fallback) {
  const std::vector<float> c = entry.Floats(key);
  if (c.empty()) return fallback;
  if (c.size() != 4) {
    std::fprintf(stderr, "line %d: %s needs r,g,b,a\n", entry.line, key.c_str());
    entry.isBroken = true;
    return fallback;
  }
  return {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]), static_cast<uint8_t>(c[3])};
}

// The HUD's slot icons: each weapon's cell at its HudIconTable entry in a colour of its
// own, dim, and its highlighted copy further in u, bright. A cell is one column step of
// the table wide and its smallest row step high.
Image HudIcons(int w, int h) {
  constexpr float kCellU = 0.166015625f, kCellT = 0.0908203125f;
  std::vector<texgen::AtlasCell> cells;
  for (int id = game::kWeaponFists; id < game::kWeaponCount; ++id) {
    const core::vec3_t& at = game::HudIconTable[id];
    // Hues round the colour wheel in steps of 7/16, so neighbours differ.
    const float hue = static_cast<float>((id * 7) % 16) / 16.0f * 6.0f;
    const auto channel = [hue](float offset) {
      const float d = std::fabs(std::fmod(hue + offset, 6.0f) - 3.0f);
      return std::clamp(d - 1.0f, 0.0f, 1.0f);
    };
    const float r = channel(0.0f), g = channel(4.0f), b = channel(2.0f);
    const auto shade = [&](float scale, float floor) -> Rgba {
      return {static_cast<uint8_t>(floor + r * scale), static_cast<uint8_t>(floor + g * scale),
              static_cast<uint8_t>(floor + b * scale), 255};
    };
    cells.push_back({at.x, at.y, kCellU, kCellT, shade(120.0f, 40.0f)});
    cells.push_back({at.x + game::HighlightShift(id), at.y, kCellU, kCellT, shade(175.0f, 80.0f)});
  }
  return texgen::IconAtlas(w, h, cells);
}

bool MakePicture(const content::Entry& entry, const std::string& kind, int w, int h, Image& image) {
  const Rgba color = ColorOf(entry, "color", {200, 200, 200, 255});
  const Rgba color2 = ColorOf(entry, "color2", {60, 60, 60, 255});
  const auto seed = static_cast<uint32_t>(entry.Int("seed", 1));
  if (kind == "checker") image = texgen::Checker(w, h, entry.Int("cells", 8), color, color2);
  else if (kind == "bricks") image = texgen::Bricks(w, h, entry.Int("rows", 8), color, color2, seed);
  else if (kind == "noise") image = texgen::Noise(w, h, entry.Int("cells", 4), color, color2, seed);
  else if (kind == "waves") image = texgen::Waves(w, h, entry.Int("count", 3));
  else if (kind == "glow") image = texgen::Glow(w, h, color, entry.Float("falloff", 2));
  else if (kind == "leaves") image = texgen::LeafAtlas(w, h, color, color2, seed);
  else if (kind == "mark") image = texgen::Mark(w, h, color, entry.Float("falloff", 2));
  else if (kind == "gradient") image = texgen::Gradient(w, h, color, color2);
  else if (kind == "bands") {
    std::vector<Rgba> colors = {color, color2};
    for (const char* name : {"color3", "color4"}) {
      if (!entry.Text(name).empty()) colors.push_back(ColorOf(entry, name, color));
    }
    image = texgen::Bands(w, h, colors,
                          entry.Text("outside").empty() ? std::nullopt : std::optional(ColorOf(entry, "outside", color)),
                          entry.Int("outside_rows", 1));
  }
  else if (kind == "quarters") {
    image = texgen::Quarters(w, h, {color, color2, ColorOf(entry, "color3", color), ColorOf(entry, "color4", color2)});
  }
  else if (kind == "hudicons") image = HudIcons(w, h);
  else if (kind == "lightpools") image = texgen::LightPools(w, h, seed);
  else if (kind == "emptyslot") image = texgen::EmptySlot(w, h);
  else if (kind == "face") {
    if (texgen::FacePart(w, h, entry.Text("part"), color, image)) return true;
    std::fprintf(stderr, "line %d: unknown face part %s\n", entry.line, entry.Text("part").c_str());
    return false;
  }
  else if (kind == "normals") {
    const std::string source = entry.Text("source", "noise");
    Image heights;
    if (source == "bricks") heights = texgen::BrickHeights(w, h, entry.Int("rows", 8));
    else if (!MakePicture(entry, source, w, h, heights)) return false;
    image = texgen::NormalsFromHeights(heights, entry.Float("strength", 4));
  } else {
    std::fprintf(stderr, "line %d: unknown pattern %s\n", entry.line, kind.c_str());
    return false;
  }
  return true;
}

// The picture's colours as a palette and one index per pixel; false past 256 colours.
bool Palettize(const Image& image, std::vector<uint8_t>& indices, std::vector<Rgba>& palette) {
  std::map<Rgba, uint8_t> known;
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    const Rgba c = {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
    auto it = known.find(c);
    if (it == known.end()) {
      if (palette.size() == 256) return false;
      it = known.emplace(c, static_cast<uint8_t>(palette.size())).first;
      palette.push_back(c);
    }
    indices.push_back(it->second);
  }
  return true;
}

bool MakeTexture(const content::Entry& entry, std::vector<uint8_t>& bytes, std::string& extension) {
  const std::vector<float> size = entry.Floats("size");
  if (size.size() != 2 || size[0] < 1 || size[1] < 1 || size[0] > 256 || size[1] > 256) {
    std::fprintf(stderr, "line %d: size=W,H between 1 and 256 needed\n", entry.line);
    return false;
  }
  const int w = static_cast<int>(size[0]), h = static_cast<int>(size[1]);
  const std::string format = entry.Text("format");
  if (entry.kind == "cube") {
    if (format != "dds24" && format != "dds32") {
      std::fprintf(stderr, "line %d: a cube is dds24 or dds32\n", entry.line);
      return false;
    }
    bytes = texgen::WriteDdsCube(texgen::CubeFaces(w), format == "dds24" ? texgen::DdsKind::Bgr24 : texgen::DdsKind::Bgra32);
    extension = ".dds";
    return true;
  }
  Image image;
  if (!MakePicture(entry, entry.kind, w, h, image) || entry.isBroken) return false;
  extension = format.rfind("tga", 0) == 0 ? ".tga" : ".dds";
  const bool hasMips = entry.Int("mips", 1) != 0;
  if (format == "tga8") bytes = texgen::WriteTga(image, texgen::TgaKind::Grey8);
  else if (format == "tga24") bytes = texgen::WriteTga(image, texgen::TgaKind::Bgr24);
  else if (format == "tga32") bytes = texgen::WriteTga(image, texgen::TgaKind::Bgra32);
  else if (format == "dxt1") bytes = texgen::WriteDds(image, texgen::DdsKind::Dxt1, true);
  else if (format == "dxt3") bytes = texgen::WriteDds(image, texgen::DdsKind::Dxt3, true);
  else if (format == "dxt5") bytes = texgen::WriteDds(image, texgen::DdsKind::Dxt5, true);
  else if (format == "dds24") bytes = texgen::WriteDds(image, texgen::DdsKind::Bgr24, hasMips);
  else if (format == "dds32") bytes = texgen::WriteDds(image, texgen::DdsKind::Bgra32, hasMips);
  else if (format == "pal8") {
    std::vector<uint8_t> indices;
    std::vector<Rgba> palette;
    if (!Palettize(image, indices, palette)) {
      std::fprintf(stderr, "line %d: more than 256 colours for a paletted file\n", entry.line);
      return false;
    }
    bytes = texgen::WriteDdsPaletted(w, h, indices, palette);
  } else {
    std::fprintf(stderr, "line %d: unknown format %s\n", entry.line, format.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  return content::RunGenerator(argc, argv, "texgen", [](const content::Entry& entry, std::filesystem::path& path,
                                                         std::vector<uint8_t>& bytes) {
    std::string extension;
    if (!entry.Has("out") || !MakeTexture(entry, bytes, extension)) return false;
    path = entry.Text("out") + extension;
    return true;
  });
}
