// The mesh node: reading and writing the lod3 element, binding a mesh (GPU or CPU skin,
// the first binding prepares the shared mesh), the per-frame skin matrices, the CPU
// skin, the triangle queries and the LOD script methods.
//
// Where several instances share one mesh, only the first binding decides the mesh's
// form. A later instance never feeds the GPU skin from a mesh prepared otherwise (it
// skins on the CPU into its own buffer), and a second static instance poses into a
// static buffer of its own instead of over the first's.
#include "render/ZLod3.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CLocale.h"
#include "core/Log.h"
#include "platform/Xml.h"
#include "render/Material.h"
#include "render/ShaderSetup.h"
#include "render/TextInt.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"
#include "scene/ObjectGeometry.h"

namespace render {

namespace {

// "Объект без мяса: %s"
constexpr const char* kNoMesh = "\xce\xe1\xfa\xe5\xea\xf2 \xe1\xe5\xe7 \xec\xff\xf1\xe0: %s";
// "Объект не найден: %s"
constexpr const char* kMeshNotFound = "\xce\xe1\xfa\xe5\xea\xf2 \xed\xe5 \xed\xe0\xe9\xe4\xe5\xed: %s";

// All pointers null and all functions empty, so Meshes() can return a reference in every case; the
// callers test the member they need, not the context.
MeshContext emptyContext;
MeshContext* installedContext = nullptr;

// The type is tested before the cast, and only the direct parent counts: a mesh node under
// anything but a game node has no owner.
const scene::POSITION_NODE* OwnerOf(const scene::LINK& node) {
  const scene::LINK* parent = node.parent;
  if (!parent || parent->GetType() != scene::kLinkTypeGameNode) return nullptr;
  return static_cast<const scene::POSITION_NODE*>(parent);
}

// A node without an owner counts as being at distance 0. With the default near distance of 0
// Render lets it through, while Update, which wants more than near, does not.
float CameraDistance(const scene::LINK& node) {
  const scene::POSITION_NODE* owner = OwnerOf(node);
  return owner ? owner->viewDistance : 0.0f;
}

// p' = sum of w_k (M_k p) over the weights the rule lets through: the first always,
// each later one only while every weight before it (after the first) is non-zero.
template <bool isPoint>
void BlendVector(const std::vector<core::Matrix4x4>& matrices, const SkinRecord& record, const float* in,
                 float* out) {
  float sum[3] = {0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    // Weights 0.6, 0.4, 0, 0.2 stop at the third, so the 0.2 is not added, and the sum is not
    // divided by the weights used. Weights 0, 1, 0, 0 still reach the second bone, because the
    // first is not tested.
    if (k > 0 && record.weights[k] == 0.0f) break;
    const float weight = record.weights[k];
    const size_t bone = size_t(record.boneIndices[k]);  // below the mesh's bones, checked on load
    const float* m = matrices[bone].m;
    for (int r = 0; r < 3; ++r) {
      float value = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2];
      // The translation sits in elements 12 to 14. Points take it; normals and tangents are
      // directions and must not move with the bone.
      if constexpr (isPoint) value += m[12 + r];
      sum[r] += weight * value;
    }
  }
  out[0] = sum[0];
  out[1] = sum[1];
  out[2] = sum[2];
}

// The fallback stands in only for a missing attribute; text that is present goes to the parser
// whatever it holds.
float FloatAttribute(const platform::XmlNode& element, const char* name, float fallback) {
  const char* text = element.Attribute(name);
  return text ? float(core::ParseDoubleC(text)) : fallback;
}

int IntAttribute(const platform::XmlNode& element, const char* name, int fallback) {
  const char* text = element.Attribute(name);
  return text ? ParseIntC(text) : fallback;
}

}  // namespace

void InstallMeshContext(MeshContext* context) { installedContext = context; }

MeshContext& Meshes() { return installedContext ? *installedContext : emptyContext; }

ZLod3::ZLod3(LINK* parentNode) : LINK(parentNode) {}

// Works through the context installed at this moment. The context must outlive the nodes, or
// neither the buffer nor the mesh reference is given back.
ZLod3::~ZLod3() { ReleaseMesh(meshSlot); }

