// spline: writes the spline paths listed in a description into a folder.
//   spline DESCRIPTION FOLDER
// The entries are described in SplineWriter.h; `out` is the file's path below the folder
// without ".spl". Files whose bytes would not change are left alone.
#include "tools/content/Generator.h"
#include "tools/spline/SplineWriter.h"

int main(int argc, char** argv) {
  return content::RunGenerator(argc, argv, "spline", [](const content::Entry& entry, std::filesystem::path& path,
                                                         std::vector<uint8_t>& bytes) {
    spline::SplineFile file;
    if (!spline::BuildSpline(entry, file)) return false;
    path = entry.Text("out") + ".spl";
    bytes = spline::WriteSpline(file);
    return true;
  });
}
