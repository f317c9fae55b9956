// The noise table the grow places hash with: 256 x 256 floats made from a 4 x 4 seed
// table by three Kronecker steps (16 x 16, 64 x 64, then 256 x 256), each level stored
// as 32-bit floats, so N[i][j] is the product of the seed over the four base-4 digit
// pairs of i and j, rounded level by level. The grow places' scatter depends on these
// exact bits: stored levels would come out differently if the product were taken in
// one go.
//
// The vegetation manager builds the one table at render start-up and installs it; grow
// places only read the installed one (none installed: they wait and generate nothing).
#pragma once

namespace objects {

struct NoiseTable {
  float seed[4][4];
  float level16[16][16];
  float level64[64][64];
  float noise[256][256];

  // Fills all four levels; about 70 000 products, once per run.
  void Build();
  float At(int i, int j) const { return noise[i & 255][j & 255]; }
};

// The table grow places read from now on; null goes back to none. The caller keeps it
// alive while installed.
void InstallNoiseTable(const NoiseTable* table);
const NoiseTable* InstalledNoiseTable();

}  // namespace objects
