// fontgen: writes the font sheets and width files listed in a description.
//   fontgen DESCRIPTION GAMEFOLDER
//   sheet  out=textures/con_font face=DejaVuSansMono.ttf [cell=16] [height=13] [doublewidth=1]
//   widths out=textures/microtech face=DejaVuSans.ttf [cell=16] [height=13]
// `sheet` writes OUT.tga (32 bits, the glyphs in the alpha), `widths` OUT.dat (256
// advances). Faces are looked up in the DejaVu folder of fonts-dejavu-core.
#include "tools/content/Generator.h"
#include "tools/fontgen/FontSheet.h"
#include "tools/texgen/TextureFiles.h"

int main(int argc, char** argv) {
  return content::RunGenerator(argc, argv, "fontgen", [](const content::Entry& entry, std::filesystem::path& path,
                                                          std::vector<uint8_t>& bytes) {
    fontgen::FontStyle style;
    style.facePath = std::string(KORVEL_FONT_DIR) + "/" + entry.Text("face", "DejaVuSans.ttf");
    style.cellSize = entry.Int("cell", 16);
    style.pixelHeight = entry.Int("height", 13);
    style.isDoubleWidth = entry.Int("doublewidth", 0) != 0;
    fontgen::FontSheet font;
    if (!entry.Has("out") || style.cellSize < 4 || style.cellSize > 16 || !fontgen::RenderFontSheet(style, font)) {
      return false;
    }
    if (entry.kind == "sheet") {
      path = entry.Text("out") + ".tga";
      bytes = texgen::WriteTga(font.sheet, texgen::TgaKind::Bgra32);
      return true;
    }
    if (entry.kind == "widths") {
      path = entry.Text("out") + ".dat";
      bytes.assign(font.widths.begin(), font.widths.end());
      return true;
    }
    return false;
  });
}