// The slot is a parameter because LoadXML gives back the old mesh when meshSlot already names the
// new one.
void ZLod3::ReleaseMesh(int32_t slot) {
  MeshContext& context = Meshes();
  if (context.device) context.device->DeleteBuffer(ownBuffer);
  if (context.meshes) context.meshes->Release(slot);
}

Meat* ZLod3::Mesh() const {
  MeatCache* meshes = Meshes().meshes;
  return meshes ? meshes->GetSlot(meshSlot) : nullptr;
}

// The copy counts only while it has as many floats as the mesh. After the mesh's vertices have
// changed form the stride no longer fits the copy, so the shared vertices are returned instead.
const float* ZLod3::Vertices() const {
  const Meat* mesh = Mesh();
  if (mesh && !vertexCopy.empty() && vertexCopy.size() == mesh->vertices.size()) return vertexCopy.data();
  return mesh && !mesh->vertices.empty() ? mesh->vertices.data() : nullptr;
}

// Everything BindMesh looks at, such as precache, is read before the mesh is bound at the end.
bool ZLod3::LoadXML(const platform::XmlNode& element) {
  farDistance = FloatAttribute(element, "fardistance", 10000.0f);
  nearDistance = FloatAttribute(element, "neardistance", 0.0f);
  castShadow = IntAttribute(element, "cast_shadow", 0) > 0 ? 1 : 0;
  const char* rtBox = element.Attribute("rt_box");
  const size_t rtBoxLength = rtBox ? std::strlen(rtBox) : 0;
  if (rtBoxLength >= sizeof rtBoxName) {
    WriteLogParams("lod3: rt_box name longer than %d characters, cut: %s", int(sizeof rtBoxName - 1), rtBox);
  }
  // At most 31 characters are copied and the terminator follows them: a name of 40 characters
  // keeps its first 31, an absent one gives an empty string.
  std::memcpy(rtBoxName, rtBox ? rtBox : "", std::min(rtBoxLength, sizeof rtBoxName - 1));
  rtBoxName[std::min(rtBoxLength, sizeof rtBoxName - 1)] = '\0';
  precache = IntAttribute(element, "precache", 0) > 0 ? 1 : 0;
  // Any non-zero number shows the node, so -1 means visible here, while -1 for cast_shadow or
  // precache means off.
  visible = IntAttribute(element, "visible", 1) != 0 ? 1 : 0;
  const char* meatName = element.Attribute("meatname");
  // Leaves before the mesh is touched: a node read again without a meatname keeps the mesh and
  // buffer it had.
  if (!meatName) {
    const scene::POSITION_NODE* owner = OwnerOf(*this);
    WriteLogParams(kNoMesh, owner ? owner->name : "");
    return false;
  }
  MeatCache* meshes = Meshes().meshes;
  meatPath = meatName;
  // A node read again (an interface mesh takes each of its lod3 children in turn) gives
  // the mesh it held back, with its buffer.
  const int32_t previousSlot = meshSlot;
  meshSlot = meshes ? meshes->LoadMeat(meatName, -1) : -1;
  // The new mesh is taken before the old one goes, so naming the same mesh again never leaves it
  // without a holder in between. This also deletes the old own buffer, which must happen before
  // BindMesh makes another. A failed load still gives up the old mesh.
  if (previousSlot >= 0) ReleaseMesh(previousSlot);
  if (meshSlot < 0) {
    WriteLogParams(kMeshNotFound, meatName);
    return false;
  }
  BindMesh();
  return true;
}

