// Writing the sample level (see LevelWriter.h).
#include "tools/levelgen/LevelWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <map>

#include "core/CLocale.h"
#include "tools/content/Figure.h"

namespace levelgen {

namespace {

using core::vec3_t;

// Declared apart from its definition because GCC takes the format attribute on a declaration; with
// it the compiler checks each call's arguments against the format text.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  core::VFormatC(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// An axis other than 0 or 1 reads z; JoinRooms passes 0 or 1, since it joins rooms through upright
// walls and not through floors.
float Axis(const vec3_t& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
vec3_t ToVec(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

std::string Vector(const char* name, const vec3_t& v) {
  return Format("<%s x=\"%.4f\" y=\"%.4f\" z=\"%.4f\"/>\n", name, v.x, v.y, v.z);
}

// The corners of an opening in the wall x = wallX or y = wallY (axis 0 or 1 at `at`),
// centred on `centre` along the wall, wound so the normal is `inward`.
std::array<vec3_t, 4> OpeningCorners(int axis, float at, float centre, float floorZ, float width, float height,
                                     float inward) {
  // The normal (P1 - P0) x (P2 - P1) with P2 - P1 straight up is u x z: for it to be the
  // inward direction n, u = z x n.
  const vec3_t n = axis == 0 ? vec3_t(inward, 0, 0) : vec3_t(0, inward, 0);
  // For the wall x = 256 with centre 0, width 128 and inward -1, n is (-1, 0, 0) and u is (0, -1,
  // 0). The corners then start at y = 64 on the floor, go to y = -64, and return along the top.
  vec3_t u;
  vec3_t(0, 0, 1).Cross(u, n);
  const float half = width / 2;
  auto point = [&](float along, float z) {
    const vec3_t base = axis == 0 ? vec3_t(at, centre, z) : vec3_t(centre, at, z);
    return vec3_t(base.x + u.x * along, base.y + u.y * along, z);
  };
  return {point(-half, floorZ), point(half, floorZ), point(half, floorZ + height), point(-half, floorZ + height)};
}

}  // namespace

// The normals point into the room, so a * x + b * y + c * z + d is 0 on a wall and positive
// inside: low.x = -64 gives the plane 1, 0, 0, 64. Subtracting from 0.0f instead of negating keeps
// a bound of 0 from being printed as -0.000000. AreaObjects numbers the planes in this order,
// ceiling before floor.
std::array<Plane, 6> RoomPlanes(const Room& r) {
  return {Plane{1, 0, 0, 0.0f - r.low.x}, Plane{-1, 0, 0, r.high.x}, Plane{0, 1, 0, 0.0f - r.low.y},
          Plane{0, -1, 0, r.high.y}, Plane{0, 0, -1, r.high.z}, Plane{0, 0, 1, 0.0f - r.low.z}};
}

// Looks for a wall where one room's high side meets the other's low side, trying x then y and both
// orders of the rooms. The first match decides: it either gives both rooms an opening and adds a
// portal in each direction, or fails. The checks come before the first push, so a false return
// leaves the rooms and portals as they were.
bool JoinRooms(Room& a, Room& b, float width, float height, std::vector<Portal>& portals) {
  for (int axis = 0; axis < 2; ++axis) {
    const int other = 1 - axis;
    for (const bool isAFirst : {true, false}) {
      Room& first = isAFirst ? a : b;  // the room on the low side of the wall
      Room& second = isAFirst ? b : a;
      // An exact comparison: the two bounds must be the same float, so a gap or an overlap of any
      // size means there is no shared wall here.
      if (Axis(first.high, axis) != Axis(second.low, axis)) continue;
      // The shells centre their openings along the wall, so the two walls must match.
      if (Axis(first.low, other) != Axis(second.low, other) || Axis(first.high, other) != Axis(second.high, other)) {
        std::fprintf(stderr, "rooms %d and %d: the shared wall is not the same length in both\n", a.id, b.id);
        return false;
      }
      const float wall = Axis(first.high, axis);
      const float centre = (Axis(first.low, other) + Axis(first.high, other)) / 2;
      // The opening stands on the higher of the two floors and must end below or at the lower
      // ceiling. With floors at 0 and 32 and a height of 192, both ceilings have to be at 224 or
      // above.
      const float floorZ = std::fmax(first.low.z, second.low.z);
      // The width must be smaller than the wall, which leaves a strip on both sides of the centred
      // opening; the height may reach right up to the ceiling.
      if (width <= 0 || height <= 0 || width >= Axis(first.high, other) - Axis(first.low, other) ||
          floorZ + height > std::fmin(first.high.z, second.high.z)) {
        std::fprintf(stderr, "rooms %d and %d: a %gx%g opening does not fit the wall\n", a.id, b.id, width, height);
        return false;
      }
      // The same wall is the high side of the first room and the low side of the second, so the
      // first gets the plus name and the second the minus name.
      const char* sides[2][2] = {{"+x", "-x"}, {"+y", "-y"}};
      first.openings.push_back({sides[axis][0], width, height});
      second.openings.push_back({sides[axis][1], width, height});
      // Each portal's normal points back into the room it leads from: -1 towards the room on the
      // low side, 1 towards the one on the high side.
      portals.push_back({first.id, second.id, OpeningCorners(axis, wall, centre, floorZ, width, height, -1)});
      portals.push_back({second.id, first.id, OpeningCorners(axis, wall, centre, floorZ, width, height, 1)});
      return true;
    }
  }
  std::fprintf(stderr, "rooms %d and %d share no wall\n", a.id, b.id);
  return false;
}

namespace {

// Writes each room with its six planes, the portals that lead out of it and its AI lines as they
// were given. As JoinRooms adds two portals per opening, an opening turns up in both of its rooms.
std::string AreaObjects(const std::vector<Room>& rooms, const std::vector<Portal>& portals) {
  std::string xml = "<area_objects>\n";
  for (const Room& room : rooms) {
    xml += Format("<room id=\"%d\"  snd_env=\"%d\">\n<frustum>\n", room.id, room.soundEnvironment);
    const std::array<Plane, 6> planes = RoomPlanes(room);
    // Plane elements are numbered from 1, while the portal points further down are numbered from
    // 0.
    for (int i = 0; i < 6; ++i) {
      xml += Format("<plane%d a=\"%f\" b=\"%f\" c=\"%f\" d=\"%f\"/>\n", i + 1, planes[static_cast<size_t>(i)].a,
                    planes[static_cast<size_t>(i)].b, planes[static_cast<size_t>(i)].c, planes[static_cast<size_t>(i)].d);
    }
    xml += "</frustum>\n<portals>\n";
    for (const Portal& portal : portals) {
      if (portal.fromRoom != room.id) continue;
      xml += Format("<portal linkto=\"%d\">\n", portal.toRoom);
      for (int i = 0; i < 4; ++i) {
        const vec3_t& p = portal.corners[static_cast<size_t>(i)];
        xml += Format("<point%d x=\"%f\" y=\"%f\" z=\"%f\"/>\n", i, p.x, p.y, p.z);
      }
      xml += "</portal>\n";
    }
    xml += "</portals>\n<ai_area>\n";
    for (const std::string& line : room.aiArea) xml += line + "\n";
    xml += "</ai_area>\n</room>\n";
  }
  return xml + "</area_objects>\n";
}

// The position is relative to the parent bone, or to the level for a bone whose parent is -1. The
// box is given by its centre and half its size, and the radius is taken as the caller computed it.
std::string Bone(int id, int parent, const vec3_t& position, const vec3_t& rotation, const vec3_t& centre,
                 const vec3_t& half, float radius) {
  std::string xml = Format("<bone bone_id=\"%d\" parent_bone_id=\"%d\" radius=\"%.4f\" >\n", id, parent, radius);
  xml += Vector("position", position) + Vector("center", centre) + Vector("bbox", half) + Vector("rotation", rotation);
  return xml + Vector("scale", {1, 1, 1}) + "</bone>\n";
}

// The bones of an object made of a figure: bone 0 placed by the object, the others at
// their rest offsets, each with its box and radius; the bone turnbone= names turned by
// turn= (a figure's eye that looks ahead).
bool FigureBones(const content::Entry& entry, int& boneCount, std::string& xml) {
  // The figure supplies the bone count as well, so the caller's own count is replaced and must be
  // written after this call.
  content::Figure figure;
  if (!content::ReadFigure(entry.Path("figures"), entry.Text("figure"), figure)) return false;
  boneCount = static_cast<int>(figure.bones.size());
  const int turnedBone = entry.Int("turnbone", -1);
  // Without turnbone= the number stays -1, which matches no bone in the loop below. The root is
  // refused because its rotation comes from rot=, so a turn for it would have no effect.
  if (entry.Has("turnbone") && (turnedBone < 1 || turnedBone >= boneCount)) {
    std::fprintf(stderr, "line %d: turnbone=%d is no bone of the figure past its root\n", entry.line, turnedBone);
    return false;
  }
  for (int i = 0; i < boneCount; ++i) {
    const content::FigureBone& bone = figure.bones[static_cast<size_t>(i)];
    const bool isRoot = i == 0;
    const vec3_t turn = isRoot               ? ToVec(entry.Vec3("rot", {0, 0, 0}))
                        : i == turnedBone    ? ToVec(entry.Vec3("turn", {0, 0, 0}))
                                             : vec3_t();
    // The root takes its place from the object's pos=, not from the figure; the other bones keep
    // the figure's offsets from their parents and so follow the root.
    xml += Bone(i, bone.parent, isRoot ? ToVec(entry.Vec3("pos", {0, 0, 0})) : bone.position, turn, bone.Centre(),
                bone.HalfSize(), bone.radius);
  }
  return true;
}

// The frame count of each clip of a clip description (tools/eza), by its base name.
bool ClipFrameCounts(const std::filesystem::path& path, std::map<std::string, int>& frames) {
  // Adds to the map without clearing it; of two clips with the same base name the later one
  // counts.
  std::vector<content::Entry> clips;
  if (!content::ReadDescription(path, clips)) return false;
  for (const content::Entry& clip : clips) {
    if (clip.kind != "clip") continue;
    const std::string out = clip.Text("out");
    // An out of "anims/walk" is filed under "walk"; without a slash npos + 1 wraps to 0 and the
    // whole text is the name. At 30 frames a second a duration of 1.5 gives 45 frames, and a part
    // of a frame is dropped.
    frames[out.substr(out.find_last_of('/') + 1)] = static_cast<int>(std::floor(clip.Float("duration", 1.0f) * 30.0f));
  }
  return true;
}

// The ragdoll element of a figure object: a segment from each bone's parent with the
// smallest half extent of the bone's box as its radius, then what the object line asks:
//   ragdoll_support=A,B  ragdoll_angle=A,B,MIN,MAX  ragdoll_mass=BONE,MASS
//   ragdoll_axis_y=MAIN,A,B
// The element goes last in the object's animations, after its FreeWalk.
bool RagdollElement(const content::Entry& entry, std::string& xml) {
  content::Figure figure;
  if (!content::ReadFigure(entry.Path("figures"), entry.Text("figure"), figure)) return false;
  const int boneCount = static_cast<int>(figure.bones.size());
  // The child elements are collected first because the opening tag, put in front of them at the
  // end, has to state how many constraints they hold.
  std::string children;
  int constraints = 0;
  for (int i = 0; i < boneCount; ++i) {
    const content::FigureBone& bone = figure.bones[static_cast<size_t>(i)];
    // A bone without a parent has no segment, so a figure of 15 bones with one root gives 14 bone
    // constraints.
    if (bone.parent < 0) continue;
    const vec3_t half = bone.HalfSize();
    // A box of half sizes 10, 4 and 6 gets the radius 4, so the segment is no thicker than the
    // thinnest side of the bone.
    children += Format("<bone_constraint bone_id=\"%d\" radius=\"%f\"/>\n", i, std::min({half.x, half.y, half.z}));
    ++constraints;
  }
  const std::vector<float> support = entry.Floats("ragdoll_support");
  const std::vector<float> angle = entry.Floats("ragdoll_angle");
  const std::vector<float> mass = entry.Floats("ragdoll_mass");
  const std::vector<float> axis = entry.Floats("ragdoll_axis_y");
  // Each option may be left out, but one that is given needs its exact number of values; the code
  // below indexes the lists without checking again.
  if ((!support.empty() && support.size() != 2) || (!angle.empty() && angle.size() != 4) ||
      (!mass.empty() && mass.size() != 2) || (!axis.empty() && axis.size() != 3)) {
    std::fprintf(stderr, "line %d: ragdoll_support=A,B ragdoll_angle=A,B,MIN,MAX ragdoll_mass=B,M ragdoll_axis_y=M,A,B\n",
                 entry.line);
    return false;
  }
  if (!support.empty()) {
    children += Format("<support_constraint bone_id1=\"%d\" bone_id2=\"%d\"/>\n", static_cast<int>(support[0]),
                       static_cast<int>(support[1]));
    ++constraints;
  }
  if (!angle.empty()) {
    children += Format("<angle_constraint bone_id1=\"%d\" bone_id2=\"%d\" min=\"%f\" max=\"%f\"/>\n",
                       static_cast<int>(angle[0]), static_cast<int>(angle[1]), angle[2], angle[3]);
    ++constraints;
  }
  // Mass and axis lines describe bones and do not raise the constraint count. The 14 segments of
  // the 15-bone figure with a support and an angle make 16, whatever else is asked for.
  if (!mass.empty()) {
    children += Format("<bone_mass bone_id=\"%d\" value=\"%f\"/>\n", static_cast<int>(mass[0]), mass[1]);
  }
  if (!axis.empty()) {
    children += Format("<bone_axis_y bone_id_main=\"%d\" bone_id1=\"%d\" bone_id2=\"%d\"/>\n",
                       static_cast<int>(axis[0]), static_cast<int>(axis[1]), static_cast<int>(axis[2]));
  }
  xml = Format("<ragdoll_animation vertex_count=\"%d\" constraint_count=\"%d\">\n", boneCount, constraints) + children +
        "</ragdoll_animation>\n";
  return true;
}

}  // namespace

// Builds one animation layer from a table of states. States and transactions are collected in two
// texts, since the file needs all states ahead of the transactions, while each table line may add
// to both. Each state is checked against the clip lengths as it is read, and xml is assigned only
// when the whole table has passed.
bool FreeWalkElement(const std::filesystem::path& tables, const std::string& name, std::string& xml) {
  std::vector<content::Entry> entries;
  if (!content::ReadDescription(tables, entries)) return false;
  const auto table = std::find_if(entries.begin(), entries.end(), [&](const content::Entry& entry) {
    return entry.kind == "freewalk" && entry.Text("name") == name;
  });
  std::vector<content::Entry> lines;
  std::map<std::string, int> frames;
  if (table == entries.end() || !content::ParseBody(*table, lines) || !ClipFrameCounts(table->Path("clips"), frames)) {
    std::fprintf(stderr, "%s: no freewalk %s with its clips\n", tables.c_str(), name.c_str());
    return false;
  }
  const std::vector<float> channels = table->Floats("channels");
  // The two numbers are the first and last channel, both included: 0,3 writes four channel
  // elements, and 2,2 writes one.
  if (channels.size() != 2 || channels[0] < 0 || channels[1] < channels[0]) {
    std::fprintf(stderr, "%s:%d: channels=FIRST,LAST\n", tables.c_str(), table->line);
    return false;
  }
  std::string states, transactions;
  int count = 0;
  for (const content::Entry& line : lines) {
    // A line without a kind is passed over and does not use up a state number.
    if (line.kind.empty()) continue;
    const auto clip = frames.find(line.Text("clip"));
    const auto fail = [&](const char* what) {
      std::fprintf(stderr, "%s:%d: %s\n", tables.c_str(), line.line, what);
      return false;
    };
    // Requiring the id to equal the running count keeps ids dense, so that later a state number
    // can be checked by comparing it with count alone.
    if (line.kind != "state" || line.Int("id", -1) != count) return fail("states are numbered 0, 1, ... in order");
    // A clip shorter than one frame has no last frame for leave=end to wait for, and no frame an
    // event could fall on.
    if (clip == frames.end() || clip->second < 1) return fail("the state's clip is none of the clip description's");
    // Not checked here, because a state may go on to one that is defined further down; the loop
    // after this one checks it when count is final.
    const int next = line.Int("next", -1);
    states += Format("<state id=\"%d\"", count);
    if (line.Has("next")) states += Format(" force_transaction=\"%d\"", next);
    states += Format("><animation name=\"anims\\%s.eza\"/>", clip->first.c_str());
    for (const std::string& event : line.List("events")) {
      // The %n records how many characters were read and does not count in sscanf's result, hence
      // 2. For "5:12x" used is 4 but the size is 5, so trailing text is refused. In a clip of 30
      // frames the frame may be 0 to 29.
      int id = 0, frame = 0, used = 0;
      if (std::sscanf(event.c_str(), "%d:%d%n", &id, &frame, &used) != 2 || used != static_cast<int>(event.size()) ||
          frame < 0 || frame >= clip->second || id < 3) {
        return fail("an event is ID:FRAME with the frame within the clip and an id of 3 or more");
      }
      states += Format("<event frame=\"%d\" event_id=\"%d\"/>", frame, id);
    }
    states += "</state>\n";
    const std::string leave = line.Text("leave", "once");
    if (leave == "end") {
      // Opens at the clip's last frame: a clip of 30 frames gives from="29". For leave=once
      // nothing is written, so such a state falls to the general transaction added after the loop.
      transactions += Format("<transaction from_id=\"%d\" to_id=\"-1\" duration=\"%d\"><allowed_frames from=\"%d\" "
                             "to=\"0\"/></transaction>\n",
                             count, table->Int("cross", 2), clip->second - 1);
    } else if (leave != "once") {
      return fail("leave=end or leave=once");
    }
    if (line.isBroken) return false;
    ++count;
  }
  for (const content::Entry& line : lines) {
    // Has is asked first, so a state without next= passes, while one that gives a negative number
    // or one past the last state is refused.
    if (line.Has("next") && (line.Int("next", -1) < 0 || line.Int("next", -1) >= count)) {
      std::fprintf(stderr, "%s:%d: next names no state\n", tables.c_str(), line.line);
      return false;
    }
  }
  const int active = table->Int("active", 0);
  // The number of the active state is checked against count here, after the states, as is the case
  // of a table that has none.
  if (count == 0 || active < 0 || active >= count || table->isBroken) {
    std::fprintf(stderr, "%s:%d: a freewalk needs states and an active one among them\n", tables.c_str(), table->line);
    return false;
  }
  // Every other change at once: the states above that play out wait for their end first,
  // as a layer takes the first transaction that fits.
  transactions += Format("<transaction from_id=\"-1\" to_id=\"-1\" duration=\"%d\"><allowed_frames from=\"-1\" "
                         "to=\"0\"/></transaction>\n",
                         table->Int("cross", 2));
  xml = Format("<FreeWalkAnimation driven_layer=\"-1\" driven_chanel=\"-1\" integrator_step=\"0.03\">\n"
               "<layer activestate=\"%d\">\n",
               active);
  for (int channel = static_cast<int>(channels[0]); channel <= static_cast<int>(channels[1]); ++channel) {
    xml += Format("<chanel id=\"%d\"/>\n", channel);
  }
  xml += states + transactions + "</layer>\n</FreeWalkAnimation>\n";
  return true;
}

namespace {

// variables=T:V,T:V,...: the controller's saved state the level starts it with, each
// value a little-endian int32 (i), float (f) or byte (b), as its Serialize reads them
// in order; a controller reads what is there and keeps its own values for the rest.
// Written as the "variables" element's hexadecimal CDATA.
bool VariablesElement(const content::Entry& entry, std::string& out) {
  // For example i:258,b:1 becomes 0201000001: four bytes with the lowest first, then one byte. The
  // values carry no type or length in the output, so their order and types must match what the
  // reading controller expects.
  std::string hex;
  for (const std::string& item : entry.List("variables")) {
    // An item without a colon makes the whole item the type and leaves the value empty, so it is
    // refused below with the same message as a bad value.
    const size_t colon = item.find(':');
    const std::string type = item.substr(0, colon);
    const std::string value = colon == std::string::npos ? "" : item.substr(colon + 1);
    bool isWhole = false;
    const double number = core::ParseDoubleC(value.c_str(), &isWhole);
    uint8_t bytes[4] = {};
    int byteCount = 4;
    bool isInRange = std::isfinite(number);
    if (type == "i") {
      // A double holds each 32-bit integer exactly, so the comparison with floor finds fractions
      // and the limits are precise. The test must come before the cast, as converting a double
      // outside the range is undefined; 0 stands in until the item is refused.
      isInRange = isInRange && number == std::floor(number) && number >= -2147483648.0 && number <= 2147483647.0;
      const auto whole = static_cast<int32_t>(isInRange ? number : 0.0);
      std::memcpy(bytes, &whole, 4);
    } else if (type == "f") {
      const auto single = static_cast<float>(number);
      std::memcpy(bytes, &single, 4);
    } else if (type == "b") {
      // Checked before the cast for the same reason as the integer; b:255 passes, b:256 and b:-1
      // do not. The other three bytes of the buffer are not written out.
      isInRange = isInRange && number == std::floor(number) && number >= 0.0 && number <= 255.0;
      bytes[0] = static_cast<uint8_t>(isInRange ? number : 0.0);
      byteCount = 1;
    } else {
      isInRange = false;
    }
    if (value.empty() || !isWhole || !isInRange) {
      std::fprintf(stderr, "line %d: variables are i:INT, f:FLOAT or b:BYTE, not \"%s\"\n", entry.line,
                   item.c_str());
      return false;
    }
    for (int index = 0; index < byteCount; ++index) hex += Format("%02x", bytes[index]);
  }
  out = "<variables ><![CDATA[" + hex + "]]></variables>\n";
  return true;
}

// object name=N list=static|dynamic|pool|interface [room=R] [superclass=S class=C]
//   [scriptname=S] [selectable=1] [uid=U] pos=X,Y,Z [rot=X,Y,Z] [center=...] [half=...]
//   [bones=N bonestep=X,Y,Z bend=X,Y,Z | figures=FILE figure=NAME [turnbone=B turn=X,Y,Z]
//   [ragdoll=1 ...]] [freewalks=FILE freewalk=NAME] [arsenal=NAME | variables=...]
// Body lines from "<animations>" to "</animations>" go inside the position element,
// the others after it.
bool Object(const content::Entry& entry, std::string& out, const std::string& savedState = "") {
  // Collects the element in local texts and appends to out in the last step, so a failure on the
  // way leaves the list it was to join unchanged.
  std::string xml = Format("<object name=\"%s\" ", entry.Text("name").c_str());
  if (entry.Has("scriptname")) xml += Format("scriptname=\"%s\" ", entry.Text("scriptname").c_str());
  if (entry.Int("selectable", 0) == 1) xml += "selectable=\"1\" ";
  if (entry.Has("uid")) xml += Format("UID=\"%d\" ", entry.Int("uid", 0));
  if (entry.Has("superclass")) xml += Format("superclass=\"%s\" ", entry.Text("superclass").c_str());
  if (entry.Has("class")) xml += Format("class=\"%s\" ", entry.Text("class").c_str());
  if (entry.Has("room")) xml += Format("room=\"%d\" ", entry.Int("room", -1));
  // Used as it stands only for an object without a figure; FigureBones overwrites it otherwise.
  int boneCount = entry.Int("bones", 1);
  std::string bones;
  if (entry.Has("figure")) {
    if (!FigureBones(entry, boneCount, bones)) return false;
  } else {
    // The default box is a cube of 64 whose centre is raised by half its height, so it stands on
    // the object's position instead of being sunk in it. The radius is half the diagonal, about
    // 55.4 for this cube, so the sphere around the centre holds the whole box.
    const vec3_t half = ToVec(entry.Vec3("half", {32, 32, 32}));
    const vec3_t centre = ToVec(entry.Vec3("center", {0, 0, half.z}));
    bones += Bone(0, -1, ToVec(entry.Vec3("pos", {0, 0, 0})), ToVec(entry.Vec3("rot", {0, 0, 0})), centre, half,
                  half.Len());
    const vec3_t step = ToVec(entry.Vec3("bonestep", {0, 0, 0}));
    const vec3_t bend = ToVec(entry.Vec3("bend", {0, 0, 0}));
    for (int bone = 1; bone < boneCount; ++bone) {
      // Each further bone hangs on the one before, one step along it and turned by `bend`.
      const vec3_t boneHalf(step.Len() / 2, half.y, half.z);
      // With a step of 40,0,0 the bone's box is centred at 20,0,0 with a half length of 20, so it
      // reaches from this joint to the next.
      bones += Bone(bone, bone - 1, step, bend, {step.x / 2, step.y / 2, step.z / 2}, boneHalf, boneHalf.Len());
    }
  }
  xml += ">\n";
  // An arsenal's state goes ahead of the position element, whereas one given by variables= is
  // written after the body's children.
  if (!savedState.empty()) xml += "<variables ><![CDATA[" + savedState + "]]></variables>\n";
  xml += Format("<position owner_bone_id=\"0\" bonecount=\"%d\" >\n<bones>\n", boneCount);
  xml += bones + "</bones>\n";
  std::string ragdoll;
  // The figure is tested first, so RagdollElement is called only when there is one. The text is
  // held back until the loop below meets the end of the animations.
  if (entry.Int("ragdoll", 0) == 1 && (!entry.Has("figure") || !RagdollElement(entry, ragdoll))) {
    std::fprintf(stderr, "line %d: a ragdoll needs a figure\n", entry.line);
    return false;
  }
  // A FreeWalk from a state table (Walks.txt) is the object's first animation link.
  std::string freeWalk;
  if (entry.Has("freewalk") && !FreeWalkElement(entry.Path("freewalks"), entry.Text("freewalk"), freeWalk)) {
    std::fprintf(stderr, "line %d: the object's freewalk is not written\n", entry.line);
    return false;
  }
  std::string children;
  bool isInAnimations = false;
  for (const std::string& line : entry.body) {
    // The copy without leading blanks serves to recognise the two tags; the line itself is written
    // with its indentation.
    const std::string text = line.substr(line.find_first_not_of(" \t"));
    if (text.rfind("<animations>", 0) == 0) {
      isInAnimations = true;
      // The FreeWalk goes directly behind the opening tag, ahead of the body's own animations.
      // Clearing it keeps it from being written twice and tells the code after the loop that it
      // has found its place.
      xml += line + "\n" + freeWalk;
      freeWalk.clear();
      continue;
    }
    if (text.rfind("</animations>", 0) == 0) {
      // Placed just before the closing tag, so it follows the FreeWalk and the body's own
      // animations.
      xml += ragdoll;
      ragdoll.clear();
      isInAnimations = false;
      xml += line + "\n";
      continue;
    }
    (isInAnimations ? xml : children) += line + "\n";
  }
  // Text still left here means the body had no closing animations tag. A FreeWalk in that position
  // gets an element of its own below, but a ragdoll is refused.
  if (!ragdoll.empty()) {
    std::fprintf(stderr, "line %d: a ragdoll goes into the object's <animations>\n", entry.line);
    return false;
  }
  if (!freeWalk.empty()) xml += "<animations>\n" + freeWalk + "</animations>\n";
  std::string variables;
  // Both would write a variables element, and the object would then carry two saved states.
  if (entry.Has("variables") && !savedState.empty()) {
    std::fprintf(stderr, "line %d: an object takes an arsenal or variables, not both\n", entry.line);
    return false;
  }
  if (entry.Has("variables") && !VariablesElement(entry, variables)) return false;
  // Everything gathered in xml so far lies inside the position element; the children and the
  // variables come behind it, in the object itself.
  out += xml + "</position>\n" + children + variables + "</object>\n";
  return true;
}

// The hero's saved state (its controller's "variables") from an arsenal entry:
//   arsenal name=N current=W slots=S0,..,S5 [health=H] [key=K] [drugged=D drugstart=T]
//     weapon id=W [owned=1] [loaded=N] [ammo=KIND] [second=KIND]
//     ammo kind=K [count=N] [clip=1]
// in the order the hero saves it: the weapon in the hands, the 20 weapon entries (owned,
// loaded, ammunition kind, second kind; -1 kinds and nothing owned where no line gives
// them), the 20 ammunition entries (count, loaded through clips), the slot map, the drug
// effect, the health and the key; little-endian, 398 bytes.
bool ArsenalHex(const content::Entry& entry, std::string& hex) {
  // The saved state has no lengths or tags, so each value is found by its position alone. 4 bytes
  // for the current weapon, 20 * 13 for weapons, 20 * 5 for ammunition, 6 * 4 for slots and 10 for
  // the rest make 398. Changing a count or a width shifts whatever comes after it.
  constexpr int kWeapons = 20, kAmmoKinds = 20, kSlots = 6;
  struct Weapon {
    int32_t owned = 0, loaded = 0, ammo = -1, second = -1;
  };
  struct Ammo {
    int32_t count = 0, viaClip = 0;
  };
  std::array<Weapon, kWeapons> weapons{};
  std::array<Ammo, kAmmoKinds> ammo{};
  std::vector<content::Entry> lines;
  // Read as floats, so whether each is a whole number and in range is tested separately before the
  // bytes are written.
  const std::vector<float> slots = entry.Floats("slots");
  const int current = entry.Int("current", 1);
  const auto fail = [&](int line, const char* what) {
    std::fprintf(stderr, "line %d: %s\n", line, what);
    return false;
  };
  if (!content::ParseBody(entry, lines)) return false;
  if (slots.size() != kSlots) return fail(entry.line, "an arsenal needs slots=S0,..,S5 (a weapon id or -1 each)");
  if (current < 0 || current >= kWeapons) return fail(entry.line, "current= is a weapon id 0 .. 19");
  for (const content::Entry& line : lines) {
    if (line.kind.empty()) continue;
    if (line.kind == "weapon") {
      const int id = line.Int("id", -1);
      if (id < 0 || id >= kWeapons) return fail(line.line, "a weapon's id is 0 .. 19");
      // Replaces the entire entry: a second line for the same weapon does not add to the first,
      // and what it leaves out returns to the defaults given here.
      weapons[static_cast<size_t>(id)] = {line.Int("owned", 0), line.Int("loaded", 0), line.Int("ammo", -1),
                                          line.Int("second", -1)};
      const Weapon& weapon = weapons[static_cast<size_t>(id)];
      // The entry is tested after it has been stored, which does no harm because a failure
      // abandons the local arrays and leaves hex untouched.
      if (weapon.owned < 0 || weapon.owned > 1 || weapon.loaded < 0 || weapon.ammo < -1 ||
          weapon.ammo >= kAmmoKinds || weapon.second < -1 || weapon.second >= kAmmoKinds) {
        return fail(line.line, "a weapon is owned=0|1, loaded=0 or more, ammo= and second= kinds -1 .. 19");
      }
    } else if (line.kind == "ammo") {
      const int kind = line.Int("kind", -1);
      if (kind < 0 || kind >= kAmmoKinds) return fail(line.line, "an ammunition kind is 0 .. 19");
      ammo[static_cast<size_t>(kind)] = {line.Int("count", 0), line.Int("clip", 0)};
      if (ammo[static_cast<size_t>(kind)].count < 0 || ammo[static_cast<size_t>(kind)].viaClip < 0 ||
          ammo[static_cast<size_t>(kind)].viaClip > 1) {
        return fail(line.line, "an ammunition kind has count=0 or more and clip=0|1");
      }
    } else {
      return fail(line.line, "an arsenal holds weapon and ammo lines");
    }
    if (line.isBroken) return false;
  }
  for (const float slot : slots) {
    // Accepts whole numbers from -1 to 19, so the later cast to an integer loses nothing; -0.5
    // lies in the range but differs from its floor.
    if (slot < -1 || slot >= kWeapons || slot != std::floor(slot)) return fail(entry.line, "a slot holds -1 or a weapon id");
  }
  std::vector<uint8_t> bytes;
  // Writes the lowest byte first whatever the machine's own order. The shift is done on an
  // unsigned value, so -1 in four bytes gives ff ff ff ff, and 300 gives 2c 01 00 00.
  const auto put = [&bytes](int64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF));
  };
  put(current, 4);
  for (const Weapon& weapon : weapons) {
    put(weapon.owned, 1);
    put(weapon.loaded, 4);
    put(weapon.ammo, 4);
    put(weapon.second, 4);
  }
  for (const Ammo& kind : ammo) {
    put(kind.count, 4);
    put(kind.viaClip, 1);
  }
  for (const float slot : slots) put(static_cast<int32_t>(slot), 4);
  put(entry.Int("drugged", 0), 1);
  put(entry.Int("drugstart", 0), 4);
  put(entry.Int("health", 100), 4);
  put(entry.Int("key", 0), 1);
  if (entry.isBroken) return false;
  static constexpr char kDigits[] = "0123456789abcdef";
  hex.clear();
  // Two digits per byte, the high half first, so the 398 bytes become 796 characters.
  for (const uint8_t byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return true;
}

// The saved state an object line's arsenal=NAME gives it (none without one).
bool SavedStateOf(const content::Entry& entry, const std::map<std::string, std::string>& arsenals, std::string& hex) {
  // WriteLevel uses one string for all its objects, so without this an object that names no
  // arsenal would inherit the state of the one before it.
  hex.clear();
  if (!entry.Has("arsenal")) return true;
  // The map is filled as the entries are read, so an arsenal has to stand above the objects that
  // use it.
  const auto arsenal = arsenals.find(entry.Text("arsenal"));
  if (arsenal == arsenals.end()) {
    std::fprintf(stderr, "line %d: arsenal %s is not defined above\n", entry.line, entry.Text("arsenal").c_str());
    return false;
  }
  hex = arsenal->second;
  return true;
}

// A kind's kit: its XML lines and how the probe kills one of it (part -1: not a target).
struct Kit {
  std::map<std::string, std::string> values;  // the object line's defaults
  std::vector<std::string> body;
  int probePart = -1;
  float probeAmount = 0.0f;
  int probeKind = 0;
};

// The kit points into WriteLevel's map, which must outlive the targets. Elements of a std::map
// keep their address as others are added, so the pointer holds while further kits are read.
struct ProbeTarget {
  std::string name;
  const Kit* kit;
};

// The probe's script: one killing blow posted to each target by name.
std::string ProbeScript(const std::string& levelName, const std::vector<ProbeTarget>& targets) {
  // Returns the whole script as text: a fixed Kill function, then an ON_CREATE with one call per
  // target. Kill clears all 32 characters of the name field before copying, so a name of up to 31
  // characters ends in a zero.
  std::string text = "// The probe of \"" + levelName +
                     "\", written by the level generator.\n"
                     "// A copy made by \"spawn probe\" posts each monster of the level, by name, one\n"
                     "// EM_DAMAGE that kills it: the part and amount of its kind (the amount as float\n"
                     "// bits in i[7]), no attacker.\n"
                     "#include korvel\n"
                     "export ON_CREATE;\n"
                     "int posted;\n"
                     "void Kill(char* name, int length, int part, int kind, int amountBits) {\n"
                     "  message m;\n"
                     "  int k;\n"
                     "  for (k = 0; k < 32; k = k + 1) m.targetname[k] = 0;\n"
                     "  for (k = 0; k < length; k = k + 1) m.targetname[k] = name[k];\n"
                     "  m.p_target = 0;\n"
                     "  m.message_id = EM_DAMAGE;\n"
                     "  m.lparam = 0;\n"
                     "  m.rparam = kind;\n"
                     "  for (k = 0; k < 14; k = k + 1) m.i[k] = 0;\n"
                     "  m.i[6] = part;\n"
                     "  m.i[7] = amountBits;\n"
                     "  scene.PostMessage(m);\n"
                     "  posted = posted + 1;\n"
                     "}\n"
                     "void ON_CREATE() {\n";
  // The length goes along because Kill copies by count. The amount is passed as the integer with
  // the same bits: for 100.0 that is 1120403456, which reads as 100.0 again when taken as a float.
  for (const ProbeTarget& target : targets) {
    text += Format("  Kill(\"%s\", %d, %d, %d, %d);\n", target.name.c_str(), static_cast<int>(target.name.size()),
                   target.kit->probePart, target.kit->probeKind, std::bit_cast<int32_t>(target.kit->probeAmount));
  }
  return text + "  WriteLogParams(\"probe: a killing blow posted to %d monsters\", posted);\n}\n";
}

// Names a script can post to: a scene name field holds 31 characters, and the name goes
// into the script as a quoted text.
bool IsPostableName(const std::string& name) {
  return !name.empty() && name.size() < 32 && name.find_first_of("\"\\") == std::string::npos;
}

// Maps the value of list= to its element's name; WriteLevel refuses an object whose value is not a
// key here. A further list also has to be added where WriteLevel puts the scene together, or its
// objects would be collected and not written.
const std::map<std::string, std::string> kListElements = {
    {"static", "static_objects"}, {"dynamic", "dynamic_objects"}, {"pool", "pool_objects"}, {"interface", "interface_objects"}};

}  // namespace

// Replaces each include by the entries of its file, in the same place, one level of nesting per
// round. Keeping the place matters, as WriteLevel wants kits, arsenals and rooms defined above
// their use. Entries are moved from list to list, so after a false return the caller's list may
// hold emptied ones.
bool ExpandIncludes(std::vector<content::Entry>& entries) {
  constexpr int kMaxDepth = 8;
  // Runs up to nine rounds: eight can each open one level, and the ninth finds nothing left to
  // open. A file that includes itself runs into the same limit instead of looping forever.
  for (int depth = 0; depth <= kMaxDepth; ++depth) {
    std::vector<content::Entry> expanded;
    bool isExpanded = false;
    for (content::Entry& entry : entries) {
      if (entry.kind != "include") {
        expanded.push_back(std::move(entry));
        continue;
      }
      isExpanded = true;
      std::vector<content::Entry> included;
      if (entry.Text("file").empty() || !content::ReadDescription(entry.Path("file"), included)) {
        std::fprintf(stderr, "line %d: include file=NAME names a description beside this one\n", entry.line);
        return false;
      }
      for (content::Entry& inner : included) expanded.push_back(std::move(inner));
    }
    entries = std::move(expanded);
    if (!isExpanded) return true;
  }
  std::fprintf(stderr, "includes nest past %d\n", kMaxDepth);
  return false;
}

// For callers that want the level alone; the scripts made for its probe entries are dropped.
bool WriteLevel(const std::vector<content::Entry>& entries, std::vector<Room>& rooms, std::string& xml) {
  std::vector<LevelFile> files;
  return WriteLevel(entries, rooms, xml, files);
}

// Goes through the entries once, in order, and collects the text of each object list, the rooms
// and the portals; probes are put off until all targets are known, and then the scene is
// assembled. Rooms also come back to the caller with the openings JoinRooms gave them. On failure
// xml is not touched, but rooms and files may be partly filled.
bool WriteLevel(const std::vector<content::Entry>& entries, std::vector<Room>& rooms, std::string& xml,
                std::vector<LevelFile>& files) {
  rooms.clear();
  files.clear();
  std::vector<Portal> portals;
  std::string header;
  std::string levelName;
  std::string screen;  // the loading screen the scene entry names, if any
  std::map<std::string, std::string> lists;
  std::map<std::string, Kit> kits;
  std::vector<ProbeTarget> targets;
  // These point into entries, which stays unchanged for the whole call.
  std::vector<const content::Entry*> probes;
  std::map<std::string, std::string> arsenals;  // the saved state's hex by name
  std::string savedState;
  for (const content::Entry& entry : entries) {
    if (entry.kind == "arsenal") {
      if (!entry.Has("name") || !ArsenalHex(entry, arsenals[entry.Text("name")])) {
        std::fprintf(stderr, "line %d: the arsenal is not written\n", entry.line);
        return false;
      }
    } else if (entry.kind == "kit") {
      Kit& kit = kits[entry.Text("name")];
      kit.values = entry.values;
      // These keys describe the kit itself. Were name left in, an object without a name of its own
      // would take over the kit's.
      for (const char* key : {"name", "probe_part", "probe_amount", "probe_kind"}) kit.values.erase(key);
      kit.body = entry.body;
      kit.probePart = entry.Int("probe_part", -1);
      kit.probeAmount = entry.Float("probe_amount", 0.0f);
      kit.probeKind = entry.Int("probe_kind", 0);
      // Written as !(amount > 0) so that a NaN is refused too. Without probe_part= the part stays
      // -1 and the amount is not looked at.
      if (!entry.Has("name") || (entry.Has("probe_part") && (kit.probePart < 0 || !(kit.probeAmount > 0.0f)))) {
        std::fprintf(stderr, "line %d: a kit needs a name; a probe's part is 0 or more and its amount above 0\n",
                     entry.line);
        return false;
      }
    } else if (entry.kind == "probe") {
      probes.push_back(&entry);
    } else if (entry.kind == "object" && entry.Has("kit")) {
      // Objects with a kit are taken here, ahead of the branch for plain objects further down,
      // which would ignore the kit's defaults.
      const auto kit = kits.find(entry.Text("kit"));
      if (kit == kits.end()) {
        std::fprintf(stderr, "line %d: kit %s is not defined above\n", entry.line, entry.Text("kit").c_str());
        return false;
      }
      content::Entry withKit = entry;
      withKit.values.insert(kit->second.values.begin(), kit->second.values.end());  // the object's own win
      // The kit's lines come first and the object's own follow, so the object adds to the kit's
      // body and does not replace it.
      withKit.body = kit->second.body;
      withKit.body.insert(withKit.body.end(), entry.body.begin(), entry.body.end());
      // The name rule applies just to kinds the probe can kill, since only their names end up in
      // the script.
      if (kit->second.probePart >= 0) {
        if (!IsPostableName(entry.Text("name"))) {
          std::fprintf(stderr, "line %d: a probe's target needs a name of 1 to 31 characters without quotes\n",
                       entry.line);
          return false;
        }
        targets.push_back({entry.Text("name"), &kit->second});
      }
      const auto list = kListElements.find(withKit.Text("list", "static"));
      if (list == kListElements.end() || !SavedStateOf(entry, arsenals, savedState) ||
          !Object(withKit, lists[list->first], savedState)) {
        std::fprintf(stderr, "line %d: a kit's object is not written\n", entry.line);
        return false;
      }
    } else if (entry.kind == "scene") {
      // Serves as the level's name in the heading of probe scripts; it is not written into the
      // scene.
      levelName = entry.Text("out");
      if (entry.Has("screen")) screen = entry.Text("screen");
      for (const std::string& line : entry.body) header += line + "\n";
    } else if (entry.kind == "room") {
      Room room;
      room.id = entry.Int("id", 0);
      room.low = ToVec(entry.Vec3("min", {0, 0, 0}));
      room.high = ToVec(entry.Vec3("max", {0, 0, 0}));
      room.soundEnvironment = entry.Int("snd_env", 0);
      room.aiArea = entry.body;
      // The id must be one more than the number of rooms so far, so room N is found at rooms[N -
      // 1], which the portal entry relies on. Strict comparisons also refuse a room that is flat
      // in any direction.
      if (room.id != static_cast<int>(rooms.size()) + 1 || room.low.x >= room.high.x || room.low.y >= room.high.y ||
          room.low.z >= room.high.z) {
        std::fprintf(stderr, "line %d: rooms are numbered 1, 2, ... in order and have a size\n", entry.line);
        return false;
      }
      rooms.push_back(room);
    } else if (entry.kind == "portal") {
      const std::vector<float> ids = entry.Floats("rooms");
      const auto count = static_cast<float>(rooms.size());
      // The upper limit is the number of rooms read so far, which is why a portal has to come
      // after both of its rooms. A room cannot be joined to itself.
      if (ids.size() != 2 || ids[0] < 1 || ids[1] < 1 || ids[0] > count || ids[1] > count || ids[0] == ids[1]) {
        std::fprintf(stderr, "line %d: a portal joins two rooms defined above it\n", entry.line);
        return false;
      }
      if (!JoinRooms(rooms[static_cast<size_t>(ids[0]) - 1], rooms[static_cast<size_t>(ids[1]) - 1],
                     entry.Float("width", 128), entry.Float("height", 192), portals)) {
        return false;
      }
    } else if (entry.kind == "object") {
      const auto list = kListElements.find(entry.Text("list", "static"));
      if (list == kListElements.end() || !entry.Has("name")) {
        std::fprintf(stderr, "line %d: an object needs a name and a list of static, dynamic, pool or interface\n",
                     entry.line);
        return false;
      }
      if (!SavedStateOf(entry, arsenals, savedState) || !Object(entry, lists[list->first], savedState)) return false;
    } else {
      std::fprintf(stderr, "line %d: unknown entry %s\n", entry.line, entry.kind.c_str());
      return false;
    }
    if (entry.isBroken) return false;
  }
  // Done after all entries, so targets that stand below a probe in the description count too; each
  // probe's script covers the same full list of targets.
  for (const content::Entry* probe : probes) {
    const std::string script = probe->Text("script");
    // The script's path is given with forward slashes and turned round for the object's scriptname
    // below, so a backslash in it is refused.
    if (!probe->Has("name") || script.empty() || script.find('\\') != std::string::npos) {
      std::fprintf(stderr, "line %d: a probe needs name= and script=FOLDER/FILE\n", probe->line);
      return false;
    }
    // The copy keeps the probe's line number for messages and its body. All of its values are then
    // replaced, so fields such as script= do not carry over into the object.
    content::Entry object = *probe;
    object.kind = "object";
    std::string scriptName = script;
    std::replace(scriptName.begin(), scriptName.end(), '/', '\\');
    object.values = {{"name", probe->Text("name")}, {"list", "pool"}, {"superclass", "geometry"},
                     {"class", "empty"}, {"scriptname", scriptName}, {"pos", "0,0,0"}, {"half", "8,8,8"}};
    // Probes join the pool list, behind the pool objects of the description, and take no saved
    // state.
    if (!Object(object, lists["pool"])) return false;
    // The file keeps the path with forward slashes: script=scripts/probe.c is returned under that
    // name, while the object refers to scripts\probe.c.
    files.push_back({script, ProbeScript(levelName, targets)});
  }
  xml = (screen.empty() ? std::string("<scene>\n") : "<scene screen=\"" + screen + "\">\n") + header;
  // A fixed order, because the map would give them alphabetically. Indexing creates a missing list
  // as empty text, so a level without pool objects still gets an empty pool element.
  for (const char* list : {"static", "dynamic", "pool"}) {
    xml += "<" + kListElements.at(list) + ">\n" + lists[list] + "</" + kListElements.at(list) + ">\n";
  }
  // The areas stand between the pool and the interface objects, which is why the interface list is
  // not part of the loop above; a level without rooms has no area element.
  if (!rooms.empty()) xml += AreaObjects(rooms, portals);
  xml += "<interface_objects>\n" + lists["interface"] + "</interface_objects>\n";
  xml += "</scene>\n";
  return true;
}

}  // namespace levelgen
