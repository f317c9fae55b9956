// The compiled image (scScript): one block in the script space that holds everything
// an instance of a script needs. It begins with this 72-byte header; the chunks, the
// export table, the import table, the code, the data-initialisation table and the
// constant area follow, at the offsets the header gives (all from the image start).
//
// The compile driver writes images; instances, symbol lookup and the virtual CPU read
// them. Readers of an image never trust an offset without checking it against
// imageSize: scImage_IsValid does that once for the header's areas.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kImageMagic = 0x55646144u;  // "DadU" read as a little-endian word
constexpr uint32_t kImageCpu = 0x55504356u;    // "VCPU"
constexpr uint32_t kImageVersion = 94;
constexpr uint32_t kImageHeaderEnd = 0x21484F45u;  // "EOH!"
constexpr uint32_t kImageHeaderSize = 72;

struct scScript {
  uint32_t magic;            // "DadU"
  uint32_t cpu;              // "VCPU"
  uint32_t version;          // 94
  uint32_t imageSize;        // bytes of the whole image
  uint32_t chunksOffset;     // 72
  uint32_t exportsOffset;
  uint32_t codeOffset;       // one more than a multiple of 4: read code as unaligned words
  uint32_t dataStart;        // added to the data area's address to form R_DATA; always 0
  uint32_t constsOffset;
  uint32_t initTableOffset;
  uint32_t codeSize;         // bytes, a multiple of 4
  uint32_t dataSize;         // bytes of global data per instance
  uint32_t constsSize;
  uint32_t stackSize;        // bytes of stack per instance
  uint32_t importsOffset;
  uint32_t initEntry;        // code offset of the init code: always 0
  uint32_t exitEntry;        // code offset of the exit code
  uint32_t headerEnd;        // "EOH!"
};
static_assert(sizeof(scScript) == kImageHeaderSize);
static_assert(offsetof(scScript, importsOffset) == 56 && offsetof(scScript, headerEnd) == 68);

// n rounded up to a multiple of 4: chunk lengths and the padding of names in the
// export and import tables.
inline int32_t scRoundUp4(int32_t n) { return (n + 3) & ~3; }

// True when the magic words are right, imageSize matches the image's block in the
// script space, and the code, import table and constant area lie inside it. Cheap;
// the instance creation calls it before trusting offsets.
bool scImage_IsValid(const scScript* image);

// imageSize, bounded by the size of the image's block in the script space (0 for a
// pointer that is no block there).
uint32_t scImage_TrustedSize(const scScript* image);

// Offset of a chunk's data within the image, or 0: for a null image or a tag whose
// length is not 4, when "END!" comes first, or when the walk would leave the image's
// trusted size.
uint32_t scFind_Chunk(const scScript* image, const char* tag);

// The title text ("TITL" chunk's data), or null. The text is within the image.
const char* scGet_Title(const scScript* image);
