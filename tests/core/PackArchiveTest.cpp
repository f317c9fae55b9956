/*
 * Builds small pack archives in memory, writes them to a temporary folder and opens them with
 * PackArchive to check lookup, loading and refusal. Damage is made by overwriting single header or
 * directory fields of a good archive, so each case has one known cause. A refusal shows in two
 * places: the result (no entries, or a failed load) and a line in the log, while successful reads
 * must leave the log empty. The log text is part of what the tests pin.
 */
#include "core/PackArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "TempFolder.h"
#include "tools/ezd/PackBuilder.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Overwrites four bytes in place, lowest byte first, so 0x40000000 is stored as 00 00 00 40. The
// vector is not grown: at + 4 must not exceed its size.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Inverse of PutU32, used to derive a damaged value from the one already in the archive. Widening
// to unsigned before the shift keeps a top byte of 0x80 or more out of the sign bit of an int.
uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

// A linear congruential generator with a fixed seed, so every run gets the same bytes and the same
// compressed stream. A shorter pattern is a prefix of a longer one.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> data(size);
  uint32_t state = 1;
  for (auto& byte : data) {
    // Unsigned arithmetic wraps at 2^32 by design. The first step gives 2745024, whose upper half
    // is 41, so the first byte is 41 % 7 = 6.
    state = state * 214013 + 2531011;
    byte = static_cast<uint8_t>((state >> 16) % 7);  // compressible but not trivial
  }
  return data;
}

// Write reuses one file name, so a second call in the same test replaces the archive written by
// the first.
class PackArchiveTest : public test::TempFolderTest {
 protected:
  std::string Write(const std::vector<uint8_t>& archive) {
    const auto path = root / "test.ezd";
    test::WriteFileBytes(path, archive);
    return path.string();
  }
};

TEST_F(PackArchiveTest, StoredAndCompressedEntriesReadBackExactly) {
  // The flag asks for compression. An empty entry appears both stored and compressed, because a
  // zero size must not be mistaken for a failed read in either path.
  const std::vector<ezd::PackSource> sources = {
      {"readme.txt", Bytes("plain stored text"), false},
      {"Textures\\Wall.DDS", Pattern(70000), true},
      {"meshes/door.meat3", Pattern(1000), false},
      {"empty.bin", {}, false},
      {"sounds\\empty.ogg", {}, true},
  };
  const core::PackArchive archive(Write(ezd::BuildPack(sources)));
  ASSERT_EQ(archive.EntryCount(), 5);
  // The path was given as Textures\Wall.DDS: the directory part comes back in lower case and keeps
  // its trailing backslash, and the file name comes back without any folder.
  EXPECT_EQ(archive.EntryDirectory(1), "textures\\");
  EXPECT_EQ(archive.EntryFileName(1), "wall.dds");
  for (int i = 0; i < 5; ++i) {
    // Starts with leftover bytes to show that loading replaces the contents instead of appending;
    // for the two empty entries the vector must end up empty.
    std::vector<uint8_t> data = {1, 2, 3};
    ASSERT_TRUE(archive.LoadPackEntry(i, data)) << sources[i].path;
    EXPECT_EQ(data, sources[i].data) << sources[i].path;
  }
  EXPECT_EQ(LogText(), "");
}

TEST_F(PackArchiveTest, FindPackEntryComparesLowerCaseAndLastDuplicateWins) {
  // Records 0 and 2 have the same path once lower-cased, and record 1 shares only the file name.
  // This separates the two rules: a full match picks the last record (2), a match by name alone
  // picks the first (0).
  const core::PackArchive archive(Write(ezd::BuildPack({
      {"x\\a.txt", Bytes("first"), false},
      {"y\\a.txt", Bytes("other folder"), false},
      {"X\\A.txt", Bytes("second"), false},
  })));
  struct Case {
    const char* name;
    int result;
    int index;
    const char* reason;
  } cases[] = {
      {"x\\a.txt", 2, 2, "with duplicate paths the last record wins"},
      {"X\\A.TXT", 2, 2, "names and folders compare in lower case"},
      {"x/a.txt", 2, 2, "a forward slash separates folders too"},
      {"a.txt", -2, 0, "file name only: -2 with the first record of that name"},
      {"z\\a.txt", -2, 0, "another folder: -2 with the first record of that name"},
      {"b.txt", -1, -7, "no record of that name leaves the index alone"},
  };
  for (const Case& c : cases) {
    // -7 can be neither a record index nor one of the result codes, so an index that was not
    // written is easy to tell.
    int index = -7;
    EXPECT_EQ(archive.FindPackEntry(c.name, index), c.result) << c.reason;
    EXPECT_EQ(index, c.index) << c.reason;
  }
}

