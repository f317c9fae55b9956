// The saved wallmark state as a scene file gives it. A valid state is 963344 bytes, far
// more than a fuzzer grows an input to, so the input edits a valid state instead: its
// first byte chooses the state's length (the exact size, one byte short or over, or the
// input itself taken raw), the rest are records of a 24-bit offset and a byte written
// there. The pools read it or refuse it; they then grow their lakes, and a state they
// write must be read back and written again byte for byte.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Random.h"
#include "objects/WallMarks.h"
#include "scene/SerialStream.h"

namespace {

void NoUpload(const render::VertexBuffer&, const void*) {}

// A few marks and lakes in several pools, their state written once.
const std::vector<unsigned char>& BaseState() {
  static const std::vector<unsigned char> bytes = [] {
    core::SeedRandom(3);
    objects::WallMarks marks;
    marks.uploadBuffer = NoUpload;
    const core::vec3_t floor[3] = {{0, 0, 0}, {512, 0, 0}, {0, 512, 0}};
    for (int kind : {0, 2, 2, 15, 17, 4}) marks.PlaceWallMark(kind, core::vec3_t(100, 100, 0), floor, -1, -1);
    scene::SerialStream stream;
    marks.Serialize(stream);
    return std::vector<unsigned char>(stream.Data(), stream.Data() + stream.Size());
  }();
  return bytes;
}

std::vector<unsigned char> Write(objects::WallMarks& marks) {
  scene::SerialStream stream;
  marks.Serialize(stream);
  return std::vector<unsigned char>(stream.Data(), stream.Data() + stream.Size());
}

void Read(objects::WallMarks& marks, std::vector<unsigned char> bytes) {
  scene::SerialStream stream;
  if (!bytes.empty()) stream.TransferData(reinterpret_cast<char*>(bytes.data()), static_cast<int>(bytes.size()));
  scene::SetSerialDirection(scene::SerialDirection::Reading);
  marks.Serialize(stream);
  scene::SetSerialDirection(scene::SerialDirection::Writing);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<unsigned char> state;
  const int mode = data[0] % 4;
  if (mode == 3) {
    state.assign(data + 1, data + size);
  } else {
    state = BaseState();
    if (mode == 1) state.pop_back();
    if (mode == 2) state.push_back(0);
    for (size_t i = 1; i + 4 <= size; i += 4) {
      const size_t offset = (size_t(data[i]) | size_t(data[i + 1]) << 8 | size_t(data[i + 2]) << 16) % state.size();
      state[offset] = data[i + 3];
    }
  }
  objects::WallMarks marks;
  marks.uploadBuffer = NoUpload;
  Read(marks, state);
  for (int kind = 0; kind < objects::kWallMarkKinds; ++kind) {
    const int live = marks.Pool(kind).liveQuads;
    const int writeIndex = marks.Pool(kind).writeIndex;
    if (live < 0 || live > objects::kWallMarkQuads || writeIndex < 0 || writeIndex > 1596 || writeIndex % 4) {
      __builtin_trap();  // a state let through must keep the pools inside their arrays
    }
  }
  marks.GrowBloodLakes(16);
  const core::vec3_t floor[3] = {{0, 0, 0}, {512, 0, 0}, {0, 512, 0}};
  marks.PlaceWallMark(2, core::vec3_t(10, 10, 0), floor, 2, -1);
  const std::vector<unsigned char> first = Write(marks);
  if (first.size() != static_cast<size_t>(objects::kWallMarkStateBytes)) __builtin_trap();
  objects::WallMarks again;
  again.uploadBuffer = NoUpload;
  Read(again, first);
  if (Write(again) != first) __builtin_trap();
  return 0;
}
