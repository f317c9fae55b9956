// Building the sample meshes out of flat faces (see MeshShapes.h for the conventions).
#include "tools/meshgen/MeshShapes.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace meshgen {

namespace {

using core::vec3_t;

// Builds the sample meshes by appending vertices and triangle indices to the caller's Mesh. Flat
// faces go through MeshBuilder, which needs UseMaterial before the first face and gives each face
// its own corners, so edges stay sharp. The cylinder's side, the dome, the sphere and the cloud
// plane write rows of vertices directly and number them from zero, so they need a mesh that is
// still empty. Panels, crossed quads and the rock replace the projected texture coordinates once
// their faces stand. The bar and the figure also set bind matrices and bone weights, which give
// the file its skin block.
constexpr float kPi = 3.14159265358979f;

vec3_t Minus(const vec3_t& a, const vec3_t& b) {
  vec3_t out;
  return a.Sub(out, b);
}

// Takes a copy because normalize works in place; the caller's vector keeps its length.
vec3_t Unit(vec3_t v) {
  v.normalize();
  return v;
}

vec3_t CrossOf(const vec3_t& a, const vec3_t& b) {
  vec3_t out;
  return a.Cross(out, b);
}

}  // namespace

// A material used before gets its old sub-mesh back, so faces of one material stay in one index
// run. `current` points into the vector: adding a sub-mesh can move them all, which is why it is
// set again after push_back.
void MeshBuilder::UseMaterial(const std::string& material) {
  for (SubMesh& subMesh : mesh.subMeshes) {
    if (subMesh.material == material) {
      current = &subMesh;
      return;
    }
  }
  mesh.subMeshes.push_back({material, {}});
  current = &mesh.subMeshes.back();
}

// With uvUnits 128 a corner 64 units along the tangent gets u = 0.5, so neighbouring coplanar
// faces with the same tangent continue each other's texture. Index 65535 is the last that fits.
// Where NDEBUG removes the assert, WriteMeat still refuses a mesh with too many vertices.
uint16_t MeshBuilder::AddVertex(const vec3_t& p, const vec3_t& n, const vec3_t& t, const vec3_t& b) {
  assert(mesh.vertices.size() < static_cast<size_t>(kMaxVertices));
  Vertex vertex;
  vertex.position = p;
  vertex.normal = n;
  vertex.tangent = t;
  vertex.binormal = b;
  // World-projected coordinates: u along the tangent, v along the binormal.
  vertex.uv[0][0] = vertex.uv[1][0] = Dot(p, t) / uvUnits;
  vertex.uv[0][1] = vertex.uv[1][1] = Dot(p, b) / uvUnits;
  mesh.vertices.push_back(vertex);
  return static_cast<uint16_t>(mesh.vertices.size() - 1);
}

// Corners run counter-clockwise seen from the visible side: p1 - p0 along +x and p3 - p0 along +y
// give a normal of +z. That normal serves all four corners, so they should lie in one plane, and
// neither edge at p0 may have zero length.
void MeshBuilder::Quad(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2, const vec3_t& p3) {
  assert(current);
  const vec3_t t = Unit(Minus(p1, p0));
  const vec3_t b = Unit(Minus(p3, p0));
  const vec3_t n = Unit(CrossOf(t, b));
  const uint16_t first = AddVertex(p0, n, t, b);
  AddVertex(p1, n, t, b);
  AddVertex(p2, n, t, b);
  AddVertex(p3, n, t, b);
  for (const int corner : {0, 1, 2, 0, 2, 3}) current->indices.push_back(static_cast<uint16_t>(first + corner));
}

// The binormal comes from the normal and the tangent, not from an edge, so the frame is square
// even in a slanted triangle. The three points must not lie on one line.
void MeshBuilder::Triangle(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2) {
  assert(current);
  const vec3_t t = Unit(Minus(p1, p0));
  const vec3_t n = Unit(CrossOf(Minus(p1, p0), Minus(p2, p0)));
  const vec3_t b = CrossOf(n, t);
  const uint16_t first = AddVertex(p0, n, t, b);
  AddVertex(p1, n, t, b);
  AddVertex(p2, n, t, b);
  for (const int corner : {0, 1, 2}) current->indices.push_back(static_cast<uint16_t>(first + corner));
}

