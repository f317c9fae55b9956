// The superclass and class names of the object element. Codes repeat between
// superclasses (1 is both "undestructible" and "player"), so the reader's one table
// maps a name to a code whatever the superclass, and the writer looks the name up in
// the superclass's own column. Rows marked read-only are names older levels use that
// the writer never produces: "police2" (15 is written "police"), "exit_area", and the
// monsters of an earlier game whose codes no controller sets any more.
#include <iterator>

#include "scene/SceneLocal.h"

namespace scene {

namespace {

enum class Use { Both, ReadOnly, WriteOnly };

struct ClassRow {
  int superclass;  // the column: 1 geometry, 2 monster, 3 weapons and items
  int code;
  const char* name;
  Use use;
};

constexpr const char* kSuperclassNames[] = {"geometry", "monster", "weapons", "ITEMS"};

constexpr ClassRow kClassRows[] = {
    {1, 1, "undestructible", Use::Both}, {1, 2, "destructible", Use::Both}, {1, 3, "empty", Use::Both},
    {1, 4, "occluder", Use::Both},       {1, 5, "notcollision", Use::Both}, {1, 6, "floor", Use::Both},
    {1, 7, "ladder", Use::Both},         {1, 8, "door", Use::Both},         {1, 9, "door_auto", Use::WriteOnly},
    {1, 101, "exit_area", Use::ReadOnly},    {1, 200, "kill_player", Use::Both},
    {2, 1, "player", Use::Both},         {2, 2, "bomj", Use::Both},         {2, 3, "chicken", Use::Both},
    {2, 4, "cyborg", Use::Both},         {2, 5, "dragon", Use::Both},       {2, 6, "flameman", Use::Both},
    {2, 7, "flyskate", Use::Both},       {2, 8, "glowworm", Use::Both},     {2, 9, "grandmom", Use::Both},
    {2, 10, "jumper", Use::Both},        {2, 11, "mantis", Use::Both},      {2, 12, "mosquito", Use::Both},
    {2, 13, "neddy", Use::Both},         {2, 14, "octopus", Use::Both},     {2, 15, "police", Use::Both},
    {2, 15, "police2", Use::ReadOnly},      {2, 16, "robot", Use::Both},       {2, 17, "robogun", Use::Both},
    {2, 18, "robotes", Use::Both},       {2, 19, "screamer", Use::Both},    {2, 20, "spider", Use::Both},
    {2, 21, "supamole", Use::Both},      {2, 22, "suparat", Use::Both},     {2, 23, "swat", Use::Both},
    {2, 24, "tentacle", Use::Both},      {2, 25, "boids", Use::Both},       {2, 26, "alien", Use::Both},
    {2, 27, "zombie", Use::Both},        {2, 100, "bratok", Use::ReadOnly},    {2, 204, "shaman", Use::ReadOnly},
    {2, 205, "youngman", Use::ReadOnly},    {2, 206, "warrior", Use::ReadOnly},   {2, 207, "WomenYoung", Use::ReadOnly},
    {2, 210, "mamont", Use::ReadOnly},      {2, 211, "deer", Use::ReadOnly},      {2, 212, "bear", Use::ReadOnly},
    {2, 213, "wolf", Use::ReadOnly},        {2, 214, "leopard", Use::ReadOnly},
    {3, 30, "grenade", Use::Both},       {3, 31, "rocket", Use::Both},      {3, 32, "spit", Use::Both},
    {3, 33, "laser", Use::Both},         {3, 34, "explosion", Use::Both},   {3, 35, "fire", Use::Both},
    {3, 36, "steam", Use::Both},         {3, 40, "health", Use::Both},      {3, 41, "makarov_bullets", Use::Both},
    {3, 42, "ak_bullets", Use::Both},    {3, 43, "groza_ammo", Use::Both},  {3, 44, "minigun_bullets", Use::Both},
    {3, 46, "rocket_ammo", Use::Both},   {3, 48, "mini_ammo", Use::Both},   {3, 49, "key", Use::Both},
    {3, 50, "makarov", Use::Both},       {3, 52, "ak", Use::Both},          {3, 53, "thunderstorm", Use::Both},
    {3, 54, "minigun", Use::Both},       {3, 56, "igla", Use::Both},        {3, 58, "miniatur", Use::Both},
    {3, 60, "molotov_coctail", Use::Both}, {3, 61, "grenade_f1", Use::Both}, {3, 62, "brick", Use::Both},
    {3, 65, "knife", Use::Both},         {3, 69, "axe", Use::Both},         {3, 70, "katana", Use::Both},
    {3, 72, "horn", Use::Both},          {3, 73, "circular_saw", Use::Both}, {3, 74, "magic_wand", Use::Both},
    {3, 75, "glimmo", Use::Both},
};

// The reader knows "door_auto" by no name: doors take 9 from their controller.
bool IsReadName(const ClassRow& row) { return row.use != Use::WriteOnly; }
bool IsWrittenName(const ClassRow& row) { return row.use != Use::ReadOnly; }

}  // namespace

int SuperclassCode(std::string_view name) {
  for (int i = 0; i < static_cast<int>(std::size(kSuperclassNames)); ++i) {
    if (name == kSuperclassNames[i]) return i + 1;
  }
  return 0;
}

int ClassCode(std::string_view name) {
  for (const ClassRow& row : kClassRows) {
    if (IsReadName(row) && name == row.name) return row.code;
  }
  return 0;
}

const char* SuperclassName(int superclass) {
  return superclass >= 1 && superclass <= 4 ? kSuperclassNames[superclass - 1] : nullptr;
}

const char* ClassName(int superclass, int objectClass) {
  const int column = superclass == 4 ? 3 : superclass;
  for (const ClassRow& row : kClassRows) {
    if (row.superclass == column && row.code == objectClass && IsWrittenName(row)) return row.name;
  }
  return nullptr;
}

}  // namespace scene