std::string ZLod3::SaveXML() const {
  const Meat* mesh = Mesh();
  std::string text = "<lod3 meatname=\"";
  // The name as it was read, folder and all: the base name alone is found again only
  // when the mesh's folder is on the search list, which a level need not do.
  text += !meatPath.empty() ? meatPath : (mesh ? mesh->name : std::string()) + ".meat3";
  text += "\" ";
  // Large enough for any finite float: 14 characters up to the opening quote, at most 45 for the
  // number (sign, 39 digits, point, 4 decimals), 2 after it and the terminator make 62.
  char number[64];
  core::FormatC(number, sizeof number, "neardistance=\"%.4f\" ", double(nearDistance));
  text += number;
  core::FormatC(number, sizeof number, "fardistance=\"%.4f\" ", double(farDistance));
  text += number;
  // The flags are written only when they differ from what LoadXML assumes for a missing attribute.
  if (!visible) text += "visible=\"0\" ";
  if (precache) text += "precache=\"" + std::to_string(int(precache)) + "\" ";
  if (castShadow) text += "cast_shadow=\"" + std::to_string(int(castShadow)) + "\" ";
  if (rtBoxName[0]) text += std::string("rt_box=\"") + rtBoxName + "\" ";
  text += "/>\n\r";
  return text;
}

scene::LINK* ZLod3::Clone() const {
  auto* clone = new ZLod3();
  clone->nearDistance = nearDistance;
  clone->farDistance = farDistance;
  clone->meshSlot = meshSlot;
  clone->meatPath = meatPath;
  // The clone's destructor releases the slot, so the clone needs a reference of its own.
  if (Meat* mesh = Mesh()) ++mesh->referenceCount;
  clone->skinType = skinType;
  clone->castShadow = castShadow;
  // Must follow the slot and skin type. The original's type is the one its own binding settled on:
  // a clone of a pool template is already dynamic and gets a copy and a buffer of its own here.
  clone->BindMesh();
  return clone;
}

// Chooses the skinning path, then makes the vertex copy, the own buffer and the matrices, and
// prepares the shared mesh last. The copy has to be taken before PrepareBuffers, which may change
// the mesh's vertices.
void ZLod3::BindMesh() {
  vertexCopy.clear();
  skinMatrices.clear();
  Meat* mesh = Mesh();
  if (!mesh) return;
  MeshContext& context = Meshes();
  // What was asked for, kept because the loop below may turn skinType into the GPU skin; the mesh
  // is told both.
  const int32_t requested = skinType;

  // The GPU skin feeds bone indices and weights from the mesh's own vertex buffer, so
  // only a mesh not yet prepared, or prepared for exactly that, can take it.
  const bool canSkinOnGpu = mesh->bufferMode == kMeatNotPrepared || mesh->bufferMode == kMeatHardwareSkin;
  MaterialManager* materials = context.materials;
  // The first sub-mesh whose shader skins decides for the whole node. Those without a material,
  // without a known shader or with an unskinned one are passed over.
  for (const SubMesh& subMesh : mesh->subMeshes) {
    MATERIAL* material = materials && subMesh.materialId > 0 ? materials->GetMaterial(subMesh.materialId) : nullptr;
    if (!material) continue;
    material->shaderIndex = FindShaderIndex(material->shaderName);
    if (material->shaderIndex < 0 || material->shaderIndex >= kMaxShaders) continue;
    const int32_t shaderSkin = ShaderTable[material->shaderIndex].skinType;
    if (shaderSkin == 0) continue;
    isRigidSkin = shaderSkin == 2 ? 1 : 0;
    const int maxBones = context.maxHardwareBones ? context.maxHardwareBones() : 0;
    // The limit is inclusive: with 40 bones allowed a mesh of 40 goes to the GPU and one of 41 is
    // skinned on the CPU.
    if (maxBones >= mesh->boneCount && canSkinOnGpu) {
      skinType = kMeatHardwareSkin;
      ownBuffer.name = 0;
    }
    break;
  }

  // Pool templates get no copy, and they stay without one after becoming dynamic below, so
  // SkinVertices returns early for them.
  if (skinType != kMeatHardwareSkin && skinType != kMeatPoolTemplate) vertexCopy = mesh->vertices;
  // The first static node has no buffer of its own and uploads its pose into the mesh's. A later
  // one doing the same would overwrite that pose.
  const bool isLaterStatic = skinType == kMeatStatic && mesh->bufferMode != kMeatNotPrepared;
  if (skinType == kMeatDynamic || skinType == kMeatInterface || isLaterStatic) {
    // The size is in bytes: 1000 floats give 4000. It is fixed here from the copy, so the copy
    // must be filled first.
    ownBuffer = VertexBuffer{0, 1, skinType == kMeatStatic ? 0 : 1,
                             int32_t(vertexCopy.size() * sizeof(float))};
    if (context.device) context.device->CreateBuffer(ownBuffer);
  }
  // Sized by the mesh, not the owner; Update takes its upper bound from this size.
  skinMatrices.assign(size_t(mesh->boneCount), core::Matrix4x4());

  if ((mesh->bufferMode == kMeatHardwareSkin || precache) && materials) {
    for (const SubMesh& subMesh : mesh->subMeshes) {
      if (MATERIAL* material = subMesh.materialId > 0 ? materials->GetMaterial(subMesh.materialId) : nullptr) {
        materials->LoadTextures(*material);
      }
    }
  }
  // Runs for the first binding only. From then on bufferMode tells later nodes whether they may
  // skin on the GPU and whether a static one needs its own buffer.
  if (mesh->bufferMode == kMeatNotPrepared) {
    mesh->bufferMode = skinType;
    mesh->requestedMode = requested;
    mesh->PrepareBuffers();
  }
  // Only now, after the mesh has recorded the template mode; changed earlier, the template would
  // have been given a copy and a buffer.
  if (skinType == kMeatPoolTemplate) skinType = kMeatDynamic;
  needsReskin = skinType != kMeatHardwareSkin ? 1 : 0;
  if (context.device) context.device->UnbindBuffer(1);
  mesh->requestedMode = skinType;
}