// Damage done to a good archive of two entries (stored, then compressed; their long
// names leave room for a third record's minimum size in the directory),
// the log line that must refuse it, and whether the refusal comes at open (the archive
// has no entries) or when entry 1 is loaded.
struct Damage {
  const char* reason;
  // Edits the file bytes in place and may also shorten them.
  std::function<void(std::vector<uint8_t>&)> apply;
  // Only a part of the expected line, since the full one also carries details such as the path.
  const char* logLine;
  bool isRefusedAtOpen;
};

TEST_F(PackArchiveTest, DamagedArchivesAreRefusedWithALogLine) {
  const std::vector<uint8_t> good = ezd::BuildPack(
      {{"a-long-name-for-room.txt", Bytes("hello"), false}, {"b-long-name-for-room.bin", Pattern(4000), true}});
  // These are positions in the file where the fields of each record are stored, not the field
  // values, so they can be handed straight to PutU32 and ReadU32.
  const ezd::PackRecordOffsets a = ezd::FindRecordOffsets(good, 0);
  const ezd::PackRecordOffsets b = ezd::FindRecordOffsets(good, 1);
  // Must equal the Pattern size above; the expected messages with 4001 and 3999 bytes are this
  // value plus and minus one.
  const uint32_t bSize = 4000;
  // The entry count is stored at byte 4 and the directory size at byte 8. The data of entry 1 ends
  // the file, so positions counted back from the end fall into its zlib stream, whose last four
  // bytes are the checksum.
  const Damage damages[] = {
      {"a zero byte where 0xFF belongs", [](auto& f) { f[3] = 0; }, "file corrupt !!!", true},
      {"shorter than the magic", [](auto& f) { f.resize(3); }, "file corrupt !!!", true},
      {"right magic, cut inside the header", [](auto& f) { f.resize(10); }, "Wrong data size !!!", true},
      {"cut short", [](auto& f) { f.resize(f.size() - 1); }, "Wrong data size !!!", true},
      {"directory size past the end", [](auto& f) { PutU32(f, 8, static_cast<uint32_t>(f.size())); }, "does not fit the file", true},
      {"directory size below its header", [](auto& f) { PutU32(f, 8, 4); }, "does not fit the file", true},
      {"entry count far beyond the directory", [](auto& f) { PutU32(f, 4, 0x40000000); }, "does not fit the file", true},
      {"entry count one too many", [](auto& f) { PutU32(f, 4, 3); }, "runs past the directory", true},
      {"directory one byte short: the last record holds 15 of its 16 number bytes",
       [](auto& f) { PutU32(f, 8, ReadU32(f, 8) - 1); }, "directory record 1 runs past the directory", true},
      {"offset past the end", [a](auto& f) { PutU32(f, a.offset, static_cast<uint32_t>(f.size())); }, "lies past the end of the file", true},
      {"offset wrapping round 2^32", [a](auto& f) { PutU32(f, a.offset, 0xFFFFFFF0u); }, "lies past the end of the file", true},
      {"stored size past the end", [a](auto& f) { PutU32(f, a.size, 0x7FFFFFFF); }, "lies past the end of the file", true},
      {"packed size past the end", [b](auto& f) { PutU32(f, b.packedSize, static_cast<uint32_t>(f.size())); }, "lies past the end of the file", true},
      {"size beyond what deflate can give", [b](auto& f) { PutU32(f, b.size, 0xFFFFFFFFu); }, "cannot unpack to", true},
      {"size one beyond what deflate can give (1032 to 1)",
       [b](auto& f) { PutU32(f, b.size, ReadU32(f, b.packedSize) * 1032 + 1); }, "cannot unpack to", true},
      {"size exactly what deflate can give: opens, then fails to unpack",
       [b](auto& f) { PutU32(f, b.size, ReadU32(f, b.packedSize) * 1032); }, "does not unpack to its", false},
      {"corrupt zlib stream", [b](auto& f) { const size_t at = f.size() - 40; for (size_t i = at; i < at + 8; ++i) f[i] ^= 0x5A; }, "input data was corrupted", false},
      {"size larger than the data unpacks to", [b, bSize](auto& f) { PutU32(f, b.size, bSize + 1); }, "does not unpack to its 4001 bytes", false},
      {"size smaller than the data unpacks to", [b, bSize](auto& f) { PutU32(f, b.size, bSize - 1); }, "does not unpack to its 3999 bytes", false},
      {"checksum of the stream damaged", [](auto& f) { f[f.size() - 4] ^= 0xFF; }, "input data was corrupted", false},
  };
  for (const Damage& damage : damages) {
    // Each row damages a fresh copy, so the changes do not add up.
    std::vector<uint8_t> file = good;
    damage.apply(file);
    // The log has to be open before the archive is, because refusals at open are logged during
    // construction.
    core::OpenLog(root.c_str());
    const core::PackArchive archive(Write(file));
    std::vector<uint8_t> data;
    if (damage.isRefusedAtOpen) {
      EXPECT_EQ(archive.EntryCount(), 0) << damage.reason;
    } else {
      // Damage inside the packed data cannot be seen from the directory, so both entries must
      // still be listed and only the load fails.
      ASSERT_EQ(archive.EntryCount(), 2) << damage.reason;
      EXPECT_FALSE(archive.LoadPackEntry(1, data)) << damage.reason;
      EXPECT_TRUE(data.empty()) << damage.reason;
    }
    EXPECT_NE(LogText().find(damage.logLine), std::string::npos) << damage.reason << "\nlog: " << LogText();
  }
}

