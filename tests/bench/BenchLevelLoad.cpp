// A big level through the loader against merely reading its files: a generated level
// of 100 rooms and 10,000 objects with bones is loaded freshly with empty hooks (two
// passes, PostLoad, the room indexes, 300 empty physics steps), then cleared; the other
// benchmark reads the same two files through ResourceFile and parses each once. The
// loader parses each file twice (once per pass), so about 2x the reading is its floor.
//
// The level includes a file with the rooms and a tenth of the objects, as a level
// includes its shell: an included file is read where its include stands, before the
// including file's own rooms, so objects that name rooms stand after the rooms they name.
// One load before the timing checks the level whole and its log free of complaints.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/HandleTable.h"
#include "core/ResourceFile.h"
#include "core/ResourceList.h"
#include "platform/Xml.h"
#include "scene/NodeServices.h"
#include "scene/Scene.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRoomCount = 100;
constexpr int kObjectCount = 10000;
constexpr int kIncludedCount = kObjectCount / 10;
constexpr float kRoomSize = 100.0f;

std::string ObjectXml(int index) {
  const int room = index % kRoomCount;
  char text[1024];
  std::snprintf(text, sizeof text,
                "<object name=\"crate%d\" superclass=\"geometry\" class=\"destructible\" room=\"%d\" >\n\r"
                "<position owner_bone_id=\"0\" bonecount=\"2\" >\n\r<bones>\n\r"
                "<bone bone_id=\"0\" radius=\"1.7321\" >\n\r<position x=\"%.4f\" y=\"5.0000\" z=\"1.0000\" />\n\r"
                "<center x=\"0.0000\" y=\"0.0000\" z=\"0.0000\" />\n\r<bbox x=\"1.0000\" y=\"1.0000\" z=\"1.0000\" />\n\r"
                "<rotation x=\"0.0000\" y=\"0.0000\" z=\"%.4f\" />\n\r<scale x=\"1.0000\" y=\"1.0000\" z=\"1.0000\" />\n\r"
                "</bone>\n\r<bone bone_id=\"1\" parent_bone_id=\"0\" radius=\"0.5000\" >\n\r"
                "<position x=\"0.0000\" y=\"0.0000\" z=\"1.0000\" />\n\r</bone>\n\r</bones>\n\r</position>\n\r"
                "<lod3 meatname=\"meshes\\crate.meat3\" />\n\r</object>\n\r",
                index, room + 1, room * kRoomSize + static_cast<float>(index % 90) + 5.0f,
                static_cast<float>(index % 360));
  return text;
}

std::string RoomsXml() {
  std::string text = "<area_objects>\n\r";
  for (int room = 0; room < kRoomCount; ++room) {
    const float low = room * kRoomSize;
    char entry[1024];
    std::snprintf(entry, sizeof entry,
                  "<room id=\"%d\" snd_env=\"0\"><frustum>"
                  "<plane1 a=\"1\" b=\"0\" c=\"0\" d=\"%f\"/><plane2 a=\"-1\" b=\"0\" c=\"0\" d=\"%f\"/>"
                  "<plane3 a=\"0\" b=\"1\" c=\"0\" d=\"0\"/><plane4 a=\"0\" b=\"-1\" c=\"0\" d=\"10\"/>"
                  "<plane5 a=\"0\" b=\"0\" c=\"1\" d=\"0\"/><plane6 a=\"0\" b=\"0\" c=\"-1\" d=\"10\"/>"
                  "</frustum><portals><portal linkto=\"%d\"><point0 x=\"%f\" y=\"0\" z=\"0\"/>"
                  "<point1 x=\"%f\" y=\"10\" z=\"0\"/><point2 x=\"%f\" y=\"10\" z=\"10\"/>"
                  "<point3 x=\"%f\" y=\"0\" z=\"10\"/></portal></portals></room>\n\r",
                  room + 1, -low, low + kRoomSize, room + 2 > kRoomCount ? 1 : room + 2, low + kRoomSize,
                  low + kRoomSize, low + kRoomSize, low + kRoomSize);
    text += entry;
  }
  return text + "</area_objects>\n\r";
}

