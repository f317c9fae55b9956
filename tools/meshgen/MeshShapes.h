// The shapes of the sample game's meshes. Every face is built as flat quads or triangles
// wound counter-clockwise seen from the side its normal faces (GL's front face), with a
// tangent along growing u and a binormal along growing v. Coordinates are world units with
// z up; texture coordinates follow world position divided by `uvUnits`, so faces that
// meet (a wall split round a portal opening) continue one another's pattern.
#pragma once

#include <string>
#include <vector>

#include "tools/content/Figure.h"
#include "tools/meshgen/MeatWriter.h"

namespace meshgen {

// Appends faces to one sub-mesh of a mesh (created on first use, in call order).
class MeshBuilder {
 public:
  MeshBuilder(Mesh& mesh, float uvUnits) : mesh(mesh), uvUnits(uvUnits) {}

  void UseMaterial(const std::string& material);
  // p0..p3 counter-clockwise seen from the front.
  void Quad(const core::vec3_t& p0, const core::vec3_t& p1, const core::vec3_t& p2, const core::vec3_t& p3);
  void Triangle(const core::vec3_t& p0, const core::vec3_t& p1, const core::vec3_t& p2);
  // An axis-aligned box from `low` to `high`, faces outward.
  void Box(const core::vec3_t& low, const core::vec3_t& high);

  Mesh& mesh;
  float uvUnits;

 private:
  uint16_t AddVertex(const core::vec3_t& p, const core::vec3_t& n, const core::vec3_t& t, const core::vec3_t& b);
  SubMesh* current = nullptr;
};

// A wall opening for a portal: on the room side `side` ("+x", "-x", "+y" or "-y"), centred
// along the wall, from the floor up to `height`.
struct Opening {
  std::string side;
  float width = 0;
  float height = 0;
};

struct RoomMaterials {
  std::string floor, wall, ceiling, decal;  // ceiling empty: open to the sky; decal empty: none
};

// The inside of a box room: floor, walls with their openings, ceiling, and last a decal
// quad lying on the floor (decal sub-meshes must come after the surfaces they mark).
void BuildRoomShell(Mesh& mesh, const core::vec3_t& low, const core::vec3_t& high,
                    const std::vector<Opening>& openings, const RoomMaterials& materials, float uvUnits);
// A box standing on z = 0, centred on the z axis; centred on the origin when isCentred
// (the shape of a rigid body, whose bone sits at the body's centre); with isHinged its
// -x face stands on the z axis instead (a door swinging about its bone).
void BuildBox(Mesh& mesh, const core::vec3_t& size, const std::string& material, float uvUnits,
              bool isCentred = false,
              bool isHinged = false);
// A wedge standing on z = 0: rises from 0 at x = -size.x/2 to size.z at x = +size.x/2.
void BuildRamp(Mesh& mesh, const core::vec3_t& size, const std::string& material, float uvUnits);
// An upright cylinder on z = 0 with smooth sides and flat caps.
void BuildCylinder(Mesh& mesh, float radius, float height, int sideCount, const std::string& material);
// A flat upright panel in the x-z plane facing -y (and +y too when `isTwoSided`), its
// lower edge on z = 0.
void BuildPanel(Mesh& mesh, float width, float height, bool isTwoSided, const std::string& material);
// The face of a render-target box: a panel in the x-y plane centred on the origin,
// facing +z, the axis the box's mirror plane takes from its bone. Its picture spans u and v
// 0 .. uvSpan (a part of an atlas when below 1); a two-sided one shows it from behind too.
// An upright one stands in the x-z plane instead, facing -y, centred on the origin: the
// way an interface mesh shows its model, turned up to face the screen.
void BuildFacePanel(Mesh& mesh, float width, float height, const std::string& material, float uvSpan = 1.0f,
                    bool isTwoSided = false, bool isUpright = false);
// A tuft: two upright quads of width x height crossing on the z axis (along x and along
// y), standing on z = 0; one-sided (the plants are drawn without culling). The plants
// share one atlas: a tuft shows its left half once, a rock (below) its right half.
void BuildCrossedQuads(Mesh& mesh, float width, float height, const std::string& material);
// A low rock: a dome of `rings` bands over `sides` sectors, its outline bumped by a fixed
// pattern so it is no round cap, standing on z = 0, faces outward; texture u in the
// atlas's right half, going round and back without a seam, v up.
void BuildRock(Mesh& mesh, float radius, float height, int sideCount, int ringCount, const std::string& material);
// The sky: a half sphere seen from inside, no vectors and one coordinate set.
void BuildSkyDome(Mesh& mesh, float radius, int ringCount, int sideCount, const std::string& material);
// A smooth sphere centred on the origin (its bone sits at the centre, where an
// environment point under it looks from), faces outward: `rings` bands from the south
// pole to the north, `sides` sectors; u goes once round eastward, v from pole to pole.
void BuildSphere(Mesh& mesh, float radius, int ringCount, int sideCount, const std::string& material);
// The cloud layer: a grid at height z seen from below; set 0 spans the texture once,
// set 1 repeats it `detailRepeat` times. No vectors.
void BuildCloudPlane(Mesh& mesh, float size, float z, int cells, float detailRepeat, const std::string& material);
// A bar along x from 0 to `length`, skinned to `boneCount` bones spaced evenly along it
// (bone i at x = i * length / boneCount); each vertex blends the two bones around it.
void BuildSkinnedBar(Mesh& mesh, float length, float width, int boneCount, int segmentCount,
                     const std::string& material);

// A figure's boxes, each skinned wholly to its bone, in the root bone's frame with every
// bone at its rest place (bind matrices: the way back from there, for every bone of the
// figure); bones whose box is empty or not shown get no box. `bones` picks the boxes
// (empty: all of them), each grown by `inflate` on every side: a part of a figure (a
// head, a hand) or a cap over one.
void BuildFigure(Mesh& mesh, const content::Figure& figure, const std::string& material,
                 const std::vector<int>& bones = {}, float inflate = 0.0f);

}  // namespace meshgen
