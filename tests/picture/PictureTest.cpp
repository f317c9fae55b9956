// The picture comparison: what each of its checks lets through and what it catches,
// the files written on failure, the update mode, and the readers.
#include "Picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "FileText.h"
#include "TestFolder.h"

namespace {

namespace fs = std::filesystem;

// 128 x 96: four colour bands and a white 6 x 6 square at (40, 20), a small object
// whose 36 pixels are 0.3 % of the picture.
Picture Scene() {
  // The vector starts zeroed with three bytes for each pixel, row after row, so the loops below
  // have to fill in every byte they want other than 0.
  Picture picture{128, 96, std::vector<uint8_t>(128 * 96 * 3)};
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 128; ++x) {
      uint8_t* pixel = picture.At(x, y);
      // x / 32 is a whole-number division, so red is 40, 90, 140 and 190 in the four bands.
      pixel[0] = static_cast<uint8_t>(40 + (x / 32) * 50);
      // Green changes with the row, from 30 at the top to 220 in row 95, which still fits a byte.
      pixel[1] = static_cast<uint8_t>(30 + y * 2);
      pixel[2] = 90;
      if (x >= 40 && x < 46 && y >= 20 && y < 26) pixel[0] = pixel[1] = pixel[2] = 255;
    }
  }
  return picture;
}

// gtest builds a new fixture for each test, so a test may change or delete the reference without
// touching the next one.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reference = folder.path / "reference.png";
    // A failed ASSERT in SetUp keeps the test body from running, so no test compares against a
    // reference that could not be written.
    ASSERT_TRUE(WritePng(reference, Scene()));
  }
  PictureMatch Compare(const Picture& picture) {
    // The defaults of PictureTolerance apply, and (2, 2) is the one probe pixel. On failure the
    // pictures go to the out folder under the base name case.
    return ComparePicture(picture, reference, PictureTolerance{}, {{2, 2}}, folder.path / "out", "case");
  }

  TestFolder folder{"korvel-picture"};
  fs::path reference;
};

