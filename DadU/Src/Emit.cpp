// The compiler's one entry into the encoder. It sits alone in its file so that a test
// of the value operations can put a recorder of its own in its place without also
// replacing the encoder (a static library member is linked only when needed).
#include "DadU/Src/Vars.h"
#include "DadU/Src/Vcpucode.h"

void scEmit(uint32_t opcode, scValue* a, scValue* b) { scvcpuEmit(opcode, a, b); }
