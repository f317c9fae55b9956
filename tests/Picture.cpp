/*
 * Loads pictures into one common form, 8-bit RGB with rows from the top, and judges a grabbed
 * picture against a reference PNG. The readers return nothing when a file cannot be read or does
 * not fit, so code behind them can rely on a buffer that matches width and height. ComparePicture
 * collects complaints in a text, and an empty text is what counts as a match. Only a failed
 * comparison writes the picture, and a difference image when the sizes agree. In update mode none
 * of the checks run and the reference is replaced.
 */
#include "Picture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The failure report in ComparePicture and the tolerance comment in the header spell out 16 as
// text, so a new size has to be changed there too.
constexpr int kBlockSize = 16;

// Returns nothing only when the file cannot be opened. An empty file gives an empty vector, which
// the callers turn down by their size checks.
std::optional<std::vector<uint8_t>> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Off when the variable is unset, empty or begins with 0; any other text turns it on.
bool IsUpdateMode() {
  const char* value = std::getenv("KORVEL_UPDATE_PICTURES");
  return value && value[0] != '\0' && value[0] != '0';
}

// Per pixel the largest channel difference, scaled up so small differences show, in red
// over a faint grey copy of the reference.
Picture DifferenceImage(const Picture& picture, const Picture& reference) {
  // Both pictures must have the same size, since one pair of coordinates indexes both.
  // ComparePicture checks this before the call.
  Picture difference{picture.width, picture.height, std::vector<uint8_t>(picture.rgb.size())};
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* a = picture.At(x, y);
      const uint8_t* b = reference.At(x, y);
      int largest = 0;
      for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(a[c] - b[c]));
      // Dividing the sum of three channels by 12 gives a quarter of their mean, at most 63, which
      // leaves room for the red. A reference pixel of 120,120,120 gives grey 30, and a largest
      // difference of 9 makes red 30 + 9 * 4 = 66.
      const int grey = (b[0] + b[1] + b[2]) / 12;
      uint8_t* out = difference.At(x, y);
      out[0] = static_cast<uint8_t>(std::min(255, grey + largest * 4));
      out[1] = static_cast<uint8_t>(grey);
      out[2] = static_cast<uint8_t>(grey);
    }
  }
  return difference;
}

// The largest difference of a block's channel mean, and where it is.
double LargestBlockDifference(const Picture& picture, const Picture& reference, int* blockX, int* blockY) {
  // Only a strictly larger value replaces this, so the first of equal blocks is reported. For
  // identical pictures blockX and blockY are never written, and the caller has to set them
  // beforehand.
  double largest = 0.0;
  for (int top = 0; top < picture.height; top += kBlockSize) {
    for (int left = 0; left < picture.width; left += kBlockSize) {
      // Blocks at the right and bottom edges are cut to the picture, and the mean below divides by
      // the pixels really summed.
      const int right = std::min(left + kBlockSize, picture.width);
      const int bottom = std::min(top + kBlockSize, picture.height);
      double sums[3] = {};
      for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
          // Differences keep their sign, so noise that goes both ways cancels out while a
          // one-sided change adds up. If 16 of a block's 256 pixels are 80 brighter, the mean
          // moves by 1280 / 256 = 5, above the default limit of 4.
          for (int c = 0; c < 3; ++c) sums[c] += picture.At(x, y)[c] - reference.At(x, y)[c];
        }
      }
      const double count = static_cast<double>((right - left) * (bottom - top));
      for (double sum : sums) {
        if (std::fabs(sum) / count > largest) {
          largest = std::fabs(sum) / count;
          *blockX = left;
          *blockY = top;
        }
      }
    }
  }
  return largest;
}

}  // namespace

std::optional<Picture> ReadRawRgb(const fs::path& path, int width, int height) {
  std::optional<std::vector<uint8_t>> bytes = ReadBytes(path);
  // The file has no header, so its exact size is the only check: 4 x 2 pixels need 24 bytes. The
  // signs are tested first because a negative number cast to size_t would become huge.
  if (!bytes || width <= 0 || height <= 0 || bytes->size() != static_cast<size_t>(width) * height * 3) {
    return std::nullopt;
  }
  return Picture{width, height, std::move(*bytes)};
}

std::optional<Picture> ReadTga(const fs::path& path) {
  const std::optional<std::vector<uint8_t>> bytes = ReadBytes(path);
  if (!bytes || bytes->size() < 18) return std::nullopt;
  const std::vector<uint8_t>& file = *bytes;
  const int idLength = file[0];
  const int imageType = file[2];
  // Two bytes, low one first: 0x80 and 0x02 give 128 + 512 = 640.
  const int width = file[12] | file[13] << 8;
  const int height = file[14] | file[15] << 8;
  const int bitsPerPixel = file[16];
  const bool isTopFirst = (file[17] & 0x20) != 0;
  // Accepts only image type 2, uncompressed true colour, without a colour map. Other depths are
  // refused because the loop below reads three colour bytes from each pixel.
  if (file[1] != 0 || imageType != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || height == 0) {
    return std::nullopt;
  }
  const size_t pixelSize = bitsPerPixel / 8;
  // The pixels follow the 18-byte header and the optional ID text, whose length is in byte 0.
  const size_t start = 18 + idLength;
  // Longer files are accepted, since a TGA may carry more data, such as a footer, after its
  // pixels.
  if (file.size() < start + static_cast<size_t>(width) * height * pixelSize) return std::nullopt;
  Picture picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  for (int row = 0; row < height; ++row) {
    // Unless the header says top first, the file begins with the lowest row: with height 480, file
    // row 0 goes to y 479.
    const int y = isTopFirst ? row : height - 1 - row;
    for (int x = 0; x < width; ++x) {
      // TGA stores blue, green, red; a fourth byte, if present, is skipped. The cast keeps the
      // index out of int arithmetic, which 65535 x 65535 pixels would overflow.
      const uint8_t* bgr = &file[start + (static_cast<size_t>(row) * width + x) * pixelSize];
      uint8_t* out = picture.At(x, y);
      out[0] = bgr[2];
      out[1] = bgr[1];
      out[2] = bgr[0];
    }
  }
  return picture;
}