// Each corner order gives an outward normal as long as l is below h on all three axes. A box costs
// 24 vertices and 36 indices.
void MeshBuilder::Box(const vec3_t& l, const vec3_t& h) {
  Quad({l.x, l.y, l.z}, {l.x, h.y, l.z}, {h.x, h.y, l.z}, {h.x, l.y, l.z});  // bottom, -z
  Quad({l.x, l.y, h.z}, {h.x, l.y, h.z}, {h.x, h.y, h.z}, {l.x, h.y, h.z});  // top, +z
  Quad({l.x, l.y, l.z}, {h.x, l.y, l.z}, {h.x, l.y, h.z}, {l.x, l.y, h.z});  // -y
  Quad({h.x, h.y, l.z}, {l.x, h.y, l.z}, {l.x, h.y, h.z}, {h.x, h.y, h.z});  // +y
  Quad({l.x, h.y, l.z}, {l.x, l.y, l.z}, {l.x, l.y, h.z}, {l.x, h.y, h.z});  // -x
  Quad({h.x, l.y, l.z}, {h.x, h.y, l.z}, {h.x, h.y, h.z}, {h.x, l.y, h.z});  // +x
}

namespace {

// One wall of a room seen from inside: `origin` is its lower left corner as seen from
// the room, `along` runs to the lower right corner, the wall rises `height` up z. An
// opening of `openWidth` x `openHeight` centred along the wall leaves three quads.
void AddWall(MeshBuilder& builder, const vec3_t& origin, const vec3_t& along, float height, float openWidth,
             float openHeight) {
  const float length = along.Len();
  const vec3_t dir = Unit(along);
  // `at` maps wall coordinates, u to the right and z up from the lower left corner, into the room.
  // Through it the pieces keep the direction of `along` and so face inward.
  auto at = [&](float u, float z) { return vec3_t(origin.x + dir.x * u, origin.y + dir.y * u, origin.z + z); };
  auto rect = [&](float u0, float z0, float u1, float z1) { builder.Quad(at(u0, z0), at(u1, z0), at(u1, z1), at(u0, z1)); };
  if (openWidth <= 0) {
    rect(0, 0, length, height);
    return;
  }
  // A 512 long wall with a 128 wide opening has u0 = 192 and u1 = 320: full-height pieces on the
  // left and right, then the lintel above openHeight. The opening must be narrower and lower than
  // the wall, or a piece loses its extent or turns over.
  const float u0 = (length - openWidth) / 2;
  const float u1 = u0 + openWidth;
  rect(0, 0, u0, height);
  rect(u1, 0, length, height);
  rect(u0, openHeight, u1, height);
}

}  // namespace

void BuildRoomShell(Mesh& mesh, const vec3_t& l, const vec3_t& h, const std::vector<Opening>& openings,
                    const RoomMaterials& materials, float uvUnits) {
  MeshBuilder builder(mesh, uvUnits);
  // The first entry for a side wins and later ones are ignored. A side without an entry gets a
  // default Opening; AddWall leaves a wall whole when the width is zero or less.
  auto opening = [&](const char* side) {
    for (const Opening& o : openings) {
      if (o.side == side) return o;
    }
    return Opening{};
  };
  // The floor as a 4 x 4 grid: per-vertex light and fog stay smooth on llvmpipe too.
  builder.UseMaterial(materials.floor);
  constexpr int kCells = 4;
  const float dx = (h.x - l.x) / kCells, dy = (h.y - l.y) / kCells;
  for (int i = 0; i < kCells; ++i) {
    for (int j = 0; j < kCells; ++j) {
      const float x0 = l.x + i * dx, y0 = l.y + j * dy;
      builder.Quad({x0, y0, l.z}, {x0 + dx, y0, l.z}, {x0 + dx, y0 + dy, l.z}, {x0, y0 + dy, l.z});
    }
  }
  builder.UseMaterial(materials.wall);
  const float height = h.z - l.z;
  const Opening minusY = opening("-y"), plusX = opening("+x"), plusY = opening("+y"), minusX = opening("-x");
  // Seen from inside, each wall runs to the right: along x up = the inward normal.
  AddWall(builder, {h.x, l.y, l.z}, {l.x - h.x, 0, 0}, height, minusY.width, minusY.height);
  AddWall(builder, {h.x, h.y, l.z}, {0, l.y - h.y, 0}, height, plusX.width, plusX.height);
  AddWall(builder, {l.x, h.y, l.z}, {h.x - l.x, 0, 0}, height, plusY.width, plusY.height);
  AddWall(builder, {l.x, l.y, l.z}, {0, h.y - l.y, 0}, height, minusX.width, minusX.height);
  if (!materials.ceiling.empty()) {
    builder.UseMaterial(materials.ceiling);
    // Runs along y first, then x, which turns the normal down into the room.
    builder.Quad({l.x, l.y, h.z}, {l.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, l.y, h.z});
  }
  if (!materials.decal.empty()) {
    // Half a unit above the floor, so depth testing keeps it in front without an offset.
    builder.UseMaterial(materials.decal);
    // The decal is 96 units wide, so it spans exactly one texture repeat. The builder uses the new
    // scale for whatever follows, which is why the decal comes last.
    builder.uvUnits = 96;
    const float cx = (l.x + h.x) / 2, cy = (l.y + h.y) / 2, z = l.z + 0.5f;
    builder.Quad({cx - 48, cy - 48, z}, {cx + 48, cy - 48, z}, {cx + 48, cy + 48, z}, {cx - 48, cy + 48, z});
  }
}

