// The opcode table, generated from the list in Opcodes.h.
#include "DadU/Src/Opcodes.h"

const scOpInfo scOpTable[kOpcodeCount] = {
#define SC_OPCODE_INFO(name, operands, sizeA, sizeB, wideWords, meaning) \
  {#name, operands, sizeA, sizeB, wideWords, meaning},
    SC_OPCODE_LIST(SC_OPCODE_INFO)
#undef SC_OPCODE_INFO
};

const char* scOpName(int opcode) {
  return opcode >= 0 && opcode < kOpcodeCount ? scOpTable[opcode].mnemonic : "?";
}
