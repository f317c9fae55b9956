/*
 * Gives one stream interface to whatever the resource list says supplies a name. Opening either
 * unpacks an archive entry whole into memory or opens a disk file and measures it, and sets mode
 * last, once everything else is in place. Reading, seeking and telling then switch on mode: memory
 * uses position, while disk files leave the position to the C stream. Open returns nothing; a
 * failure shows as mode staying Closed.
 */
#include "core/ResourceFile.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "core/Cp1251.h"
#include "core/Log.h"
#include "core/ResourceList.h"

namespace core {
namespace {

constexpr size_t kPathStreamBufferSize = 65536;

void RefuseTooLarge(std::string_view name, uint32_t size, uint32_t maxSize) {
  WriteLogParams("%.200s: %u bytes, more than the %u its reader takes; not read", std::string(name).c_str(), size,
                 maxSize);
}

}  // namespace

ResourceFile::ResourceFile()
    : identity(), position(0), file(nullptr), size(0), listIndex(-1), mode(ResourceFileMode::Closed) {}

ResourceFile::~ResourceFile() { Close(); }

// Records only which list item supplies the name; nothing is opened, and a miss keeps the previous
// listIndex.
bool ResourceFile::Locate(std::string_view fileName) {
  ResourceSupplier supplier;
  if (!GetResourceList().FindSupplier(fileName, supplier)) return false;
  listIndex = supplier.listIndex;
  return true;
}

void ResourceFile::Open(std::string_view fileName, uint32_t maxSize) {
  Close();
  // Close leaves identity alone, so without this a failed open would keep the last file's.
  identity.clear();
  ResourceSupplier supplier;
  if (!GetResourceList().FindSupplier(fileName, supplier)) return;
  listIndex = supplier.listIndex;
  if (supplier.kind == ResourceKind::PACKFILE) {
    // A listed entry that cannot be unpacked is missing; it is not looked for further
    // down the list, as the archive claims the name.
    if (const uint32_t stated = supplier.archive->EntrySize(supplier.packIndex); stated > maxSize) {
      // Judged by the directory's figure, before any memory is taken for the contents.
      RefuseTooLarge(fileName, stated, maxSize);
      return;
    }
    if (!supplier.archive->LoadPackEntry(supplier.packIndex, memory)) return;
    name = supplier.archive->EntryFileName(supplier.packIndex);
    identity = supplier.archive->Path() + '#' + std::to_string(supplier.packIndex);
    size = static_cast<uint32_t>(memory.size());
    position = 0;
    // An empty entry counts as not opened, as an empty disk file does below.
    mode = size ? ResourceFileMode::Memory : ResourceFileMode::Closed;
    return;
  }
  if (supplier.diskPath.empty()) return;
  file = std::fopen(supplier.diskPath.c_str(), "rb");
  if (!file) return;
  if (supplier.kind == ResourceKind::PATH) {
    // setvbuf has to precede any other use of the stream, and the buffer must last until fclose.
    streamBuffer.resize(kPathStreamBufferSize);
    std::setvbuf(file, streamBuffer.data(), _IOFBF, streamBuffer.size());
  }
  const bool measured = std::fseek(file, 0, SEEK_END) == 0;
  const long length = measured ? std::ftell(file) : -1;
  if (length <= 0 || static_cast<unsigned long>(length) > std::numeric_limits<uint32_t>::max() ||
      std::fseek(file, 0, SEEK_SET) != 0) {
    if (length > 0) WriteLogParams("%.200s: too large to read", Utf8ToCp1251(supplier.diskPath).c_str());
    Close();
    return;
  }
  if (static_cast<unsigned long>(length) > maxSize) {
    RefuseTooLarge(fileName, static_cast<uint32_t>(length), maxSize);
    Close();
    return;
  }
  name = fileName;
  std::error_code error;
  // Different spellings of one path come out the same here; if resolving fails, the path is used
  // as supplied.
  identity = std::filesystem::weakly_canonical(supplier.diskPath, error).string();
  if (error) identity = supplier.diskPath;
  size = static_cast<uint32_t>(length);
  position = 0;
  mode = supplier.kind == ResourceKind::PATH ? ResourceFileMode::PathFile : ResourceFileMode::DiskFile;
}

size_t ResourceFile::Read(void* buffer, size_t byteCount) {
  switch (mode) {
    case ResourceFileMode::DiskFile:
    case ResourceFileMode::PathFile:
      return std::fread(buffer, 1, byteCount, file);
    case ResourceFileMode::Memory: {
      // Must come first: a seek can leave position beyond size, and size - position would then
      // wrap. At 90 of 100 bytes, a request for 20 copies 10.
      if (position >= size) return 0;
      const size_t copied = std::min<size_t>(byteCount, size - position);
      std::copy_n(memory.data() + position, copied, static_cast<uint8_t*>(buffer));
      position += static_cast<uint32_t>(copied);
      return copied;
    }
    case ResourceFileMode::Closed: break;
  }
  return 0;
}

// For disk files the result is that of fseek, 0 on success. In memory it is 1 while the new
// position lies inside the data and 0 at or past its end; with nothing open it is -1.
int32_t ResourceFile::Seek(int32_t offset, int whence) {
  switch (mode) {
    case ResourceFileMode::DiskFile:
    case ResourceFileMode::PathFile:
      return std::fseek(file, offset, whence);
    case ResourceFileMode::Memory:
      // Positions are unsigned 32-bit: a seek before the start wraps to a huge position
      // that reads nothing, as it always has.
      if (whence == SEEK_SET) position = static_cast<uint32_t>(offset);
      if (whence == SEEK_CUR) position += static_cast<uint32_t>(offset);
      if (whence == SEEK_END) position = size - static_cast<uint32_t>(offset);
      return position < size ? 1 : 0;
    case ResourceFileMode::Closed: break;
  }
  return -1;
}

uint32_t ResourceFile::Tell() const {
  switch (mode) {
    case ResourceFileMode::DiskFile:
    case ResourceFileMode::PathFile: return static_cast<uint32_t>(std::ftell(file));
    case ResourceFileMode::Memory: return position;
    case ResourceFileMode::Closed: break;
  }
  return 0;
}

void ResourceFile::Close() {
  // The stream is closed before streamBuffer is released below, as it may still be using it.
  if (file) std::fclose(file);
  file = nullptr;
  memory.clear();
  memory.shrink_to_fit();
  streamBuffer.clear();
  streamBuffer.shrink_to_fit();
  size = 0;
  position = 0;
  mode = ResourceFileMode::Closed;
}

}  // namespace core