void BuildBox(Mesh& mesh, const vec3_t& size, const std::string& material, float uvUnits, bool isCentred,
              bool isHinged) {
  MeshBuilder builder(mesh, uvUnits);
  builder.UseMaterial(material);
  // Only z depends on isCentred and only x on isHinged; y is centred either way. A 64 unit cube
  // spans -32 to 32 in x, or 0 to 64 when hinged.
  const float bottom = isCentred ? -size.z / 2 : 0.0f;
  const float left = isHinged ? 0.0f : -size.x / 2;
  builder.Box({left, -size.y / 2, bottom}, {left + size.x, size.y / 2, bottom + size.z});
}

// Climbs from z = 0 at the -x end to size.z at the +x end. The slope's tangent runs uphill, so its
// texture is measured along the incline and not stretched.
void BuildRamp(Mesh& mesh, const vec3_t& size, const std::string& material, float uvUnits) {
  MeshBuilder builder(mesh, uvUnits);
  builder.UseMaterial(material);
  const float x0 = -size.x / 2, x1 = size.x / 2, y0 = -size.y / 2, y1 = size.y / 2, top = size.z;
  builder.Quad({x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0});        // bottom
  builder.Quad({x0, y0, 0}, {x1, y0, top}, {x1, y1, top}, {x0, y1, 0});    // slope
  builder.Quad({x1, y0, 0}, {x1, y1, 0}, {x1, y1, top}, {x1, y0, top});    // back, +x
  builder.Triangle({x0, y0, 0}, {x1, y0, 0}, {x1, y0, top});               // side, -y
  builder.Triangle({x1, y1, 0}, {x0, y1, 0}, {x1, y1, top});               // side, +y
}

