// The table is written by columns: seven weapon columns, each a cell per surface kind
// 0 .. 16; the kinds that share a column (the firearms) point at the same one.
#include "game/HitEffectTable.h"

namespace game {

namespace {

// Each column must list all 17 cells. A shorter list still compiles, and the cells left out become
// zero: no effect and no sound, but wallmark 0, which is a real kind and not "none". A longer list
// is rejected by the compiler.
constexpr int kDefinedSurfaces = 17;
using Column = HitEffect[kDefinedSurfaces];

// The wallmark has to be -1 because 0 is in use, for instance in the first cell of kBullets. The
// constant serves both as a cell inside the columns and as the shared answer FindHitEffect gives
// by address.
constexpr HitEffect kNone = {nullptr, -1, nullptr};

// The common effect of the hand weapons, found in every column except kBullets, so changing this
// name touches six columns at once.
constexpr const char* kConcreteKnife = "particles_concrete_knife";
// Stands for surfaces 7, 8 and 9 in five columns. The firearms use "particles_sand" there, and
// kind 14 shows nothing.
constexpr const char* kConcreteYellow = "particles_concrete_yellow";
// The one effect all seven columns share, in each of them at surface 3.
constexpr const char* kWood = "particles_wood";
// Used at surfaces 4 and 6. Fists show the concrete effect on both instead, though surface 6 still
// sounds like metal, and kind 14 leaves both empty.
constexpr const char* kMetall = "particles_metall";
// Surface 5 in every column but kind 14. Only the firearms leave a wallmark with it.
constexpr const char* kGlass = "particles_glass";
// Surface 13 in every column but kBullets, which has its own "particles_brick"; kind 11 uses it
// for surface 14 too.
constexpr const char* kBrickKnife = "particles_brick_knife";
// Its "с" is the Cyrillic letter (0xf1 in Windows-1251): another pool object than
// "particles_concrete", which the levels carry under both names.
constexpr const char* kCyrillicConcrete = "particles_\xf1" "oncrete";

// Fists (kind 1).
constexpr Column kFists = {
    {kConcreteKnife, -1, "hit_wood"},      {kConcreteKnife, -1, "hit_wood"},     {kConcreteKnife, -1, "hit_wood"},
    {kWood, -1, "hit_wood"},               {kConcreteKnife, -1, "hit_wood"},     {kGlass, -1, "glass_broke1"},
    {kConcreteKnife, -1, "hit_metal"},     {kConcreteYellow, -1, "hit_sand"},    {kConcreteYellow, -1, "hit_sand"},
    {kConcreteYellow, -1, "hit_sand"},     kNone,                                {kConcreteKnife, -1, "hit_wood"},
    {kConcreteKnife, -1, "hit_wood"},      {kBrickKnife, -1, "hit_wood"},        {kConcreteKnife, -1, "hit_wood"},
    {kConcreteKnife, -1, "hit_wood"},      {kConcreteKnife, -1, "hit_wood"},
};

// Kind 2.
constexpr Column kKind2 = {
    {kConcreteKnife, 1, "hit_metal3"},     {kConcreteKnife, 1, "hit_metal3"},    {kConcreteKnife, 1, "hit_metal3"},
    {kWood, 1, "metall_hit_wood"},         {kMetall, 1, "hit_metal3"},           {kGlass, -1, "glass_broke2"},
    {kMetall, 1, "metall_hit_metall"},     {kConcreteYellow, -1, "hit_sand"},    {kConcreteYellow, -1, "hit_sand"},
    {kConcreteYellow, -1, "hit_sand"},     kNone,                                {kConcreteKnife, 1, "hit_metal3"},
    {kConcreteKnife, 1, "hit_metal3"},     {kBrickKnife, 1, "hit_metal3"},       {kConcreteKnife, 1, "hit_metal3"},
    {kConcreteKnife, 1, "hit_metal3"},     {kConcreteKnife, 1, "hit_wood"},
};

// Kind 3.
constexpr Column kKind3 = {
    {kConcreteKnife, 1, "hit_metal3"},     {kConcreteKnife, 1, "hit_metal3"},    {kConcreteKnife, 1, "hit_metal3"},
    {kWood, 1, "knife_hit_wood"},          {kMetall, 1, "hit_metal2"},           {kGlass, -1, "glass_broke4"},
    {kMetall, 1, "hit_metal2"},            {kConcreteYellow, -1, "hit_sand"},    {kConcreteYellow, -1, "hit_sand"},
    {kConcreteYellow, -1, "hit_sand"},     kNone,                                {kConcreteKnife, 1, "hit_metal3"},
    {kConcreteKnife, 1, "hit_metal3"},     {kBrickKnife, 1, "hit_metal3"},       {kConcreteKnife, 1, "hit_metal3"},
    {kConcreteKnife, 1, "hit_metal3"},     {kConcreteKnife, 1, "hit_wood"},
};

// Kind 4.
constexpr Column kKind4 = {
    {kConcreteKnife, 17, "katana_hit_stone"}, {kConcreteKnife, 17, "katana_hit_stone"},
    {kConcreteKnife, 17, "katana_hit_stone"}, {kWood, 17, "katana_hit_wood"},
    {kMetall, 17, "katana_hit_metall"},       {kGlass, -1, "glass_broke3"},
    {kMetall, 17, "katana_hit_metall"},       {kConcreteYellow, -1, "hit_sand"},
    {kConcreteYellow, -1, "hit_sand"},        {kConcreteYellow, -1, "hit_sand"},
    kNone,                                    {kConcreteKnife, 17, "katana_hit_stone"},
    {kConcreteKnife, 17, "katana_hit_stone"}, {kBrickKnife, 17, "katana_hit_stone"},
    {kConcreteKnife, 17, "katana_hit_stone"}, {kConcreteKnife, 17, "katana_hit_stone"},
    {kConcreteKnife, 17, "hit_wood"},
};

// The firearms (kinds 5, 6, 7 and 16): every surface sounds the same.
constexpr Column kBullets = {
    {"particles_concrete", 0, "bullet_hit_stone1"},  {"particles_concrete", 8, "bullet_hit_stone1"},
    {"particles_concrete", 7, "bullet_hit_stone1"},  {kWood, 9, "bullet_hit_stone1"},
    {kMetall, 10, "bullet_hit_stone1"},              {kGlass, 11, "bullet_hit_stone1"},
    {kMetall, 8, "bullet_hit_stone1"},               {"particles_sand", -1, "bullet_hit_stone1"},
    {"particles_sand", 12, "bullet_hit_stone1"},     {"particles_sand", 12, "bullet_hit_stone1"},
    kNone,                                           {"particles_plaster", 6, "bullet_hit_stone1"},
    {kCyrillicConcrete, 7, "bullet_hit_stone1"},     {"particles_brick", 13, "bullet_hit_stone1"},
    {"particles_concrete", 0, "bullet_hit_stone1"},  {kCyrillicConcrete, 14, "bullet_hit_stone1"},
    {kCyrillicConcrete, -1, "bullet_hit_stone1"},
};

// Kind 11.
constexpr Column kKind11 = {
    {kConcreteKnife, -1, "hit_wood"},         {"particles_concrete", -1, "hit_metal3"},
    {"particles_concrete", -1, "bullet_hit_stone1"}, {kWood, -1, "knife_hit_wood"},
    {kMetall, -1, "hit_metal2"},              {kGlass, -1, "glass_broke2"},
    {kMetall, -1, "hit_metal2"},              {kConcreteYellow, -1, "hit_sand"},
    {kConcreteYellow, -1, "hit_sand"},        {kConcreteYellow, -1, "hit_sand"},
    kNone,                                    {kConcreteKnife, -1, "hit_metal3"},
    {kConcreteKnife, -1, "hit_metal3"},       {kBrickKnife, -1, "hit_metal3"},
    {kBrickKnife, -1, "hit_metal3"},          {kConcreteKnife, -1, "hit_metal3"},
    {kConcreteKnife, -1, "hit_wood"},
};

// Kind 14: only a few surfaces answer, some without a sound.
constexpr Column kKind14 = {
    {kConcreteKnife, 1, "saw_hit_wood"}, kNone, kNone, {kWood, -1, nullptr}, kNone, kNone, kNone, kNone, kNone, kNone,
    kNone, kNone, kNone, {kBrickKnife, -1, nullptr}, {kConcreteKnife, -1, nullptr}, kNone, kNone,
};

// The column of each damage kind; null rows answer nothing.
constexpr const Column* kColumns[kHitEffectDamageKinds] = {
    nullptr, &kFists,   &kKind2,   &kKind3,  &kKind4,  &kBullets, &kBullets, &kBullets, nullptr, nullptr,
    nullptr, &kKind11,  nullptr,   nullptr,  &kKind14, nullptr,   &kBullets, nullptr,   nullptr, nullptr,
};

}  // namespace

// There are two ways to get nothing, and callers must allow for both: null when a kind lies
// outside the table, and a cell with empty fields when it is inside but has no entry. Damage kind
// 5 on surface 3 gives the wood effect with wallmark 9, kind 5 on surface 18 gives the empty cell,
// and kind 20 gives null on any surface.
const HitEffect* FindHitEffect(int damageKind, int surfaceKind) {
  if (damageKind < 0 || damageKind >= kHitEffectDamageKinds) return nullptr;
  if (surfaceKind < 0 || surfaceKind >= kHitEffectSurfaceKinds) return nullptr;
  const Column* column = kColumns[damageKind];
  // Surfaces 17 to 19 are valid to ask for but have no cells, so this test has to come before the
  // indexing, which would otherwise read past the column's end. Damage kinds without a column,
  // such as 0 or 8, end here as well.
  if (!column || surfaceKind >= kDefinedSurfaces) return &kNone;
  // The pointer is to a whole column, so it is dereferenced before indexing; column[surfaceKind]
  // would step 17 cells at a time. The cell returned is constant static data, so callers may keep
  // the pointer and must not free it.
  return &(*column)[surfaceKind];
}

}  // namespace game
