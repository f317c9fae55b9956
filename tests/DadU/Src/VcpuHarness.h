// Test support: a compiled image built by hand in the script space around assembled
// code, and an instance of it ready to run. For machine tests and benchmarks only.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DadU/Src/Image.h"
#include "DadU/Src/Instance.h"
#include "DadU/Src/ScriptSpace.h"
#include "DadU/Src/Vcpu.h"
#include "tests/DadU/Src/VcpuAsm.h"

namespace vcpuasm {

struct ImageParts {
  std::vector<uint8_t> code;
  uint32_t dataSize = 64;
  uint32_t stackSize = 256;
  std::vector<uint32_t> importSlots;  // entries "i0", "i1", ... with these slot words
  std::vector<uint8_t> consts;
  std::string title = "Test";
};

inline void PutWord(std::vector<uint8_t>* bytes, uint32_t word) {
  for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<uint8_t>(word >> (8 * i)));
}

inline void PutPaddedText(std::vector<uint8_t>* bytes, const std::string& text) {
  bytes->insert(bytes->end(), text.begin(), text.end());
  bytes->push_back(0);
  while (bytes->size() % 4 != 0) bytes->push_back(0);
}

// Import slot i of ImageParts lies at import-table offset ImportSlotOffset(i).
inline uint32_t ImportSlotOffset(int index) { return static_cast<uint32_t>(index) * 12 + 4; }

// Lays the image out as the compiler does: header, chunks, exports, imports (ending in
// one zero byte, so the code is unaligned), code, init table, constants.
inline scScript* BuildImage(const ImageParts& parts) {
  std::vector<uint8_t> bytes(kImageHeaderSize, 0);
  std::vector<uint8_t> title;
  PutPaddedText(&title, parts.title);
  bytes.insert(bytes.end(), {'T', 'I', 'T', 'L'});
  PutWord(&bytes, static_cast<uint32_t>(title.size()));
  bytes.insert(bytes.end(), title.begin(), title.end());
  bytes.insert(bytes.end(), {'E', 'N', 'D', '!'});
  const uint32_t exportsOffset = static_cast<uint32_t>(bytes.size());
  PutWord(&bytes, 0);
  const uint32_t importsOffset = static_cast<uint32_t>(bytes.size());
  for (size_t i = 0; i < parts.importSlots.size(); ++i) {
    char name[24];
    std::snprintf(name, sizeof(name), "i%zu", i);
    PutPaddedText(&bytes, name);  // 4 bytes: "iN" and padding
    PutWord(&bytes, parts.importSlots[i]);
    PutWord(&bytes, 0);
  }
  bytes.push_back(0);
  const uint32_t codeOffset = static_cast<uint32_t>(bytes.size());
  bytes.insert(bytes.end(), parts.code.begin(), parts.code.end());
  const uint32_t initOffset = static_cast<uint32_t>(bytes.size());
  PutWord(&bytes, 0);
  PutWord(&bytes, 0);
  const uint32_t constsOffset = static_cast<uint32_t>(bytes.size());
  bytes.insert(bytes.end(), parts.consts.begin(), parts.consts.end());

  scScript header{};
  header.magic = kImageMagic;
  header.cpu = kImageCpu;
  header.version = kImageVersion;
  header.imageSize = static_cast<uint32_t>(bytes.size());
  header.chunksOffset = kImageHeaderSize;
  header.exportsOffset = exportsOffset;
  header.codeOffset = codeOffset;
  header.constsOffset = constsOffset;
  header.initTableOffset = initOffset;
  header.codeSize = static_cast<uint32_t>(parts.code.size());
  header.dataSize = parts.dataSize;
  header.constsSize = static_cast<uint32_t>(parts.consts.size());
  header.stackSize = parts.stackSize;
  header.importsOffset = importsOffset;
  header.exitEntry = 0;
  header.headerEnd = kImageHeaderEnd;
  std::memcpy(bytes.data(), &header, sizeof(header));

  if (!scSpace_Init()) return nullptr;
  const uint32_t address = scSpace_Alloc(static_cast<uint32_t>(bytes.size()));
  if (address == 0) return nullptr;
  std::memcpy(scSpace_Host(address), bytes.data(), bytes.size());
  return reinterpret_cast<scScript*>(scSpace_Host(address));
}

// An image and one instance of it; runs from a code offset with an empty stack, so a
// RET at the outer level returns out of the machine.
class Machine {
 public:
  explicit Machine(const ImageParts& parts) {
    image = BuildImage(parts);
    instance = image ? scInstance_Alloc(image) : nullptr;
    reg = instance ? scInstance_Registers(instance) : nullptr;
  }
  explicit Machine(const std::string& source) : Machine(Parts(source)) {}
  ~Machine() {
    scInstance_Release(instance);
    if (image) scSpace_Free(scSpace_AddressOf(image));
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  static ImageParts Parts(const std::string& source) {
    ImageParts parts;
    parts.code = Assemble(source);
    return parts;
  }

  int Run(int32_t slice = -1, uint32_t start = 0) {
    reg[R_IP] = start;
    reg[R_SP] = image->stackSize;
    reg[R_BASESP] = reg[R_SP];
    return scVCPU_Execute(instance, slice);
  }
  int Resume(int32_t slice = -1) { return scVCPU_Execute(instance, slice); }

  double Double(int r) const {
    double value;
    std::memcpy(&value, reg + r, 8);
    return value;
  }
  uint8_t* Data() const { return scSpace_Host(reg[R_DATA]); }
  uint32_t DataWord(uint32_t offset) const {
    uint32_t value;
    std::memcpy(&value, Data() + offset, 4);
    return value;
  }

  scScript* image = nullptr;
  scInstance* instance = nullptr;
  uint32_t* reg = nullptr;
};

}  // namespace vcpuasm