// The side has smooth radial normals and is written by hand; the caps are flat and go through the
// builder. With 12 sides that makes 26 side vertices and 72 for the caps.
void BuildCylinder(Mesh& mesh, float radius, float height, int sideCount, const std::string& material) {
  MeshBuilder builder(mesh, 2 * kPi * radius);
  builder.UseMaterial(material);
  auto ring = [&](int i) {
    const float angle = 2 * kPi * static_cast<float>(i) / static_cast<float>(sideCount);
    return vec3_t(std::cos(angle), std::sin(angle), 0);
  };
  SubMesh& sides = mesh.subMeshes.back();
  // One column more than there are sides: the last lies on the first but has u = 1, so the texture
  // closes. Dividing z by the circumference gives v the same scale as u.
  for (int i = 0; i <= sideCount; ++i) {
    const vec3_t n = ring(i);
    const vec3_t t(-n.y, n.x, 0);
    for (const float z : {0.0f, height}) {
      Vertex vertex;
      vertex.position = vec3_t(n.x * radius, n.y * radius, z);
      vertex.normal = n;
      vertex.tangent = t;
      vertex.binormal = vec3_t(0, 0, 1);
      vertex.uv[0][0] = vertex.uv[1][0] = static_cast<float>(i) / static_cast<float>(sideCount);
      vertex.uv[0][1] = vertex.uv[1][1] = z / (2 * kPi * radius);
      mesh.vertices.push_back(vertex);
    }
  }
  for (int i = 0; i < sideCount; ++i) {
    // Column i holds its bottom vertex at 2i and its top one at 2i + 1. Side 0 thus uses 0, 2, 3
    // and 0, 3, 1, counter-clockwise from outside.
    const auto b = static_cast<uint16_t>(2 * i);
    for (const int corner : {0, 2, 3, 0, 3, 1}) sides.indices.push_back(static_cast<uint16_t>(b + corner));
  }
  // Each cap triangle takes its tangent along its own first radius, so u goes from 0 at the middle
  // to 0.5 at the rim. The bottom swaps a and b to face down.
  builder.uvUnits = 2 * radius;
  for (int i = 0; i < sideCount; ++i) {
    const vec3_t a = ring(i), b = ring(i + 1);
    builder.Triangle({0, 0, height}, {a.x * radius, a.y * radius, height}, {b.x * radius, b.y * radius, height});
    builder.Triangle({0, 0, 0}, {b.x * radius, b.y * radius, 0}, {a.x * radius, a.y * radius, 0});
  }
}

void BuildPanel(Mesh& mesh, float width, float height, bool isTwoSided, const std::string& material) {
  MeshBuilder builder(mesh, width);
  builder.UseMaterial(material);
  const float x = width / 2;
  builder.Quad({-x, 0, 0}, {x, 0, 0}, {x, 0, height}, {-x, 0, height});
  if (isTwoSided) builder.Quad({x, 0, 0}, {-x, 0, 0}, {-x, 0, height}, {x, 0, height});
  // Panels show their picture once, whatever their size.
  for (Vertex& vertex : mesh.vertices) {
    // Measured along each face's own tangent, u runs 0 to 1 from the viewer's left on both sides,
    // so the back's picture is not mirrored.
    vertex.uv[0][0] = vertex.uv[1][0] = Dot(vertex.position, vertex.tangent) / width + 0.5f;
    vertex.uv[0][1] = vertex.uv[1][1] = vertex.position.z / height;
  }
}

void BuildFacePanel(Mesh& mesh, float width, float height, const std::string& material, float uvSpan,
                    bool isTwoSided, bool isUpright) {
  MeshBuilder builder(mesh, width);
  builder.UseMaterial(material);
  const float x = width / 2;
  const float y = height / 2;
  if (isUpright) {
    builder.Quad({-x, 0, -y}, {x, 0, -y}, {x, 0, y}, {-x, 0, y});
    if (isTwoSided) builder.Quad({x, 0, -y}, {-x, 0, -y}, {-x, 0, y}, {x, 0, y});
  } else {
    builder.Quad({-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0});
    if (isTwoSided) builder.Quad({x, -y, 0}, {-x, -y, 0}, {-x, y, 0}, {x, y, 0});
  }
  for (Vertex& vertex : mesh.vertices) {
    // Upright, v runs down from the top edge, as the picture lies in its texture.
    const float down = isUpright ? 0.5f - vertex.position.z / height : vertex.position.y / height + 0.5f;
    // Here u follows x on both sides, so the back of a two-sided face shows the picture mirrored.
    // With uvSpan 2 it repeats twice each way.
    vertex.uv[0][0] = vertex.uv[1][0] = (vertex.position.x / width + 0.5f) * uvSpan;
    vertex.uv[0][1] = vertex.uv[1][1] = down * uvSpan;
  }
}

void BuildCrossedQuads(Mesh& mesh, float width, float height, const std::string& material) {
  MeshBuilder builder(mesh, width);
  builder.UseMaterial(material);
  const float w = width / 2;
  builder.Quad({-w, 0, 0}, {w, 0, 0}, {w, 0, height}, {-w, 0, height});
  builder.Quad({0, -w, 0}, {0, w, 0}, {0, w, height}, {0, -w, height});
  for (Vertex& vertex : mesh.vertices) {
    // One of x and y is zero on each quad, so their sum is the distance along either. The last
    // factor keeps u within 0 to 0.5, the left half of the texture.
    vertex.uv[0][0] = vertex.uv[1][0] = ((vertex.position.x + vertex.position.y) / width + 0.5f) * 0.5f;
    vertex.uv[0][1] = vertex.uv[1][1] = vertex.position.z / height;
  }
}

