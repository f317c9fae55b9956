// The tracker is a table of 4091 buckets (a prime, so block addresses spread evenly);
// each bucket heads a list of records. Inserting is constant time; untracking walks one
// bucket, which keeps a compile of thousands of blocks fast.
#include "DadU/Src/Memory.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kBucketCount = 4091;

struct TrackRecord {
  TrackRecord* next;
  void* block;
};

TrackRecord* buckets[kBucketCount];

uint32_t BucketOf(const void* block) {
  // The bucket is the address taken as an unsigned 32-bit number, modulo the table size.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block)) % kBucketCount;
}

// A failed plain allocation is fatal for the process: there is nothing sensible a
// half-built compile can do without memory, and nothing here catches std::bad_alloc.
void* CheckedAlloc(void* block) {
  if (!block) std::abort();
  return block;
}

}  // namespace

void scMem_Track(void* block) {
  auto* record = static_cast<TrackRecord*>(CheckedAlloc(std::malloc(sizeof(TrackRecord))));
  TrackRecord*& head = buckets[BucketOf(block)];
  record->next = head;
  record->block = block;
  head = record;
}

void scMem_Untrack(void* block) {
  if (!block) return;
  for (TrackRecord** link = &buckets[BucketOf(block)]; *link; link = &(*link)->next) {
    if ((*link)->block == block) {
      TrackRecord* found = *link;
      *link = found->next;
      std::free(found);
      return;
    }
  }
}

void* scMem_Alloc(int64_t size) {
  if (size < 0) size = 0;
  void* block = CheckedAlloc(std::calloc(1, static_cast<size_t>(size) + (size == 0)));
  scMem_Track(block);
  return block;
}

void scMem_Free(void* block) {
  if (!block) return;
  scMem_Untrack(block);
  std::free(block);
}

void* scMem_Realloc(void* block, int64_t size) {
  if (size < 0) size = 0;
  scMem_Untrack(block);
  void* grown = CheckedAlloc(std::realloc(block, static_cast<size_t>(size) + (size == 0)));
  scMem_Track(grown);
  return grown;
}

char* scMem_Strdup(const char* text) {
  if (!text) text = "";
  const size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(scMem_Alloc(static_cast<int64_t>(length) + 1));
  std::memcpy(copy, text, length + 1);
  return copy;
}

namespace {

// Empties the tracker, freeing its records and, when asked, the blocks they track.
void DropRecords(bool isFreeingBlocks) {
  for (TrackRecord*& head : buckets) {
    while (head) {
      TrackRecord* record = head;
      head = record->next;
      if (isFreeingBlocks) std::free(record->block);
      std::free(record);
    }
  }
}

}  // namespace

void scMem_Forget() {
  // Records made outside a compile (host registrations) stay allocated for the process;
  // only the tracker lets go of them.
  DropRecords(false);
}

void scMem_FreeAll() { DropRecords(true); }

int scBuf_Init(scBuffer* buffer, int32_t capacity) {
  if (capacity < 0) capacity = 0;
  buffer->data = static_cast<uint8_t*>(scMem_Alloc(capacity));
  buffer->capacity = capacity;
  buffer->length = 0;
  return 1;
}

void scBuf_Free(scBuffer* buffer) {
  scMem_Free(buffer->data);
  buffer->data = nullptr;
  buffer->capacity = 0;
  buffer->length = 0;
}

void scBuf_Append(scBuffer* buffer, int32_t count, const void* bytes) {
  if (count <= 0) return;
  // "<=" keeps at least 16 spare bytes after every append. Sizes are computed in 64 bits;
  // a buffer past 2 GiB cannot be represented and ends the process rather than wrapping.
  const int64_t needed = int64_t{buffer->length} + 16 + count;
  if (buffer->capacity <= needed) {
    const int64_t grown = int64_t{buffer->capacity} + buffer->capacity / 8 + count + 256;
    if (grown > INT32_MAX) std::abort();
    buffer->data = static_cast<uint8_t*>(scMem_Realloc(buffer->data, grown));
    buffer->capacity = static_cast<int32_t>(grown);
  }
  std::memcpy(buffer->data + buffer->length, bytes, static_cast<size_t>(count));
  buffer->length += count;
}

void scBuf_AppendInt(scBuffer* buffer, int32_t value) {
  uint8_t bytes[4];
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
  scBuf_Append(buffer, 4, bytes);
}

void scBuf_AppendString(scBuffer* buffer, const char* text) {
  if (!text) text = "";
  scBuf_Append(buffer, static_cast<int32_t>(std::strlen(text)) + 1, text);
}

void scBuf_Align4(scBuffer* buffer) {
  static const uint8_t zero = 0;
  while (buffer->length % 4 != 0) scBuf_Append(buffer, 1, &zero);
}