TEST_F(PictureTest, EachCheckCatchesItsOwnKindOfChange) {
  struct Row {
    std::function<void(Picture&)> change;
    bool isMatch;
    const char* expectedText;
    const char* reason;
  };
  const Row rows[] = {
      {[](Picture&) {}, true, "", "the same picture"},
      {[](Picture& p) { for (int x = 10; x < 64; ++x) p.At(x, 40)[1] += 3; }, true, "",
       "small differences within the channel tolerance"},
      {[](Picture& p) {
         // The square covers x 40 to 45 and y 20 to 25, wholly inside the 16x16 block that starts
         // at 32,16. There it is 36 of 256 pixels, about 14 %, against 0.3 % of the whole picture.
         for (int y = 20; y < 26; ++y) for (int x = 40; x < 46; ++x) p.At(x, y)[0] = 140, p.At(x, y)[1] = 70, p.At(x, y)[2] = 90;
       },
       false, "16x16 block at 32,16", "a missing small object: too few pixels for the share"},
      {[](Picture& p) { for (auto& byte : p.rgb) byte = static_cast<uint8_t>(byte / 2); }, false, "% of the pixels",
       "everything darker"},
      {[](Picture& p) { p.At(2, 2)[2] += 1; }, false, "probe 2,2", "a probe pixel must match exactly"},
      {[](Picture& p) { p = Picture{32, 48, std::vector<uint8_t>(32 * 48 * 3)}; }, false, "size 32x48",
       "another size"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    // Each row changes its own fresh scene, so changes do not add up from row to row.
    Picture picture = Scene();
    row.change(picture);
    // Files left by a failing row would otherwise satisfy or spoil the exists checks of the next
    // one.
    fs::remove_all(folder.path / "out");
    const PictureMatch match = Compare(picture);
    EXPECT_EQ(match.isMatch, row.isMatch) << match.report;
    // An empty expected text is found at position 0 of any report, so this check holds nothing
    // against the matching rows.
    EXPECT_NE(match.report.find(row.expectedText), std::string::npos) << match.report;
    if (!row.isMatch && std::string(row.expectedText).starts_with("16x16")) {
      EXPECT_EQ(match.report.find("% of the pixels"), std::string::npos) << "the share alone would miss it";
    }
    // A failure leaves the picture (and, at the same size, the difference) to look at.
    EXPECT_EQ(fs::exists(folder.path / "out" / "case.png"), !row.isMatch);
    // The row with another size is 32 wide and is left out here, since a difference picture needs
    // both pictures at the same size.
    if (!row.isMatch && picture.width == 128) {
      const std::optional<Picture> written = ReadPng(folder.path / "out" / "case.png");
      ASSERT_TRUE(written);
      EXPECT_EQ(written->rgb, picture.rgb);
      EXPECT_TRUE(fs::exists(folder.path / "out" / "case.diff.png"));
    }
  }
}

TEST_F(PictureTest, UpdateModeRewritesTheReference) {
  Picture picture = Scene();
  // Red in the corner drops from 40 to 1, so a reference that was not rewritten would differ from
  // this picture below.
  picture.At(0, 0)[0] = 1;
  ::setenv("KORVEL_UPDATE_PICTURES", "1", 1);
  const PictureMatch match = Compare(picture);
  ::unsetenv("KORVEL_UPDATE_PICTURES");
  EXPECT_TRUE(match.isMatch);
  EXPECT_EQ(ReadPng(reference)->rgb, picture.rgb);
  // The variable is unset again by now, so this is an ordinary comparison against the rewritten
  // file.
  EXPECT_TRUE(Compare(picture).isMatch);
}

TEST_F(PictureTest, MissingReferenceFails) {
  fs::remove(reference);
  const PictureMatch match = Compare(Scene());
  EXPECT_FALSE(match.isMatch);
  EXPECT_NE(match.report.find("no reference picture"), std::string::npos);
}

TEST_F(PictureTest, ReadersTakeTgaRowsInEitherOrderAndRawRgbOfItsSize) {
  // A 2 x 2 TGA of 24 bits, bottom row first: blue, green / red, white on top.
  std::string tga(18, '\0');
  // In the 18-byte header, byte 2 is the image type (2 is uncompressed true colour), bytes 12 and
  // 14 are the low bytes of width and height, and byte 16 is the bits per pixel.
  tga[2] = 2;
  tga[12] = 2;
  tga[14] = 2;
  tga[16] = 24;
  // TGA stores blue, green, red. The length of 12 is given because the pixels contain zero bytes,
  // at which a plain C string would end.
  tga += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
  WriteText(folder.path / "bottom.tga", tga);
  const std::optional<Picture> bottom = ReadTga(folder.path / "bottom.tga");
  ASSERT_TRUE(bottom);
  EXPECT_EQ(bottom->At(0, 0)[0], 255) << "top left is red";
  EXPECT_EQ(bottom->At(0, 1)[2], 255) << "bottom left is blue";
  // Bit 5 of the descriptor byte turns the row order round. The pixel bytes stay the same, so the
  // blue pixel stored first is now the top left one.
  tga[17] = 0x20;  // top row first
  WriteText(folder.path / "top.tga", tga);
  EXPECT_EQ(ReadTga(folder.path / "top.tga")->At(0, 0)[2], 255);
  // 25 bytes are the header and only 7 of the 12 pixel bytes.
  WriteText(folder.path / "short.tga", tga.substr(0, 25));
  EXPECT_FALSE(ReadTga(folder.path / "short.tga")) << "pixels missing";

  WriteText(folder.path / "raw.rgb", std::string(2 * 2 * 3, '\x10'));
  EXPECT_TRUE(ReadRawRgb(folder.path / "raw.rgb", 2, 2));
  // A raw file has no header to check, so its length must fit the size asked for: 2 x 3 needs 18
  // bytes and the file has 12.
  EXPECT_FALSE(ReadRawRgb(folder.path / "raw.rgb", 2, 3));
}

TEST_F(PictureTest, CropTakesTheRectangle) {
  // The rectangle is exactly the white square. A crop off by one pixel would take in a band, whose
  // blue is 90, and fail.
  const Picture part = CropPicture(Scene(), 40, 20, 6, 6);
  ASSERT_EQ(part.rgb.size(), 6u * 6u * 3u);
  for (uint8_t byte : part.rgb) EXPECT_EQ(byte, 255);
}

}  // namespace