void ZLod3::Update(uint32_t timeMs) {
  // Before the distance test, so the animation keeps running while the mesh is out of its band.
  if (scene::ANILINK* animation = GetAniLink()) animation->Update(timeMs);
  const float distance = CameraDistance(*this);
  // Both ends are excluded, and a distance that is not a number fails too. A skipped node keeps
  // its last matrices.
  if (!visible || !(nearDistance < distance && distance < farDistance)) return;
  const Meat* mesh = Mesh();
  const scene::POSITION_NODE* owner = OwnerOf(*this);
  if (!mesh || !owner) return;
  int boneCount = int(skinMatrices.size());
  if (owner->BoneCount() != mesh->boneCount) {
    // The mesh stays as it is (other instances share it): only the bones both have are
    // posed, the rest keep their last matrices.
    if (!hasLoggedBoneCount) {
      WriteLogParams("MEGAERROR: Bone count (%s) is different (%d instead %d) in lod and owner! (File: %s Line: %d)",
                     owner->name, mesh->boneCount, owner->BoneCount(), "ZLod3.cpp", __LINE__);
      WriteLog("MEGAERROR: Bone count corrected to owner count!");
      hasLoggedBoneCount = true;
    }
    boneCount = std::min(boneCount, owner->BoneCount());
  }
  // Three sizes bound the loop: with 30 skin matrices, 28 owner bones and 30 mesh matrices, bones
  // 0 to 27 are posed.
  boneCount = std::min(boneCount, int(mesh->boneMatrices.size()));
  for (int i = 0; i < boneCount; ++i) {
    // Owner and mesh bones are paired by index alone, so both must list them in the same order.
    owner->bones[size_t(i)].world.Multiply(mesh->boneMatrices[size_t(i)], skinMatrices[size_t(i)]);
  }
  // A static node is not flagged again: it keeps the pose it was skinned with after binding, even
  // if its owner's bones move.
  if (skinType == kMeatDynamic || skinType == kMeatInterface) needsReskin = 1;
}

void ZLod3::Render(uint32_t /*timeMs*/) {
  const float distance = CameraDistance(*this);
  // Near is inside the band here and far is not: with near 10 and far 50, a distance of 10 draws
  // and 50 does not.
  if (!visible || distance < nearDistance || distance >= farDistance) return;
  if (Meshes().drawLod) Meshes().drawLod(*this);
}

