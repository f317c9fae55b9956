// Fixture of the expression tests: compiles expression statements against globals it
// declares itself (the statement compiler is not needed), writes the image with the real
// driver and runs its init code on the virtual CPU, or returns the code or the error.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "DadU/Src/Compiler.h"
#include "DadU/Src/Declare.h"
#include "DadU/Src/Dict.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Expr.h"
#include "DadU/Src/Instance.h"
#include "DadU/Src/Preproc.h"
#include "DadU/Src/ScriptSpace.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vars.h"
#include "DadU/Src/Vcpu.h"
#include "DadU/Src/Vcpucode.h"
#include "FrontEndFixture.h"
#include "tests/DadU/Src/ScriptGlobals.h"
#include "tests/DadU/Src/VcpuAsm.h"

class ExprTest : public FrontEndTest {
 protected:
  // The globals every case may use; S is struct { int a, b; } and T struct { int a; },
  // made by hand as the struct reader would, and g a host function.
  static constexpr const char* kGlobals =
      "int x, y, z, n, t[4], m[2][3]; unsigned u, v; double d, e; float f; fixed q; char c;"
      " short s; int *p; char *cp; const char *k; const int ci; S s1, s2, *ps; T t1; int g();";

  void TearDown() override {
    scInstance_Release(instance_);
    if (image_) scSpace_Free(scSpace_AddressOf(image_));
    FrontEndTest::TearDown();
  }

  // A fresh compile for the next row of a table.
  void Reset() {
    TearDown();
    SetUp();
    instance_ = nullptr;
    image_ = nullptr;
  }

  // Declares the globals one after another in the data area, 4-byte aligned, then reads
  // the statements up to the end: each an expression ended by ";" with a clean register
  // table, its value unused. The code of the statements lies between codeStart_ and codeEnd_.
  void CompileStatements(const std::string& statements) {
    const std::string text = std::string(kGlobals) + " $\n" + statements;
    sciBeginCompile(scppLinesFromText(text.c_str()));
    Struct("S", {"a", "b"});
    Struct("T", {"a"});
    for (;;) {
      sciNext();
      if (sciIs("$")) break;
      sciBack();
      scriptglobals::ReadDeclaration();
    }
    codeStart_ = scCode_Pos;
    while (sciTryNext()) {
      std::memset(scvalRegisters, 0, sizeof scvalRegisters);
      scValue value{};
      sciReadExpression(&value, 0);  // a statement's value is not used
      if (!sciIs(";")) scFail(kErrorParse, "test: `;' expected");
    }
    scvcpuAlign();
    codeEnd_ = scCode_Pos;
    code_.assign(scCode.data + codeStart_, scCode.data + codeEnd_);
    globals_.clear();
    for (scSymbolEntry* symbol = scSymbolDict->head; symbol; symbol = symbol->next)
      globals_.push_back({symbol->name, symbol->adr.address, sctypGetValType(&symbol->type),
                          (symbol->type.flags & typUNSIGNED) != 0});
    image_ = sciFinishCompile();
  }

  // "" when the statements compile and run; else the compile error or runtime error.
  std::string Run(const std::string& statements) {
    const std::string error = ErrorOf([&] { CompileStatements(statements); });
    if (!error.empty()) return error;
    instance_ = scInstance_Alloc(image_);
    if (!instance_) return "no instance";
    scError_Clear();
    scRun_At(instance_, image_->initEntry, 0, nullptr);
    return scError_Number == 0 ? "" : scError_Message;
  }

  // The statements' code, one instruction per "; ".
  std::string Code(const std::string& statements) {
    const std::string error = ErrorOf([&] { CompileStatements(statements); });
    if (!error.empty()) return error;
    std::string text = vcpuasm::Disassemble(code_);
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
      text.replace(at, 1, "; ");
    return text;
  }

  // A global's value after Run, as a double: ints signed (unsigned ones unsigned), chars
  // and shorts as the machine's zero-extending moves leave them, fixed scaled.
  double Global(const std::string& name) const {
    for (const GlobalSlot& slot : globals_) {
      if (name != slot.name) continue;
      const uint8_t* at = scSpace_Host(scInstance_Registers(instance_)[R_DATA]) + slot.offset;
      int32_t word;
      std::memcpy(&word, at, 4);
      switch (slot.kind) {
        case valCHAR: return at[0];
        case valSHORT: return static_cast<uint16_t>(word);
        case valFIXED: return word / 65536.0;
        case valFLOAT: { float value; std::memcpy(&value, at, 4); return value; }
        case valDOUBLE: { double value; std::memcpy(&value, at, 8); return value; }
        default: return slot.isUnsigned ? static_cast<double>(static_cast<uint32_t>(word)) : word;
      }
    }
    ADD_FAILURE() << "no global " << name;
    return 0;
  }

  scScript* image_ = nullptr;
  scInstance* instance_ = nullptr;

 private:
  struct GlobalSlot {
    std::string name;
    int32_t offset;
    int kind;
    bool isUnsigned;
  };

  static void Struct(const char* name, std::initializer_list<const char*> members) {
    scSymbolEntry* structure = scdicAddSymbol(scTypeDict, name, -1, typSTRUCT, nullptr);
    structure->adr.flags = adrTYPE;
    scSymbolEntry** link = &structure->type.main.symbol;
    int32_t offset = 0;
    for (const char* member : members) {
      auto* record = static_cast<scSymbolEntry*>(scMem_Alloc(sizeof(scSymbolEntry)));
      record->name = scMem_Strdup(member);
      record->adr.address = offset;
      offset += 4;
      *link = record;
      link = &record->next;
    }
  }

  int32_t codeStart_ = 0;
  int32_t codeEnd_ = 0;
  std::vector<uint8_t> code_;
  std::vector<GlobalSlot> globals_;
};
