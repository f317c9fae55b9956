// ezd: makes, lists and unpacks .ezd pack archives for tests and the sample game.
//   ezd build [-store] ARCHIVE FOLDER   every file below FOLDER, by its path in FOLDER;
//                                       zlib streams unless -store
//   ezd list ARCHIVE                    one line per entry: kind, size, stored size, path
//   ezd extract ARCHIVE FOLDER          every entry into FOLDER; names that would leave
//                                       FOLDER are refused
// Reading goes through the engine's own reader, so what the tool lists is what the game
// sees. Names inside an archive are Windows-1251, as the game asks for them; names on
// this disk and on the terminal are UTF-8, and the tool converts between the two. Exit
// status 0 on success, 1 on any failure: among them an archive the reader refuses and,
// for list and extract, an entry that cannot be read whole, so a content build stops
// rather than ship a broken pack.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/Cp1251.h"
#include "core/PackArchive.h"
#include "core/ResourcePath.h"
#include "tools/ezd/PackBuilder.h"

namespace {

namespace fs = std::filesystem;

int Usage() {
  std::fputs("usage: ezd build [-store] ARCHIVE FOLDER | ezd list ARCHIVE | ezd extract ARCHIVE FOLDER\n", stderr);
  return 1;
}

int Build(const fs::path& archivePath, const fs::path& folder, bool isCompressed) {
  std::error_code error;
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  if (error) {
    std::fprintf(stderr, "ezd: cannot read %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  std::sort(files.begin(), files.end());
  std::vector<ezd::PackSource> sources;
  for (const fs::path& file : files) {
    const std::string utf8Path = fs::relative(file, folder).generic_string();
    std::string path = core::Utf8ToCp1251(utf8Path);
    if (core::Cp1251ToUtf8(path) != utf8Path) {
      std::fprintf(stderr, "ezd: %s: Windows-1251 cannot spell this name\n", utf8Path.c_str());
      return 1;
    }
    std::replace(path.begin(), path.end(), '/', '\\');
    std::ifstream in(file, std::ios::binary);
    sources.push_back({path, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), isCompressed});
  }
  const std::vector<uint8_t> archive = ezd::BuildPack(sources);
  std::ofstream out(archivePath, std::ios::binary);
  out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  if (!out) {
    std::fprintf(stderr, "ezd: cannot write %s\n", archivePath.c_str());
    return 1;
  }
  return 0;
}

// The reader refuses a damaged archive whole and then holds no entries, like an empty
// one; only an archive of exactly the empty directory is empty on purpose.
bool IsRefused(const core::PackArchive& archive, const fs::path& archivePath) {
  if (archive.EntryCount() > 0) return false;
  std::ifstream in(archivePath, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes != ezd::BuildPack({});
}

// Lists the directory, then reads every entry, so an entry whose data is damaged fails
// the listing as it would fail the game.
int List(const core::PackArchive& archive) {
  int status = 0;
  for (const core::PackEntry& entry : archive.Entries()) {
    std::printf("%s %10u %10u %s\n", entry.packed ? "zlib  " : "stored", entry.size,
                entry.packed ? entry.packedSize : entry.size,
                core::Cp1251ToUtf8(entry.directory + entry.fileName).c_str());
  }
  std::vector<uint8_t> data;
  for (int i = 0; i < archive.EntryCount(); ++i) {
    if (!archive.LoadPackEntry(i, data)) {
      std::fprintf(stderr, "ezd: cannot read %s\n", core::Cp1251ToUtf8(archive.EntryDirectory(i) + archive.EntryFileName(i)).c_str());
      status = 1;
    }
  }
  return status;
}

int Extract(const core::PackArchive& archive, const fs::path& folder) {
  int status = 0;
  for (int i = 0; i < archive.EntryCount(); ++i) {
    const std::string name = archive.EntryDirectory(i) + archive.EntryFileName(i);
    std::vector<std::string> parts;
    std::vector<uint8_t> data;
    if (!core::SplitResourceName(name, parts) || parts.empty() || !archive.LoadPackEntry(i, data)) {
      status = 1;
      continue;
    }
    fs::path target = folder;
    for (const std::string& part : parts) target /= core::Cp1251ToUtf8(part);
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    std::ofstream out(target, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) {
      std::fprintf(stderr, "ezd: cannot write %s\n", target.c_str());
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 3 && args[0] == "build") {
    const bool isStored = args[1] == "-store";
    if (args.size() != (isStored ? 4u : 3u)) return Usage();
    return Build(args[args.size() - 2], args.back(), !isStored);
  }
  if ((args.size() == 2 && args[0] == "list") || (args.size() == 3 && args[0] == "extract")) {
    if (!fs::is_regular_file(args[1])) {
      std::fprintf(stderr, "ezd: no archive %s\n", args[1].c_str());
      return 1;
    }
    const core::PackArchive archive(args[1]);
    if (IsRefused(archive, args[1])) {
      std::fprintf(stderr, "ezd: %s is not a readable archive\n", args[1].c_str());
      return 1;
    }
    return args[0] == "list" ? List(archive) : Extract(archive, args[2]);
  }
  return Usage();
}