void BuildRock(Mesh& mesh, float radius, float height, int sideCount, int ringCount, const std::string& material) {
  MeshBuilder builder(mesh, radius);
  builder.UseMaterial(material);
  // Ring r (0 the base, ringCount the top point) at side i.
  auto point = [&](int ring, int side) {
    const float angle = 2 * kPi * static_cast<float>(side % sideCount) / static_cast<float>(sideCount);
    // The bump stays between 0.74 and 1.26 and depends on the angle alone. Each ring is therefore
    // the base outline scaled by cos(rise), its edges are parallel to those below, and the quads
    // are flat enough for one normal. The modulo above makes the last side end exactly on the
    // first.
    const float bump = 1.0f + 0.18f * std::sin(3 * angle) + 0.08f * std::cos(5 * angle + 1.0f);
    const float rise = 0.5f * kPi * static_cast<float>(ring) / static_cast<float>(ringCount);
    const float r = radius * bump * std::cos(rise);
    return vec3_t(r * std::cos(angle), r * std::sin(angle), height * std::sin(rise));
  };
  for (int ring = 0; ring < ringCount; ++ring) {
    for (int side = 0; side < sideCount; ++side) {
      // The top ring shrinks to a point, where a quad's second triangle would have no area.
      // Nothing closes the base.
      if (ring + 1 == ringCount) {
        builder.Triangle(point(ring, side), point(ring, side + 1), point(ring + 1, side));
      } else {
        builder.Quad(point(ring, side), point(ring, side + 1), point(ring + 1, side + 1), point(ring + 1, side));
      }
    }
  }
  for (Vertex& vertex : mesh.vertices) {
    // The sine keeps u within 0.5 to 1, the right half of the texture, and returns to its start
    // after a full turn, so there is no seam.
    vertex.uv[0][0] = vertex.uv[1][0] = 0.75f + 0.25f * std::sin(std::atan2(vertex.position.y, vertex.position.x));
    vertex.uv[0][1] = vertex.uv[1][1] = vertex.position.z / height;
  }
}

// Without vectors and with one coordinate set, a vertex is written as five floats. The defaults of
// 8 rings and 16 sides give 9 x 17 = 153 vertices; the top row lies on one point but keeps a u for
// each side.
void BuildSkyDome(Mesh& mesh, float radius, int ringCount, int sideCount, const std::string& material) {
  mesh.vectorCount = 0;
  mesh.coordSetCount = 1;
  mesh.subMeshes.push_back({material, {}});
  SubMesh& sky = mesh.subMeshes.back();
  for (int ring = 0; ring <= ringCount; ++ring) {
    const float elevation = 0.5f * kPi * static_cast<float>(ring) / static_cast<float>(ringCount);
    for (int side = 0; side <= sideCount; ++side) {
      const float azimuth = 2 * kPi * static_cast<float>(side) / static_cast<float>(sideCount);
      Vertex vertex;
      vertex.position = vec3_t(radius * std::cos(elevation) * std::cos(azimuth),
                               radius * std::cos(elevation) * std::sin(azimuth), radius * std::sin(elevation));
      // The sky texture is a vertical gradient: v climbs from the horizon to the top.
      vertex.uv[0][0] = static_cast<float>(side) / static_cast<float>(sideCount);
      vertex.uv[0][1] = static_cast<float>(ring) / static_cast<float>(ringCount);
      mesh.vertices.push_back(vertex);
    }
  }
  const int row = sideCount + 1;
  for (int ring = 0; ring < ringCount; ++ring) {
    for (int side = 0; side < sideCount; ++side) {
      const int a = ring * row + side, b = a + 1, c = a + row, d = c + 1;
      // Counter-clockwise seen from the centre of the dome.
      for (const int index : {a, c, d, a, d, b}) sky.indices.push_back(static_cast<uint16_t>(index));
    }
  }
}

