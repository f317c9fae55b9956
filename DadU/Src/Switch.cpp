// The switch statement, read twice. The first pass writes one comparison and JTRUE
// per case label, then the jump taken when nothing matches; it steps over the bodies
// token by token, braces counted, so a switch nested n deep is compiled once and not
// 2^n times, and whatever reading the case values changed (frame offset, symbols,
// temporaries, the initialisation chain) is put back. The second pass writes
// the bodies behind the comparisons and points the jumps at them. Case values keep
// the code of the first pass, so a call in a case value is chained like any other.
//
// Each label's statements are a scope of their own: a declaration directly under a
// label gives its stack back at the end of that label's statements, so a case that
// is jumped over leaves nothing to give back and a fall-through gives back only once.
#include <cstring>
#include <vector>

#include "DadU/Src/Compiler.h"
#include "DadU/Src/Definition.h"
#include "DadU/Src/Dict.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Opcodes.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vars.h"
#include "DadU/Src/Vcpu.h"
#include "DadU/Src/Vcpucode.h"

namespace {

// At most 999 case labels: the 1000th is refused, as scripts have always seen.
constexpr int kMaxCaseCount = 999;
constexpr int32_t kPatched = -1;

void PeekNext() {
  sciNext();
  sciBack();
}

void ExpectColon() {
  sciNext();
  if (!sciIs(":")) scFail(kErrorParse, "`:' missing");
}

// The statements of one label, up to its break, the next label or the closing "}"
// (the label or "}" is left to be read). Declarations among them give their stack back
// before the break's jump and before the next label. With a break, its jump is emitted
// and its position returned; kPatched otherwise.
int32_t ReadLabelStatements(void* inside, bool isDefault) {
  scSymbolEntry* const head = scSymbolDict->head;
  const int32_t frameOffset = scState.frame_offset;
  bool isBreak = false;
  for (;;) {
    PeekNext();
    if (sciIs("}")) break;
    if (sciIs("break")) {
      sciNext();
      sciNext();
      if (!sciIs(";")) scFail(kErrorParse, "`;' missing");
      isBreak = true;
      break;
    }
    if (sciIs("case") || sciIs("default")) {
      if (isDefault) scFail(kErrorInternal, "Internal compiler error (switch/default)");
      break;
    }
    sciReadStatement(inside);
  }
  sciCloseScope(head);
  SC_CHECK(scState.frame_offset == frameOffset, "sciReadSwitch:frame");
  if (!isBreak) return kPatched;
  scValue none{};
  return sciEmitJump(uint32_t(scOp::JMP), &none);
}

// First pass: steps over one label's statements up to the next label of this switch or
// its closing "}" (left to be read). Labels of nested switches sit inside their braces.
// What the bodies hold is checked when the second pass compiles them.
void SkipLabelStatements(bool isDefault) {
  int depth = 0;
  for (;;) {
    PeekNext();
    if (depth == 0) {
      if (sciIs("}")) return;
      if (sciIs("case") || sciIs("default")) {
        if (isDefault) {
          sciNext();  // the error names the label's line
          scFail(kErrorParse, "default expected to be last in switch");
        }
        return;
      }
    }
    sciNext();
    if (sciIs("{")) ++depth;
    if (sciIs("}")) --depth;
  }
}

// The labels' jumps: entry k the JTRUE of case k in the first pass, the break of case
// k in the second (kPatched once its body start is known and it has no break); the
// results hold the registers the comparisons left their results in.
struct CaseTable {
  std::vector<int32_t> jumps;
  std::vector<scValue> results;
};

// First pass: the comparisons, one per case; the bodies are read only to find the
// labels. Returns the position after the last comparison.
int32_t ReadComparisons(CaseTable* table, scValue* selector, scValue* const* registers) {
  int32_t scanAt = scCode_Pos;
  bool hasDefault = false;
  for (;;) {
    sciNext();
    if (sciIs("}")) return scanAt;
    if (hasDefault && (sciIs("case") || sciIs("default")))
      scFail(kErrorParse, "default expected to be last in switch");
    if (sciIs("case")) {
      if (static_cast<int>(table->jumps.size()) == kMaxCaseCount)
        scFail(kErrorInternal, "Too many cases in switch (max:%d)", kMaxCaseCount + 1);
      scCode_Pos = scCode.length = scanAt;
      std::memcpy(scvalRegisters, registers, sizeof scvalRegisters);
      // The comparison's code stays: calls in a case value are chained for real.
      --scState.discard_depth;
      const int32_t stackMark = scState.frame_offset;
      scValue value{};
      sciReadNestedExpression(&value, 1);
      scvalPutToRegister(&value, 1);
      scEmit(uint32_t(scOp::CMPE), &value, selector);
      scvalConvToInt(&value);
      sciReleaseTemporaries(stackMark);  // in the comparison's code, which stays
      ++scState.discard_depth;
      table->jumps.push_back(sciEmitJump(uint32_t(scOp::JTRUE), &value));
      table->results.push_back(value);
      scanAt = scCode_Pos;
      if (!sciIs(":")) scFail(kErrorParse, "`:' missing");
    } else if (sciIs("default")) {
      ExpectColon();
      hasDefault = true;
    } else {
      scFail(kErrorParse, "Parse error at %s", sciLexeme());
    }
    SkipLabelStatements(hasDefault);
  }
}

// Second pass: the bodies, each label's comparison pointed at its body's start.
void ReadBodies(void* inside, CaseTable* table, int32_t* finalJump) {
  std::vector<int32_t> defaultBreaks;
  size_t caseIndex = 0;
  for (;;) {
    sciNext();
    if (sciIs("}")) break;
    scvcpuAlign();
    const int32_t bodyStart = scCode_Pos;
    if (sciIs("case")) {
      SC_CHECK(caseIndex < table->jumps.size(), "sciReadSwitch:case");
      // The value is read again only to pass it; what the reading changed goes back.
      const scDiscardSnapshot snapshot = sciTakeSnapshot();
      ++scState.discard_depth;
      scValue value{};
      sciReadTopExpression(&value, 1);
      --scState.discard_depth;
      sciRestoreSnapshot(snapshot);
      if (!sciIs(":")) scFail(kErrorParse, "`:' missing");
      scCode_Pos = scCode.length = bodyStart;
      sciPatchJump(table->jumps[caseIndex], uint32_t(scOp::JTRUE), &table->results[caseIndex], bodyStart);
      table->jumps[caseIndex] = ReadLabelStatements(inside, false);
      ++caseIndex;
    } else if (sciIs("default")) {
      ExpectColon();
      scValue none{};
      sciPatchJump(*finalJump, uint32_t(scOp::JMP), &none, bodyStart);
      *finalJump = kPatched;
      defaultBreaks.push_back(ReadLabelStatements(inside, true));
    } else {
      scFail(kErrorParse, "Parse error at %s", sciLexeme());
    }
  }
  scvcpuAlign();
  scValue none{};
  for (int32_t at : table->jumps) sciPatchJump(at, uint32_t(scOp::JMP), &none, scCode_Pos);
  for (int32_t at : defaultBreaks) sciPatchJump(at, uint32_t(scOp::JMP), &none, scCode_Pos);
  sciPatchJump(*finalJump, uint32_t(scOp::JMP), &none, scCode_Pos);
}

}  // namespace