// The two files of the level in a folder of its own, made once per run.
class BigLevel {
 public:
  BigLevel() : folder(fs::temp_directory_path() / ("korvel-bench-level-" + std::to_string(::getpid()))) {
    fs::create_directories(folder);
    std::string included = "<scene>" + RoomsXml() + "<static_objects>\n\r";
    for (int i = 0; i < kIncludedCount; ++i) included += ObjectXml(i);
    std::ofstream(folder / "included.xml", std::ios::binary) << included << "</static_objects></scene>";
    std::string level = "<scene><includes><include name=\"included.xml\"/></includes><static_objects>\n\r";
    for (int i = kIncludedCount; i < kObjectCount; ++i) level += ObjectXml(i);
    std::ofstream(folder / "level.xml", std::ios::binary) << level << "</static_objects></scene>";
    core::GetResourceList().SetGameFolder(folder.string());
    core::ResetResourceList(0);
    (void)core::AddPath(folder.string());
  }
  ~BigLevel() {
    core::ResetResourceList(0);
    std::error_code error;
    fs::remove_all(folder, error);
  }
  fs::path folder;
};

// The lines a fresh load logs of its own; any other line is a complaint about the level.
bool IsLoadLine(const std::string& line) {
  return line.empty() || line == "ProcessPhysics" || line.rfind("Время загрузки уровня", 0) == 0 ||
         line.rfind("LoadLevel(", 0) == 0;
}

// Loads the level once with the log's copy on stderr caught: empty when the level came
// whole and nothing was logged but the load's own lines, else what went wrong.
std::string CheckedLoad(scene::Scene& scene) {
  const fs::path caught = fs::temp_directory_path() / ("korvel-bench-level-log-" + std::to_string(::getpid()));
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  FILE* file = std::fopen(caught.c_str(), "w");
  if (saved < 0 || !file) return "stderr cannot be caught";
  ::dup2(::fileno(file), STDERR_FILENO);
  scene.LoadLevel("level.xml");
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::fclose(file);
  std::ifstream lines(caught);
  std::string line, complaint;
  int complaintCount = 0;
  while (std::getline(lines, line)) {
    if (IsLoadLine(line)) continue;
    if (complaintCount++ == 0) complaint = line;
  }
  fs::remove(caught);
  const size_t objectCount = scene.StaticObjects().size();
  scene.FreeScene(scene::kDeleteAll);
  scene.isLevelPresent = false;
  if (complaintCount > 0) return "the load logged " + std::to_string(complaintCount) + " lines, the first: " + complaint;
  if (objectCount != kObjectCount) return "the level did not load whole";
  return "";
}

void BM_LoadLevel(benchmark::State& state) {
  BigLevel level;
  HandleTable handles;
  scene::NodeServices services(&handles);
  scene::InstallNodeServices(&services);
  {
    scene::Scene scene;
    if (const std::string error = CheckedLoad(scene); !error.empty()) state.SkipWithError(error.c_str());
    for (auto _ : state) {
      scene.LoadLevel("level.xml");
      state.PauseTiming();
      if (scene.StaticObjects().size() != kObjectCount) state.SkipWithError("the level did not load whole");
      scene.FreeScene(scene::kDeleteAll);
      scene.isLevelPresent = false;
      state.ResumeTiming();
    }
  }
  scene::InstallNodeServices(nullptr);
}
BENCHMARK(BM_LoadLevel)->Unit(benchmark::kMillisecond);

void BM_ReadAndParseFiles(benchmark::State& state) {
  BigLevel level;
  for (auto _ : state) {
    for (const char* name : {"level.xml", "included.xml"}) {
      core::ResourceFile file;
      file.Open(name);
      std::string text(file.GetSize(), '\0');
      text.resize(file.Read(text.data(), text.size()));
      platform::XmlDocument document;
      if (!document.Parse(text)) state.SkipWithError("the level does not parse");
      benchmark::DoNotOptimize(document.Root());
    }
  }
}
BENCHMARK(BM_ReadAndParseFiles)->Unit(benchmark::kMillisecond);

}  // namespace