// Rows run from the south pole to the north. At a pole the whole row shares one place, so one
// triangle of each adjoining cell has no area. The tangent depends on longitude alone and stays
// defined there.
void BuildSphere(Mesh& mesh, float radius, int ringCount, int sideCount, const std::string& material) {
  mesh.subMeshes.push_back({material, {}});
  SubMesh& sphere = mesh.subMeshes.back();
  // A row of sideCount + 1 vertices a ring, the last on the first's place with u = 1, so
  // the texture goes round without a seam.
  for (int ring = 0; ring <= ringCount; ++ring) {
    const float latitude = kPi * static_cast<float>(ring) / static_cast<float>(ringCount) - 0.5f * kPi;
    for (int side = 0; side <= sideCount; ++side) {
      const float longitude = 2 * kPi * static_cast<float>(side) / static_cast<float>(sideCount);
      Vertex vertex;
      vertex.normal = vec3_t(std::cos(latitude) * std::cos(longitude), std::cos(latitude) * std::sin(longitude),
                             std::sin(latitude));
      vertex.position = vec3_t(vertex.normal.x * radius, vertex.normal.y * radius, vertex.normal.z * radius);
      // East along the ring; north, which is normal x east, along the meridian.
      vertex.tangent = vec3_t(-std::sin(longitude), std::cos(longitude), 0);
      vertex.binormal = CrossOf(vertex.normal, vertex.tangent);
      vertex.uv[0][0] = vertex.uv[1][0] = static_cast<float>(side) / static_cast<float>(sideCount);
      vertex.uv[0][1] = vertex.uv[1][1] = static_cast<float>(ring) / static_cast<float>(ringCount);
      mesh.vertices.push_back(vertex);
    }
  }
  const int row = sideCount + 1;
  for (int ring = 0; ring < ringCount; ++ring) {
    for (int side = 0; side < sideCount; ++side) {
      const int a = ring * row + side, b = a + 1, c = b + row, d = a + row;
      // East then north: counter-clockwise seen from outside.
      for (const int index : {a, b, c, a, c, d}) sphere.indices.push_back(static_cast<uint16_t>(index));
    }
  }
}

// The first coordinate set lays the texture once over the whole plane; the second repeats it
// detailRepeat times. Four cells give 25 vertices, with i counting along x and j along y.
void BuildCloudPlane(Mesh& mesh, float size, float z, int cells, float detailRepeat, const std::string& material) {
  mesh.vectorCount = 0;
  mesh.coordSetCount = 2;
  mesh.subMeshes.push_back({material, {}});
  SubMesh& clouds = mesh.subMeshes.back();
  for (int i = 0; i <= cells; ++i) {
    for (int j = 0; j <= cells; ++j) {
      const float s = static_cast<float>(i) / static_cast<float>(cells);
      const float t = static_cast<float>(j) / static_cast<float>(cells);
      Vertex vertex;
      vertex.position = vec3_t((s - 0.5f) * size, (t - 0.5f) * size, z);
      vertex.uv[0][0] = s;
      vertex.uv[0][1] = t;
      vertex.uv[1][0] = s * detailRepeat;
      vertex.uv[1][1] = t * detailRepeat;
      mesh.vertices.push_back(vertex);
    }
  }
  const int row = cells + 1;
  for (int i = 0; i < cells; ++i) {
    for (int j = 0; j < cells; ++j) {
      const int a = i * row + j, b = a + row, c = b + 1, d = a + 1;
      // Counter-clockwise seen from below.
      for (const int index : {a, d, c, a, c, b}) clouds.indices.push_back(static_cast<uint16_t>(index));
    }
  }
}