std::optional<Picture> ReadPng(const fs::path& path) {
  png_image image;
  // libpng's simplified interface wants the structure zeroed and the version set before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  // Must be set before PNG_IMAGE_SIZE, which works out the buffer size from the format as well as
  // the dimensions. It also makes libpng convert grey, palette or 16-bit files to 8-bit RGB.
  image.format = PNG_FORMAT_RGB;
  Picture picture{static_cast<int>(image.width), static_cast<int>(image.height),
                  std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
  // A row stride of 0 means rows without gaps, as Picture stores them. With no background given,
  // libpng blends transparent pixels onto the buffer, which starts as zeros and so acts as black.
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

bool WritePng(const fs::path& path, const Picture& picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

Picture CropPicture(const Picture& picture, int left, int top, int width, int height) {
  Picture part{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  for (int y = 0; y < height; ++y) {
    // Rows lie without gaps in both pictures, so one copy moves a whole row. Nothing here checks
    // the rectangle against the source.
    std::memcpy(part.At(0, y), picture.At(left, top + y), static_cast<size_t>(width) * 3);
  }
  return part;
}

PictureMatch ComparePicture(const Picture& picture, const fs::path& reference, const PictureTolerance& tolerance,
                            const std::vector<ProbePoint>& probes, const fs::path& outputFolder,
                            const std::string& name) {
  // Reports a match without comparing anything, so a run in this mode says nothing about the
  // picture.
  if (IsUpdateMode()) {
    fs::create_directories(reference.parent_path());
    if (!WritePng(reference, picture)) return {false, "could not write " + reference.string()};
    return {true, "reference rewritten: " + reference.string()};
  }
  std::ostringstream report;
  const std::optional<Picture> expected = ReadPng(reference);
  if (!expected) {
    report << "no reference picture " << reference.string();
  } else if (expected->width != picture.width || expected->height != picture.height) {
    report << "size " << picture.width << "x" << picture.height << ", reference " << expected->width << "x"
           << expected->height;
  } else {
    size_t matching = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        bool isClose = true;
        // A pixel counts only if its three channels are all within the tolerance; one channel off
        // by 9 fails the default of 8.
        for (int c = 0; c < 3; ++c) isClose &= std::abs(picture.At(x, y)[c] - expected->At(x, y)[c]) <= tolerance.channel;
        matching += isClose;
      }
    }
    const double share = static_cast<double>(matching) / (static_cast<double>(picture.width) * picture.height);
    // At the default share of 0.99, a 640 x 480 picture may have 3072 of its 307200 pixels outside
    // the tolerance.
    if (share < tolerance.matchingShare) {
      report << "only " << share * 100.0 << "% of the pixels within " << tolerance.channel << " (need "
             << tolerance.matchingShare * 100.0 << "%); ";
    }
    int blockX = 0, blockY = 0;
    const double block = LargestBlockDifference(picture, *expected, &blockX, &blockY);
    if (block > tolerance.blockMean) {
      report << "the 16x16 block at " << blockX << "," << blockY << " differs by " << block << " on average (at most "
             << tolerance.blockMean << "); ";
    }
    // Probes must lie inside the picture, because At does no range check. Their colours come from
    // the reference, so a test names only the places.
    for (const ProbePoint& probe : probes) {
      const uint8_t* a = picture.At(probe.x, probe.y);
      const uint8_t* b = expected->At(probe.x, probe.y);
      if (std::memcmp(a, b, 3) != 0) {
        report << "probe " << probe.x << "," << probe.y << " is " << int(a[0]) << "," << int(a[1]) << "," << int(a[2])
               << ", reference " << int(b[0]) << "," << int(b[1]) << "," << int(b[2]) << "; ";
      }
    }
    // The checks above do not stop at the first failure, so one report can name several. A match
    // leaves here before any file is written.
    if (report.str().empty()) return {true, ""};
  }
  fs::create_directories(outputFolder);
  const fs::path written = outputFolder / (name + ".png");
  WritePng(written, picture);
  report << " picture: " << written.string();
  // The difference image needs equal sizes; with a missing or differently sized reference only the
  // picture itself is written.
  if (expected && expected->width == picture.width && expected->height == picture.height) {
    const fs::path difference = outputFolder / (name + ".diff.png");
    WritePng(difference, DifferenceImage(picture, *expected));
    report << ", difference: " << difference.string();
  }
  return {false, report.str()};
}