TEST_F(PackArchiveTest, LogNamesAnArchiveInACyrillicFolderAsTheDiskSpellsIt) {
  std::vector<uint8_t> file = ezd::BuildPack({{"a.txt", Bytes("hello"), false}});
  // The directory takes 35 bytes with its one short name, too little for two records of even the
  // smallest size, so the count is refused before any record is read.
  PutU32(file, 4, 2);  // one record more than the directory holds
  const std::filesystem::path path = root / "Паки" / "test.ezd";
  test::WriteFileBytes(path, file);
  const core::PackArchive archive(path.string());
  EXPECT_EQ(archive.EntryCount(), 0);
  EXPECT_EQ(LogText(), path.string() + ": directory of 2 entries in 35 bytes does not fit the file\n");
}

TEST_F(PackArchiveTest, EntryCutAfterOpeningIsRefused) {
  const std::string path = Write(ezd::BuildPack({{"a.txt", Bytes("hello"), false}, {"b.bin", Pattern(4000), true}}));
  const core::PackArchive archive(path);
  ASSERT_EQ(archive.EntryCount(), 2);
  // The ranges were valid when the archive was opened. Entry 1 is last in the file, so the 20
  // missing bytes come off its data and the load has to notice the short read itself.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 20);
  std::vector<uint8_t> data;
  EXPECT_FALSE(archive.LoadPackEntry(1, data));
  EXPECT_NE(LogText().find("b.bin is cut short"), std::string::npos) << LogText();
}

TEST_F(PackArchiveTest, IndexOutsideTheDirectoryIsRefused) {
  const core::PackArchive archive(Write(ezd::BuildPack({{"a.txt", Bytes("hello"), false}})));
  std::vector<uint8_t> data;
  // 1 is the first index past the end and -1 the nearest below the start; each refused load adds
  // its own log line.
  EXPECT_FALSE(archive.LoadPackEntry(1, data));
  EXPECT_FALSE(archive.LoadPackEntry(-1, data));
  EXPECT_EQ(LogText(), "number too big !!!\nnumber too big !!!\n");
  EXPECT_EQ(archive.EntryDirectory(5), "");
}

// Unlike a damaged archive, a file that does not exist is no error: the object is usable, has no
// entries and logs nothing.
TEST_F(PackArchiveTest, MissingFileIsAnEmptyArchiveWithoutMessage) {
  const core::PackArchive archive((root / "none.ezd").string());
  EXPECT_EQ(archive.EntryCount(), 0);
  EXPECT_EQ(LogText(), "");
}

}  // namespace