void ZLod3::SkinVertices(bool isPositionsOnly) {
  // Cleared before the checks, so a node that cannot be skinned is not tried again until something
  // sets the flag.
  needsReskin = 0;
  Meat* mesh = Mesh();
  // A copy made before the mesh's vertices changed form (interleaved for the GPU skin)
  // no longer matches them; it is never read past its end.
  if (!mesh || vertexCopy.size() != mesh->vertices.size() || skinMatrices.empty()) return;
  // Counted in floats: position at 0, normal at 3, the two tangent vectors at 6 and 9. Whatever
  // follows them in a vertex stays as it was copied from the mesh.
  const size_t stride = size_t(mesh->stride);
  const bool hasNormal = mesh->vectorCount >= 1;
  const bool hasTangents = mesh->vectorCount == 3;
  for (size_t v = 0; v < size_t(mesh->vertexCount); ++v) {
    // Each pass starts from the mesh's undeformed vertices, never from the last result, so poses
    // do not pile up.
    const float* rest = &mesh->vertices[v * stride];
    float* out = &vertexCopy[v * stride];
    const SkinRecord& record = mesh->skin[v];
    BlendVector<true>(skinMatrices, record, rest, out);
    // With positions only, the normals keep the values of the last full pass; the tangents are
    // blended either way.
    if (hasNormal && !isPositionsOnly) BlendVector<false>(skinMatrices, record, rest + 3, out + 3);
    if (hasTangents) {
      BlendVector<false>(skinMatrices, record, rest + 6, out + 6);
      BlendVector<false>(skinMatrices, record, rest + 9, out + 9);
    }
  }
  RenderDevice* device = Meshes().device;
  // Without a device the copy is still skinned, so Vertices() and the triangle queries work in
  // runs without GL.
  if (!device) return;
  if (ownBuffer.name != 0) {
    device->UploadBuffer(ownBuffer, vertexCopy.data());
  } else if (mesh->vertexBuffer.name != 0 && mesh->vertexBuffer.size == int32_t(vertexCopy.size() * sizeof(float))) {
    // Reached only when the mesh's buffer has exactly the copy's size in bytes, so the upload
    // cannot run over it.
    device->UploadBuffer(mesh->vertexBuffer, vertexCopy.data());
  }
}

// Takes a position in the index list, not a vertex number: if entry 7 holds vertex 20 and the
// stride is 8, the result points at float 160. The pointer goes stale when the node is bound
// again.
const float* ZLod3::GetIndexedVertex(int indexEntry) const {
  const Meat* mesh = Mesh();
  const float* vertices = Vertices();
  if (!mesh || !vertices || indexEntry < 0 || size_t(indexEntry) >= mesh->indices.size()) return nullptr;
  return vertices + size_t(mesh->indices[size_t(indexEntry)]) * size_t(mesh->stride);
}

void ZLod3::GetTriangleNormal(core::vec3_t& out, int triangle) const {
  out = core::vec3_t{0, 0, 0};
  // The bound keeps 3 * triangle + 2 within an int: the largest triangle let through, 715827881,
  // gives 2147483645.
  if (triangle < 0 || triangle > (INT32_MAX - 2) / 3) return;
  const float* a = GetIndexedVertex(3 * triangle);
  const float* b = GetIndexedVertex(3 * triangle + 1);
  const float* c = GetIndexedVertex(3 * triangle + 2);
  if (!a || !b || !c) return;
  const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  // The cross product of ab and ac, so the winding decides the side: corners (0,0,0), (1,0,0),
  // (0,1,0) give (0,0,1).
  out = core::vec3_t{ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0]};
  const float length = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
  // A triangle without area has length 0 and keeps its zero normal instead of being divided by it.
  if (length != 0.0f) out = core::vec3_t{out.x / length, out.y / length, out.z / length};
}

int ZLod3::GetSurfaceKind(int triangle) const {
  const Meat* mesh = Mesh();
  MaterialManager* materials = Meshes().materials;
  if (!mesh || !materials || triangle < 0) return 0;
  // 64 bits, since three times a large triangle number would overflow an int. The sub-meshes
  // follow one another in the index list: with counts 30 and 60, triangle 12 starts at entry 36,
  // passes the first and lands at 6 in the second.
  int64_t entry = 3 * int64_t(triangle);
  for (const SubMesh& subMesh : mesh->subMeshes) {
    if (entry < subMesh.indexCount) {
      const MATERIAL* material = subMesh.materialId > 0 ? materials->GetMaterial(subMesh.materialId) : nullptr;
      return material ? material->surfaceKind : 0;
    }
    entry -= subMesh.indexCount;
  }
  return 0;
}

