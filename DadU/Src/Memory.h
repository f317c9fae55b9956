// Compile-time memory of the DadU compiler and its growable byte buffers.
//
// Every block the compiler allocates while it compiles one text is tracked, so a compile
// is torn down in one call (scMem_FreeAll) whether it ends normally or by a compile
// error. Blocks are host memory: only the finished image is copied into the script space.
// One compile at a time, one thread.
#pragma once

#include <cstdint>

// Growable little-endian byte buffer; data is a tracked block.
struct scBuffer {
  uint8_t* data;
  int32_t capacity;  // bytes
  int32_t length;    // bytes used
};

void* scMem_Alloc(int64_t size);                // zero-filled, tracked
void scMem_Free(void* block);                   // untracks and frees; null does nothing
void* scMem_Realloc(void* block, int64_t size); // tail not cleared; old untracked, new tracked
char* scMem_Strdup(const char* text);           // tracked copy with its NUL
void scMem_Track(void* block);
void scMem_Untrack(void* block);
void scMem_Forget();   // drops every record; blocks stay allocated for good
void scMem_FreeAll();  // frees every tracked block

int scBuf_Init(scBuffer* buffer, int32_t capacity);  // returns 1
void scBuf_Free(scBuffer* buffer);
void scBuf_Append(scBuffer* buffer, int32_t count, const void* bytes);
void scBuf_AppendInt(scBuffer* buffer, int32_t value);
void scBuf_AppendString(scBuffer* buffer, const char* text);
void scBuf_Align4(scBuffer* buffer);

// The compiler's names for the same operations.
inline void scbufAppendWord(scBuffer* buffer, int32_t word) { scBuf_AppendInt(buffer, word); }
