// The serial stream's buffer, its transfers in the one global direction, and its hex
// text. Sizes are added and compared in 64 bits: a size from a script near 2^31 must
// not wrap into a small copy or a negative offset.
#include "scene/SerialStream.h"

#include <climits>
#include <cstring>

#include "core/Log.h"

namespace scene {

namespace {

SerialDirection direction = SerialDirection::Writing;

constexpr int kFirstCapacity = 1024;

int HexDigitValue(char digit) {
  // Codes above '`' are taken as "a" to "f", every other as a decimal digit.
  const int code = static_cast<unsigned char>(digit);
  return code > '`' ? code - 87 : code - 48;
}

}  // namespace

SerialDirection GetSerialDirection() { return direction; }
void SetSerialDirection(SerialDirection newDirection) { direction = newDirection; }

SerialStream::SerialStream() : data(), size(0), capacity(0), readPosition(0) {
  direction = SerialDirection::Writing;
}

void SerialStream::TransferData(char* target, int byteCount) {
  const bool isWriting = direction == SerialDirection::Writing;
  const int64_t end = static_cast<int64_t>(isWriting ? size : readPosition) + byteCount;
  if (byteCount < 0 || end > INT_MAX || (byteCount > 0 && !target)) {
    WriteLogParams("Serial stream: %s %d bytes refused", isWriting ? "writing" : "reading", byteCount);
    return;
  }
  if (byteCount == 0) return;
  if (!isWriting) {
    if (end > size) return;  // what was never written keeps the reader's value
    std::memcpy(target, data.get() + readPosition, static_cast<size_t>(byteCount));
    readPosition = static_cast<int>(end);
    return;
  }
  if (end > capacity) {
    int64_t newCapacity = capacity == 0 ? kFirstCapacity : capacity;
    while (newCapacity < end) newCapacity *= 2;
    if (newCapacity > INT_MAX) newCapacity = INT_MAX;
    std::unique_ptr<unsigned char[]> grown(new unsigned char[static_cast<size_t>(newCapacity)]);
    if (size > 0) std::memcpy(grown.get(), data.get(), static_cast<size_t>(size));
    data = std::move(grown);
    capacity = static_cast<int>(newCapacity);
  }
  std::memcpy(data.get() + size, target, static_cast<size_t>(byteCount));
  size = static_cast<int>(end);
}

std::string SerialStream::ToHex() const {
  if (size == 0) return std::string();
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "<![CDATA[";
  text.reserve(text.size() + 2 * static_cast<size_t>(size) + 3);
  for (int i = 0; i < size; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0xF];
  }
  text += "]]>";
  return text;
}

void SerialStream::FromHex(std::string_view text) {
  data.reset();
  size = 0;
  capacity = 0;
  const size_t byteCount = text.size() / 2;
  if (byteCount > static_cast<size_t>(INT_MAX)) {
    WriteLogParams("Serial stream: %zu bytes of hex text refused", byteCount);
    return;
  }
  if (byteCount == 0) return;
  data.reset(new unsigned char[byteCount]);
  for (size_t i = 0; i < byteCount; ++i) {
    const int value = HexDigitValue(text[2 * i]) * 16 + HexDigitValue(text[2 * i + 1]);
    data[i] = static_cast<unsigned char>(value);
  }
  size = static_cast<int>(byteCount);
  capacity = size;
}

}  // namespace scene
