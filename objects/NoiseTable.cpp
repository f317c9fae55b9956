// Building the noise table level by level, and the installed table.
#include "objects/NoiseTable.h"

namespace objects {

namespace {

constexpr float kSeed[4][4] = {
    {223.05f, 133.035f, 83.7574f, 114.196f},
    {90.7759f, 205.038f, 76.7093f, 110.413f},
    {65.8194f, 237.959f, 72.0918f, 178.944f},
    {137.328f, 47.4455f, 184.3f, 203.213f},
};

const NoiseTable* installedTable = nullptr;

// out's block (a, b) of size n x n is seed[a][b] times the n x n table in.
template <int n>
void KroneckerStep(const float (&seed)[4][4], const float (&in)[n][n], float (&out)[4 * n][4 * n]) {
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 4; ++b) {
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) out[a * n + i][b * n + j] = seed[a][b] * in[i][j];
      }
    }
  }
}

}  // namespace

void NoiseTable::Build() {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) seed[i][j] = kSeed[i][j];
  }
  KroneckerStep<4>(seed, seed, level16);
  KroneckerStep<16>(seed, level16, level64);
  KroneckerStep<64>(seed, level64, noise);
}

void InstallNoiseTable(const NoiseTable* table) { installedTable = table; }

const NoiseTable* InstalledNoiseTable() { return installedTable; }

}  // namespace objects