int ZLod3::GetMaterialsCount() const {
  const Meat* mesh = Mesh();
  return mesh ? int(mesh->subMeshes.size()) : 0;
}

// GetMatID answers 0 for a bad sub-mesh, so the test for a positive id covers that case as well.
MATERIAL* ZLod3::GetMaterial(int subMesh) const {
  const int id = GetMatID(subMesh);
  MaterialManager* materials = Meshes().materials;
  return id > 0 && materials ? materials->GetMaterial(id) : nullptr;
}

int ZLod3::GetMatID(int subMesh) const {
  const Meat* mesh = Mesh();
  if (!mesh || subMesh < 0 || subMesh >= int(mesh->subMeshes.size())) return 0;
  return mesh->subMeshes[size_t(subMesh)].materialId;
}

void ZLod3::SetMatID(int subMesh, int id) {
  Meat* mesh = Mesh();
  if (!mesh || subMesh < 0 || subMesh >= int(mesh->subMeshes.size())) return;
  // Only the number changes. No reference is taken or given back, and the skinning path chosen in
  // BindMesh stays until the next binding.
  mesh->subMeshes[size_t(subMesh)].materialId = id;
}

int ZLod3::CreateMaterial(const char* name) {
  MaterialManager* materials = Meshes().materials;
  return materials ? materials->LoadMaterialWithTextures(name) : 0;
}

void ZLod3::FreeMaterial(int id) {
  // Gives back one reference by id; sub-meshes that still carry the id are not changed.
  if (MaterialManager* materials = Meshes().materials) (void)materials->Release(id);
}

namespace {

scene::LINK* ConstructMeshNode(scene::GAME_OBJECT& parent) { return new ZLod3(&parent); }

bool ReadMeshNode(scene::LINK& node, const platform::XmlNode& element, int listKind) {
  auto& mesh = static_cast<ZLod3&>(node);
  // Must come before LoadXML, whose binding reads it. The reader's list kind is used directly as
  // the skin type.
  mesh.skinType = listKind;
  return mesh.LoadXML(element);
}

class MeshNodeGeometry : public scene::ObjectGeometry {
 public:
  bool GetTriangles(const scene::LINK& meshNode, scene::TriangleMesh& out) const override {
    if (meshNode.GetType() != scene::kLinkTypeMesh) return false;
    const auto& node = static_cast<const ZLod3&>(meshNode);
    const Meat* mesh = node.Mesh();
    const float* vertices = node.Vertices();
    if (!mesh || !vertices || mesh->indices.empty()) return false;
    // The arrays are lent, not copied: they hold only until the node is bound again or the mesh is
    // released.
    out.positions = vertices;
    out.strideFloats = mesh->stride;
    out.vertexCount = mesh->vertexCount;
    out.indices = mesh->indices.data();
    out.indexCount = int(mesh->indices.size());
    return true;
  }
  const scene::OccluderBox* GetOccluderBoxes(const scene::LINK&, int& boxCount) const override {
    boxCount = 0;
    return nullptr;
  }
};

const MeshNodeGeometry meshNodeGeometry;

}  // namespace

void RegisterMeshNodeKind(scene::NodeServices& services) {
  services.RegisterNodeKind("lod3", scene::NodeKind{ConstructMeshNode, ReadMeshNode});
}

void SkinPrecachedMeshes(const std::vector<scene::LINK*>& roots) {
  for (scene::LINK* root : roots) {
    // Follows the chain of first children below each root. The root itself is not examined, and
    // null roots are skipped.
    for (scene::LINK* node = root ? root->GetChild() : nullptr; node; node = node->GetChild()) {
      if (node->GetType() != scene::kLinkTypeMesh) continue;
      auto& mesh = static_cast<ZLod3&>(*node);
      // A precached node on the GPU skin has an empty copy, so the call returns without work.
      if (mesh.precache) mesh.SkinVertices(false);
    }
  }
}

const scene::ObjectGeometry& MeshGeometry() { return meshNodeGeometry; }

}  // namespace render
