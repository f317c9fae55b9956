// Interface meshes: their element and their drawing in the interface layer's own
// orthographic projection.
#include "render/InterfaceLod.h"

#include <cmath>
#include <string_view>

#include "core/CLocale.h"
#include "platform/Xml.h"
#include "render/GlTable.h"
#include "render/Material.h"
#include "render/NodePlacement.h"
#include "render/RenderDevice.h"
#include "render/RenderTarget.h"
#include "scene/GameObject.h"
#include "scene/NodeServices.h"

namespace render {

namespace {

// cos and sin of the quarter turn as the float the turn was always written with.
constexpr double kQuarterTurnRad = 1.5707963146269321;

// Bone 0 of the parent object, or null: an object without bones is legal and has no
// place in the layer to show the mesh at.
const scene::Bone* ParentBoneZero(const scene::LINK& node) {
  const scene::POSITION_NODE* const owner = OwnerNode(node);
  return owner ? owner->FindBone(0) : nullptr;
}

}  // namespace

InterfaceLod::InterfaceLod(scene::LINK* parentNode) : ZLod3(parentNode) { skinType = kMeatInterface; }

bool InterfaceLod::LoadXml(const platform::XmlNode& element) {
  (void)scene::ReadIntAttribute(element, "parent_bone_id", ownerBoneId);
  bool hasMesh = false;
  for (const platform::XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (child->Name() != "lod3") continue;
    skinType = kMeatInterface;
    hasMesh = LoadXML(*child);
  }
  return hasMesh;
}

std::string InterfaceLod::SaveXML() const {
  std::string out;
  core::AppendFormatC(out, "<interface_lod parent_bone_id=\"%i\">", ownerBoneId);
  out += ZLod3::SaveXML();
  out += "</interface_lod>";
  return out;
}

void InterfaceLod::Render(uint32_t) {
  Meat* const mesh = Mesh();
  RenderDevice* const device = Meshes().device;
  const scene::Bone* const bone = ParentBoneZero(*this);
  if (!mesh || !device || !bone || mesh->subMeshes.empty() || mesh->indices.empty()) return;
  const SubMesh& group = mesh->subMeshes[0];
  if (group.indexCount <= 0) return;

  gl.MatrixMode(GL_PROJECTION);
  gl.PushMatrix();
  gl.LoadIdentity();
  gl.Ortho(0.0, 1024.0, 768.0, 0.0, 1000.0, -1000.0);
  gl.Disable(GL_BLEND);
  gl.Disable(GL_FOG);
  gl.Enable(GL_DEPTH_TEST);
  gl.Enable(GL_CULL_FACE);
  gl.DepthMask(GL_TRUE);
  gl.DepthFunc(GL_LEQUAL);
  gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);

  MaterialManager* const materials = Meshes().materials;
  const MATERIAL* const material = materials ? materials->GetMaterial(group.materialId) : nullptr;
  if (device->mainTarget) device->mainTarget->ApplyShaderPass(-1);
  device->BindBuffer(mesh->indexBuffer);
  device->BindBuffer(ownBuffer.name ? ownBuffer : mesh->vertexBuffer);
  const GLsizei stride = mesh->stride * 4;
  gl.EnableClientState(GL_VERTEX_ARRAY);
  gl.VertexPointer(3, GL_FLOAT, stride, nullptr);
  gl.DisableClientState(GL_NORMAL_ARRAY);
  gl.ClientActiveTextureARB(GL_TEXTURE1_ARB);
  gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
  gl.Enable(GL_TEXTURE_2D);
  gl.BindTexture(GL_TEXTURE_2D, material ? material->diffuseTexture : 0);
  // The coordinates follow the position and the vectors of each vertex, as the mesh
  // draw finds them: a count of vertices in their place would point past the buffer.
  const size_t coordinates = size_t(mesh->vectorCount + 1) * 12;
  gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
  gl.TexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(coordinates));
  if (needsReskin) SkinVertices(true);

  // R x M, R the quarter turn about x, its translation the bone's own position. The
  // vertices the mesh node skins already stand where the bone's world matrix W puts
  // them, so W's translation is taken off first: the turn is about the model's own
  // origin, and the model is centred at the bone (not carried to twice its position).
  // W's turn stays, so an animated bone turns the model (the HUD face looks about).
  gl.MatrixMode(GL_MODELVIEW);
  gl.PushMatrix();
  core::Matrix4x4 current;
  gl.GetFloatv(GL_MODELVIEW_MATRIX, current.m);
  core::Matrix4x4 turn;
  const float c = static_cast<float>(std::cos(kQuarterTurnRad));
  const float s = static_cast<float>(std::sin(kQuarterTurnRad));
  turn.m[5] = c;
  turn.m[10] = c;
  turn.m[6] = s;
  turn.m[9] = -s;
  core::Matrix4x4 placed;
  turn.Multiply(current, placed);
  placed.m[12] = bone->position.x;
  placed.m[13] = bone->position.y;
  placed.m[14] = bone->position.z;
  core::Matrix4x4 unplaced;
  unplaced.Translate(-bone->world.m[12], -bone->world.m[13], -bone->world.m[14]);
  placed.MultiplyAssign(unplaced);
  gl.LoadMatrixf(placed.m);

  core::vec3_t uvShift;
  if (material) material->GetUVShift(uvShift);
  gl.MatrixMode(GL_TEXTURE);
  gl.LoadIdentity();
  gl.Translatef(uvShift.x, uvShift.y, uvShift.z);
  if (gl.DrawRangeElementsEXT) {
    gl.DrawRangeElementsEXT(GL_TRIANGLES, GLuint(group.lowestVertex), GLuint(group.highestVertex),
                            group.indexCount, GL_UNSIGNED_SHORT, nullptr);
  } else {
    gl.DrawElements(GL_TRIANGLES, group.indexCount, GL_UNSIGNED_SHORT, nullptr);
  }
  gl.LoadIdentity();
  gl.MatrixMode(GL_PROJECTION);
  gl.PopMatrix();
  gl.MatrixMode(GL_MODELVIEW);
  gl.PopMatrix();
  gl.DepthMask(GL_FALSE);
  // The interface layer draws its planes without depth test and culling: what follows
  // the mesh there must not be hidden behind it or culled.
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_CULL_FACE);
  gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
}

namespace {

scene::LINK* ConstructInterfaceMesh(scene::GAME_OBJECT& parent) { return new InterfaceLod(&parent); }

bool ReadInterfaceMesh(scene::LINK& node, const platform::XmlNode& element, int) {
  return static_cast<InterfaceLod&>(node).LoadXml(element);
}

}  // namespace

void RegisterInterfaceMeshKind(scene::NodeServices& services) {
  services.RegisterNodeKind("interface_lod", scene::NodeKind{ConstructInterfaceMesh, ReadInterfaceMesh});
}

}  // namespace render