void sciReadSwitch(void* inside) {
  sciNext();  // switch
  sciNext();
  if (!sciIs("(")) scFail(kErrorParse, "`%s' instead of `(' required after switch", sciLexeme());
  const int32_t stackMark = scState.frame_offset;
  scValue selector{};
  sciReadTopExpression(&selector, 1);
  scvalPutToRegister(&selector, 1);
  sciReleaseTemporaries(stackMark);
  if (!sciIs(")")) scFail(kErrorParse, "`)' missing");
  sciNext();
  if (!sciIs("{")) scFail(kErrorParse, "`{' missing");

  scValue* registers[kRegisterCount];
  std::memcpy(registers, scvalRegisters, sizeof registers);
  scLexPos bodyStart;
  sclexSavePos(scCurrentLexer, &bodyStart);
  const scDiscardSnapshot snapshot = sciTakeSnapshot();
  ++scState.discard_depth;
  CaseTable table;
  const int32_t scanAt = ReadComparisons(&table, &selector, registers);
  --scState.discard_depth;
  sciRestoreSnapshot(snapshot);
  scCode_Pos = scCode.length = scanAt;
  scValue none{};
  int32_t finalJump = sciEmitJump(uint32_t(scOp::JMP), &none);

  sclexRestorePos(&bodyStart);
  ReadBodies(inside, &table, &finalJump);
  PeekNext();
}
