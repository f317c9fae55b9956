// Readers of the image header and its chunk list.
#include "DadU/Src/Image.h"

#include <cstring>

#include "DadU/Src/ScriptSpace.h"

namespace {

bool AreaFits(uint32_t offset, uint32_t size, uint32_t imageSize) {
  // The sum is taken in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits
  // and pass.
  return uint64_t{offset} + size <= imageSize;
}

uint32_t ReadWord(const uint8_t* bytes) {
  uint32_t value;
  // Copied bytewise because a chunk length that is no multiple of 4 leaves the walk unaligned.
  std::memcpy(&value, bytes, 4);
  return value;
}

bool HasMagic(const scScript* image) {
  return image && image->magic == kImageMagic && image->cpu == kImageCpu;
}

}  // namespace

uint32_t scImage_TrustedSize(const scScript* image) {
  if (!image) return 0;
  const uint32_t blockSize = scSpace_BlockSize(scSpace_AddressOf(image));
  return image->imageSize < blockSize ? image->imageSize : blockSize;
}

bool scImage_IsValid(const scScript* image) {
  if (!HasMagic(image)) return false;
  const uint32_t size = image->imageSize;
  // Fails only when imageSize exceeds the block: 100 in a block of 104 passes.
  if (size != scImage_TrustedSize(image)) return false;
  // Tables without a size in the header are checked by their start alone.
  return size >= kImageHeaderSize && AreaFits(image->codeOffset, image->codeSize, size) &&
         image->importsOffset < size && AreaFits(image->constsOffset, image->constsSize, size) &&
         image->exportsOffset < size && image->initTableOffset < size && image->chunksOffset < size;
}

uint32_t scFind_Chunk(const scScript* image, const char* tag) {
  if (!HasMagic(image)) return 0;
  if (!tag || std::strlen(tag) != 4) return 0;
  const uint32_t size = scImage_TrustedSize(image);
  const auto* bytes = reinterpret_cast<const uint8_t*>(image);
  uint64_t at = (uint64_t{image->chunksOffset} + 3) & ~uint64_t{3};
  while (at + 4 <= size) {
    // Tested before the 8-byte check, as the end mark needs no length word.
    if (std::memcmp(bytes + at, "END!", 4) == 0) return 0;
    if (at + 8 > size) return 0;
    // The first of duplicate tags wins; a hit is at least 8, so 0 can mean none.
    if (std::memcmp(bytes + at, tag, 4) == 0) return static_cast<uint32_t>(at + 8);
    // Even a zero length advances 8 bytes, so the walk ends.
    at += 8 + uint64_t{ReadWord(bytes + at + 4)};
  }
  return 0;
}

const char* scGet_Title(const scScript* image) {
  const uint32_t offset = scFind_Chunk(image, "TITL");
  if (offset == 0) return nullptr;
  // An offset equal to the trusted size leaves 0 bytes to search, giving null.
  const char* text = reinterpret_cast<const char*>(image) + offset;
  // The compiler always terminates the text inside the chunk; refuse one that is not.
  if (!std::memchr(text, 0, scImage_TrustedSize(image) - offset)) return nullptr;
  return text;
}
