// The serial stream: growth, reading in the one global direction, refused sizes, and
// the hex text of the scene file.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Random.h"
#include "core/TempFolder.h"
#include "scene/SerialStream.h"

namespace {

using scene::SerialDirection;
using scene::SerialStream;

class SerialStreamTest : public test::TempFolderTest {
 protected:
  // The direction is one global value for all streams. A test that ends while reading would
  // otherwise hand that direction to the next one.
  void TearDown() override { scene::SetSerialDirection(SerialDirection::Writing); }
};

TEST_F(SerialStreamTest, CapacityStartsAt1024AndDoubles) {
  struct Case {
    std::vector<int> writes;
    int capacity;
    const char* reason;
  };
  // Growth goes by doubling from 1024 until the total fits. A write of 5000 passes 2048 and 4096
  // and stops at 8192; 1000 and then 100 make 1100, which needs 2048.
  const Case cases[] = {
      {{1}, 1024, "the first byte allocates 1024"},
      {{1024}, 1024, "1024 fit exactly"},
      {{1025}, 2048, "1025 in one call"},
      {{1000, 100}, 2048, "the second call passes 1024"},
      {{5000}, 8192, "doubled until it fits"},
  };
  std::vector<char> bytes(8192, 'x');
  for (const Case& row : cases) {
    SerialStream stream;
    int size = 0;
    for (int count : row.writes) {
      stream.TransferData(bytes.data(), count);
      size += count;
    }
    EXPECT_EQ(stream.Capacity(), row.capacity) << row.reason;
    EXPECT_EQ(stream.Size(), size) << row.reason;
  }
}

TEST_F(SerialStreamTest, FieldsComeBackInTheOrderTheyWentIn) {
  int32_t health = 75;
  float speed = 2.5f;
  uint8_t isAwake = 1;
  SerialStream saved;
  saved.Transfer4(&health);
  saved.Transfer4(&speed);
  saved.Transfer1(&isAwake);
  // Two fields of four bytes and one of a single byte, stored without padding or tags. The reader
  // must therefore ask for the same sizes in the same order.
  EXPECT_EQ(saved.Size(), 9);
  const std::string hex = saved.ToHex();

  SerialStream restored;
  // The opening "<![CDATA[" has 9 characters and the closing "]]>" has 3, so dropping 12 in all
  // leaves the digits.
  restored.FromHex(hex.substr(9, hex.size() - 12));  // the CDATA node's value
  int32_t readHealth = 0;
  float readSpeed = 0;
  uint8_t readAwake = 0;
  int32_t missing = 42;
  scene::SetSerialDirection(SerialDirection::Reading);
  restored.Transfer4(&readHealth);
  restored.Transfer4(&readSpeed);
  restored.Transfer1(&readAwake);
  // All 9 bytes are used up by now. Running out is not logged, as the empty log below shows, while
  // a refused size is.
  restored.Transfer4(&missing);
  EXPECT_EQ(readHealth, 75);
  EXPECT_EQ(readSpeed, 2.5f);
  EXPECT_EQ(readAwake, 1);
  EXPECT_EQ(missing, 42) << "a field never written keeps the reader's value";
  EXPECT_EQ(LogText(), "");
}

TEST_F(SerialStreamTest, MakingAStreamSetsWritingSoReadersSetReadingLast) {
  SerialStream restored;
  restored.FromHex("07000000");
  scene::SetSerialDirection(SerialDirection::Reading);
  SerialStream other;  // a stream made before the Serialize call: the direction flips
  EXPECT_EQ(scene::GetSerialDirection(), SerialDirection::Writing);
  scene::SetSerialDirection(SerialDirection::Reading);  // so readers set it right before
  int32_t value = 0;
  // Had the direction stayed at writing, this call would have appended the zero in value: the size
  // would be 8 and value would still be 0.
  restored.Transfer4(&value);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(restored.Size(), 4) << "read, not appended";
}

TEST_F(SerialStreamTest, ReadPastTheEndLeavesTargetAndPosition) {
  SerialStream stream;
  char bytes[5] = {1, 2, 3, 4, 5};
  stream.TransferData(bytes, 5);
  scene::SetSerialDirection(SerialDirection::Reading);
  char target[4] = {9, 9, 9, 9};
  stream.TransferData(target, 2);
  EXPECT_EQ(stream.ReadPosition(), 2);
  // A read is all or nothing. Four bytes do not fit into the three left, so not even those three
  // are copied.
  stream.TransferData(target, 4);  // 3 unread bytes
  EXPECT_EQ(stream.ReadPosition(), 2);
  EXPECT_EQ(target[0], 1);
  EXPECT_EQ(target[2], 9) << "nothing copied";
  // The refused read did not move the position, so this one gets 3, 4 and 5.
  stream.TransferData(target, 3);
  EXPECT_EQ(stream.ReadPosition(), 5) << "exactly the bytes left";
  EXPECT_EQ(target[2], 5);
}

TEST_F(SerialStreamTest, NegativeAndOverflowingSizesAreRefusedInBothDirections) {
  struct Case {
    SerialDirection direction;
    int size;
    const char* log;
  };
  const Case cases[] = {
      {SerialDirection::Writing, -1, "Serial stream: writing -1 bytes refused\n"},
      {SerialDirection::Writing, INT_MIN, "Serial stream: writing -2147483648 bytes refused\n"},
      {SerialDirection::Writing, INT_MAX, "Serial stream: writing 2147483647 bytes refused\n"},
      {SerialDirection::Reading, -4, "Serial stream: reading -4 bytes refused\n"},
      {SerialDirection::Reading, INT_MAX, "Serial stream: reading 2147483647 bytes refused\n"},
  };
  for (const Case& row : cases) {
    // Opening the log again for each row starts it empty, so the whole text can be compared with
    // one expected line.
    core::OpenLog(root.c_str());
    SerialStream stream;
    char bytes[3] = {1, 2, 3};
    stream.TransferData(bytes, 3);  // the stream holds 3 bytes, so INT_MAX more overflows
    scene::SetSerialDirection(SerialDirection::Reading);
    char first = 0;
    // Moves the read position to 1, so that a refusal which reset or advanced it would be noticed.
    // It also makes position plus INT_MAX overflow in the reading row.
    stream.TransferData(&first, 1);
    scene::SetSerialDirection(row.direction);
    char target[4] = {7, 7, 7, 7};
    // The target has just four bytes, so the size has to be refused before anything is copied.
    stream.TransferData(target, row.size);
    EXPECT_EQ(LogText(), row.log);
    EXPECT_EQ(stream.Size(), 3) << row.log;
    EXPECT_EQ(stream.ReadPosition(), 1) << row.log;
    EXPECT_EQ(stream.Capacity(), 1024) << row.log;
    EXPECT_EQ(target[0], 7) << row.log;
  }
  core::OpenLog(root.c_str());
  SerialStream stream;
  stream.TransferData(nullptr, 0);
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(LogText(), "") << "nothing to move is no error";
}

TEST_F(SerialStreamTest, HexTextIsLowerCaseInCData) {
  SerialStream stream;
  EXPECT_EQ(stream.ToHex(), "") << "an empty stream writes no element";
  // The cast is needed because 255 does not fit a signed char, and a braced list does not allow
  // narrowing.
  char bytes[2] = {0x0A, static_cast<char>(0xFF)};
  stream.TransferData(bytes, 2);
  EXPECT_EQ(stream.ToHex(), "<![CDATA[0aff]]>");

  struct Case {
    const char* text;
    std::vector<unsigned char> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"abc", {0xAB}, "a last odd digit is ignored"},
      {"", {}, "no text, no bytes"},
      {"7", {}, "a single digit makes no byte"},
      {"00ff10", {0x00, 0xFF, 0x10}, "digits and a to f"},
  };
  for (const Case& row : cases) {
    SerialStream read;
    read.FromHex(row.text);
    ASSERT_EQ(read.Size(), static_cast<int>(row.bytes.size())) << row.reason;
    for (size_t i = 0; i < row.bytes.size(); ++i) EXPECT_EQ(read.Data()[i], row.bytes[i]) << row.reason;
  }
}

TEST_F(SerialStreamTest, RandomBytesSurviveHexText) {
  // A fixed seed gives the same bytes in every run, so a failure can be repeated.
  core::SeedRandom(7);
  // The sizes include one that fills the first allocation exactly (1024) and one that needs it
  // doubled twice (3001, held in 4096).
  for (int size : {1, 2, 255, 1024, 3001}) {
    std::vector<char> bytes(static_cast<size_t>(size));
    for (char& byte : bytes) byte = static_cast<char>(core::Random() & 0xFF);
    SerialStream written;
    written.TransferData(bytes.data(), size);
    const std::string hex = written.ToHex();
    // Two digits for each byte plus the 12 characters of the CDATA marks.
    ASSERT_EQ(hex.size(), 12u + 2u * static_cast<size_t>(size));
    SerialStream read;
    read.FromHex(std::string_view(hex).substr(9, 2 * static_cast<size_t>(size)));
    ASSERT_EQ(read.Size(), size);
    // Both strings are built with their lengths, so zero bytes among the random ones do not end
    // the comparison early.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.Data()), static_cast<size_t>(size)),
              std::string(bytes.begin(), bytes.end()));
  }
}

}  // namespace