// The bar runs from x = 0 to x = length. Segments only decide how finely it can bend and need not
// match the bones. With uvUnits at four widths, each long side shows a quarter of the texture
// across.
void BuildSkinnedBar(Mesh& mesh, float length, float width, int boneCount, int segmentCount,
                     const std::string& material) {
  assert(boneCount >= 1 && segmentCount >= 1);
  MeshBuilder builder(mesh, width * 4);
  builder.UseMaterial(material);
  const float step = length / static_cast<float>(segmentCount);
  const float w = width / 2;
  for (int i = 0; i < segmentCount; ++i) {
    const float x0 = step * static_cast<float>(i), x1 = x0 + step;
    // The four long sides of one segment; the end caps close the bar.
    builder.Quad({x0, -w, -w}, {x1, -w, -w}, {x1, -w, w}, {x0, -w, w});
    builder.Quad({x0, w, w}, {x1, w, w}, {x1, w, -w}, {x0, w, -w});
    builder.Quad({x0, -w, w}, {x1, -w, w}, {x1, w, w}, {x0, w, w});
    builder.Quad({x0, w, -w}, {x1, w, -w}, {x1, -w, -w}, {x0, -w, -w});
  }
  builder.Quad({0, w, -w}, {0, -w, -w}, {0, -w, w}, {0, w, w});
  builder.Quad({length, -w, -w}, {length, w, -w}, {length, w, w}, {length, -w, w});

  const float spacing = length / static_cast<float>(boneCount);
  mesh.bindMatrices.assign(static_cast<size_t>(boneCount), core::Matrix4x4());
  for (int bone = 0; bone < boneCount; ++bone) {
    // Bone i rests at (i * spacing, 0, 0) unturned: mesh space into its space is the
    // translation back.
    mesh.bindMatrices[static_cast<size_t>(bone)].Translate(-spacing * static_cast<float>(bone), 0, 0);
  }
  for (Vertex& vertex : mesh.vertices) {
    // With length 128 and two bones, spacing is 64: x = 32 gives 0.5, half bone 0 and half bone 1.
    // x = 96 gives 1.5, which the clamp cuts to 1, so everything past the last bone's rest follows
    // it alone.
    const float at = std::fmin(std::fmax(vertex.position.x / spacing, 0.0f), static_cast<float>(boneCount - 1));
    const int low = static_cast<int>(std::floor(at));
    const int high = std::min(low + 1, boneCount - 1);
    const float blend = at - static_cast<float>(low);
    vertex.boneIndex = {static_cast<float>(low), static_cast<float>(high), 0, 0};
    vertex.weight = {1 - blend, blend, 0, 0};
    if (high == low) vertex.weight = {1, 0, 0, 0};
  }
}

// An empty `bones` list means the whole figure. A selection leaves out boxes only: bones keep
// their numbers and matrices, so a part can be posed with the same bone numbering as the full
// figure.
void BuildFigure(Mesh& mesh, const content::Figure& figure, const std::string& material,
                 const std::vector<int>& bones, float inflate) {
  MeshBuilder builder(mesh, 32);
  builder.UseMaterial(material);
  const int boneCount = static_cast<int>(figure.bones.size());
  mesh.bindMatrices.assign(static_cast<size_t>(boneCount), core::Matrix4x4());
  for (int bone = 0; bone < boneCount; ++bone) {
    const vec3_t rest = figure.RestPosition(bone);
    // The bone rests unturned at `rest`: mesh space into its space is the translation
    // back, needed even for a bone that shows nothing.
    mesh.bindMatrices[static_cast<size_t>(bone)].Translate(-rest.x, -rest.y, -rest.z);
    if (!bones.empty() && std::find(bones.begin(), bones.end(), bone) == bones.end()) continue;
    const content::FigureBone& figureBone = figure.bones[static_cast<size_t>(bone)];
    if (!figureBone.HasMeshBox()) continue;
    const size_t first = mesh.vertices.size();
    // The box is given relative to the bone, so the rest position moves it into mesh space. An
    // inflate of 0.5 makes a box 4 wide 5 wide.
    builder.Box({rest.x + figureBone.low.x - inflate, rest.y + figureBone.low.y - inflate,
                 rest.z + figureBone.low.z - inflate},
                {rest.x + figureBone.high.x + inflate, rest.y + figureBone.high.y + inflate,
                 rest.z + figureBone.high.z + inflate});
    // Ties just this box's new vertices fully to its bone, so boxes move rigidly and do not bend
    // at the joints.
    for (size_t v = first; v < mesh.vertices.size(); ++v) {
      mesh.vertices[v].boneIndex = {static_cast<float>(bone), 0, 0, 0};
      mesh.vertices[v].weight = {1, 0, 0, 0};
    }
  }
}

}  // namespace meshgen
