// SerialStream: the bytes of run-time state that a scene file keeps in binary form, the
// state of every object's controller (its Serialize, also the scripts' "Serialize") and
// the wallmark pools. One call, TransferData, serves both directions, so an owner lists
// its fields once: while saving each field's bytes are appended, while loading they are
// copied back in the same order. In the scene file the bytes stand as lower-case hex in
// a CDATA section (the "variables" element of an object, the "wallmarks" element).
//
// The direction is one setting for the whole program, not the stream's: saves made by
// scripts and stored files depend on that shape. Constructing any stream sets it to
// writing, so a reader sets it to reading right before it calls Serialize, never
// earlier: a stream made in between (a controller saving a child, a script making its
// own) would flip it back and the restore would silently append instead of read.
//
// What this leaves to others: the scene reader and writer that make streams and put
// their text into the document, and the script binding of TransferData.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace scene {

enum class SerialDirection : uint8_t { Reading = 0, Writing = 1 };

// The one direction of every stream; Writing at start.
SerialDirection GetSerialDirection();
void SetSerialDirection(SerialDirection direction);

class SerialStream {
 public:
  // No buffer; sets the direction to writing.
  SerialStream();
  SerialStream(const SerialStream&) = delete;
  SerialStream& operator=(const SerialStream&) = delete;

  // Writing: appends the size bytes of data, growing the buffer (1024 bytes first, then
  // doubled until they fit). Reading: copies the next size bytes into data when that
  // many are left; otherwise copies nothing and leaves data and the read position
  // alone, so a routine that reads more than was written keeps its own values.
  // A negative size, or one that would take the stream past 2^31 - 1 bytes, is refused
  // in both directions with a log line and moves nothing (scripts pass sizes).
  void TransferData(char* data, int size);

  // For 32-bit fields and flags: the type says how many bytes the save holds, so a
  // long, size_t or pointer (8 bytes here, 4 in every stored save) does not compile.
  template <class T>
  void Transfer4(T* field) {
    static_assert(sizeof(T) == 4 && std::is_trivially_copyable_v<T>, "a save holds 4 bytes for this field");
    TransferData(reinterpret_cast<char*>(field), 4);
  }
  template <class T>
  void Transfer1(T* field) {
    static_assert(sizeof(T) == 1 && std::is_trivially_copyable_v<T>, "a save holds 1 byte for this field");
    TransferData(reinterpret_cast<char*>(field), 1);
  }

  // "<![CDATA[", two lower-case hex digits per byte (high half first), "]]>"; the
  // empty string for an empty stream, which the writers then leave out.
  std::string ToHex() const;
  // The bytes of hex digits without the CDATA markers (a CDATA node's value) in place of
  // the stream's; a last odd digit is ignored. "a" to "f" and digits only: any other
  // character makes some byte of garbage, as the game always decoded, never a fault.
  // The read position stays where it was.
  void FromHex(std::string_view text);

  int Size() const { return size; }
  int Capacity() const { return capacity; }
  int ReadPosition() const { return readPosition; }
  const unsigned char* Data() const { return data.get(); }

 private:
  std::unique_ptr<unsigned char[]> data;  // null when none
  int size;                               // valid bytes
  int capacity;                           // allocated bytes
  int readPosition;                       // the next byte to read
};

}  // namespace scene
