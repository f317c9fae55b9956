// The compile driver: sets the compile state up, reads the statements, closes the
// initialisation code and lays the image out.
//
// Image layout, in order: the 72-byte header, the chunks ("TITL", "AUTH", "END!"), the
// export table, the import table, the code, the data-init table and the constant area.
// The import table ends in one zero byte with no padding after it, so the code and
// everything behind it start one past a multiple of 4; readers take those words as
// unaligned data. The init code runs from code offset 0: an ENTER, the top-level code
// between function bodies joined by jumps, LEAVE RET; a text without any is one RET.
#include "DadU/Src/Compiler.h"

#include <cstring>
#include <string>
#include <vector>

#include "DadU/Src/Definition.h"
#include "DadU/Src/Dict.h"
#include "DadU/Src/Error.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Opcodes.h"
#include "DadU/Src/Preproc.h"
#include "DadU/Src/ScriptSpace.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vars.h"
#include "DadU/Src/Vcpucode.h"

scCompileState scState;
int32_t scStackSizeOption = kDefaultStackSize;

namespace {

constexpr int32_t kCodeCapacity = 4090;
constexpr int32_t kTableCapacity = 1023;

void EmitPlain(scOp opcode) { scEmit(static_cast<uint32_t>(opcode), nullptr, nullptr); }

void AppendChunk(scBuffer* image, const char* id, const char* text) {
  scBuf_Append(image, 4, id);
  scbufAppendWord(image, scRoundUp4(static_cast<int32_t>(std::strlen(text)) + 1));
  scBuf_AppendString(image, text);
  scBuf_Align4(image);
}

// Offset + size of every global variable and static local, the largest of them.
int64_t DataSize() {
  int64_t size = 0;
  for (scSymbolEntry* symbol = scSymbolDict->head; symbol; symbol = symbol->next) {
    if ((symbol->adr.flags & adrAREA) != areaDATA) continue;
    const int64_t end = int64_t{symbol->adr.address} + sctypSizeOf(&symbol->type);
    if (end > size) size = end;
  }
  return size;
}

// init_link 0 and nothing after the ENTER: the init code is a lone RET. Code emitted
// since the last resume: LEAVE RET end it where it stands. Otherwise the chain's last
// open jump becomes the LEAVE RET.
void CloseInitCode() {
  if (scState.init_link == 0 && scCode_Pos == 4) {
    scCode_Pos = 0;
    EmitPlain(scOp::RET);
    scvcpuAlign();
    scCode.length = 4;
  } else if (scCode_Pos != scState.init_resume) {
    EmitPlain(scOp::LEAVE);
    EmitPlain(scOp::RET);
    scvcpuAlign();
  } else {
    const int32_t end = scCode_Pos;
    scCode_Pos = scState.init_link;
    EmitPlain(scOp::LEAVE);
    EmitPlain(scOp::RET);
    scvcpuAlign();
    scCode.length = end;
  }
  scCode_Pos = scCode.length;
}

// An exported name resolved: what the export table and the size chunk say of it.
struct ExportEntry {
  const char* name;
  int32_t address;    // code offset of a function, data offset of a variable
  int32_t paramSize;  // a function's parameter-block bytes; -1 for a variable
  int32_t size;       // a function's parameter-block bytes; a variable's size
};

// Only a defined function or a global variable can be exported: an import's address is
// a slot of the import table and a member's an offset inside its struct, which the host
// would take for a code or data offset.
bool IsExportable(const scSymbolEntry* symbol) {
  if (symbol->adr.flags & adrIMPORT) return false;
  const uint32_t area = symbol->adr.flags & adrAREA;
  if (sctypIsFunction(&symbol->type)) return area == areaCODE && symbol->adr.address >= 0;
  return area == areaDATA;
}

// The symbol an exported name stands for: a symbol of the compile, or a member named
// "struct.member".
scSymbolEntry* FindExport(const char* name) {
  scSymbolEntry* symbol = scdicFind(scSymbolDict->head, name);
  if (!symbol) {
    const char* point = std::strchr(name, '.');
    if (!point) scFail(kErrorDeclaration, "Unable to export %s!", name);
    const std::string structName(name, point);
    scSymbolEntry* structure = scdicFind(scTypeDict->head, structName.c_str());
    if (!structure) scFail(kErrorDeclaration, "Structure %s does not exist!", structName.c_str());
    if (structure->type.flags != typSTRUCT) scFail(kErrorDeclaration, "%s is not a structure!", name);
    symbol = scdicFind(structure->type.main.symbol, point + 1);
    if (!symbol || !sctypIsFunction(&symbol->type)) scFail(kErrorDeclaration, "Unable to export %s!", name);
  }
  if (!IsExportable(symbol)) scFail(kErrorDeclaration, "Unable to export %s!", name);
  return symbol;
}

std::vector<ExportEntry> ResolveExports() {
  std::vector<ExportEntry> exports;
  for (scSymbolEntry* entry = scState.export_list->head; entry; entry = entry->next) {
    const scSymbolEntry* symbol = FindExport(entry->name);
    const bool isFunction = sctypIsFunction(&symbol->type);
    exports.push_back({entry->name, symbol->adr.address, isFunction ? symbol->param_size : -1,
                       isFunction ? symbol->param_size : sctypSizeOf(&symbol->type)});
  }
  return exports;
}

// "VSIZ": one word per export entry, in table order: the size of a variable (the host
// writes "self" only into a 4-byte one) or a function's parameter bytes. Written only
// when a variable is exported.
void AppendSizeChunk(scBuffer* image, const std::vector<ExportEntry>& exports) {
  bool hasVariable = false;
  for (const ExportEntry& entry : exports) hasVariable |= entry.paramSize < 0;
  if (!hasVariable) return;
  scBuf_Append(image, 4, "VSIZ");
  scbufAppendWord(image, static_cast<int32_t>(exports.size() * 4));
  for (const ExportEntry& entry : exports) scbufAppendWord(image, entry.size);
}

void WriteExports(scBuffer* image, const std::vector<ExportEntry>& exports) {
  for (const ExportEntry& entry : exports) {
    scBuf_AppendString(image, entry.name);
    scBuf_Align4(image);
    scbufAppendWord(image, entry.address);
    scbufAppendWord(image, entry.paramSize);
  }
  scBuf_AppendString(image, "");
  scBuf_Align4(image);
}

// The exit code, after the init code and the function bodies: ENTER, the destructor
// calls of global objects once structs with destructors can be declared, LEAVE RET.
// Returns its code offset.
int32_t WriteExitCode() {
  const int32_t exitEntry = scCode_Pos;
  EmitPlain(scOp::ENTER);
  // Global and static struct objects are destroyed, the newest first.
  std::memset(scvalRegisters, 0, sizeof scvalRegisters);
  for (scSymbolEntry* symbol = scSymbolDict->head; symbol; symbol = symbol->next)
    if (sciDestructorOf(symbol)) scsymCountAndDestruct(symbol);
  EmitPlain(scOp::LEAVE);
  EmitPlain(scOp::RET);
  scvcpuAlign();
  return exitEntry;
}

// The export table and everything after it, with their offsets and sizes in the header.
void AppendAreas(scBuffer* image, scScript* header, const std::vector<ExportEntry>& exports) {
  header->magic = kImageMagic;
  header->cpu = kImageCpu;
  header->version = kImageVersion;
  header->chunksOffset = kImageHeaderSize;
  header->headerEnd = kImageHeaderEnd;
  scBuf_Align4(image);
  header->exportsOffset = static_cast<uint32_t>(image->length);
  WriteExports(image, exports);
  scBuf_AppendString(&scState.imports, "");
  scBuf_Align4(image);
  header->importsOffset = static_cast<uint32_t>(image->length);
  scBuf_Append(image, scState.imports.length, scState.imports.data);
  header->codeOffset = static_cast<uint32_t>(image->length);
  header->codeSize = static_cast<uint32_t>(scCode.length);
  scBuf_Append(image, scCode.length, scCode.data);
  header->initTableOffset = static_cast<uint32_t>(image->length);
  scBuf_Append(image, scState.initTable.length, scState.initTable.data);
  scbufAppendWord(image, 0);
  scbufAppendWord(image, 0);
  header->constsOffset = static_cast<uint32_t>(image->length);
  header->constsSize = static_cast<uint32_t>(scConstArea.length);
  scBuf_Append(image, scConstArea.length, scConstArea.data);
  header->imageSize = static_cast<uint32_t>(image->length);
}

}  // namespace

const char* sciLexeme() {
  return scCurrentLexer && scCurrentLexer->lexeme ? scCurrentLexer->lexeme : "";
}

bool sciIs(const char* text) { return std::strcmp(sciLexeme(), text) == 0; }

bool sciTryNext() { return sclexNext(scCurrentLexer) != 0; }

void sciNext() {
  if (!sciTryNext()) scFail(kErrorParse, "Parse error");
}

void sciBack() { sclexBack(scCurrentLexer); }

bool sciIsPunctuation(int c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 ||
         (c >= 123 && c <= 126);
}

scLexer* sciBeginCompile(scLexer* lines) {
  scState = scCompileState{};
  scState.stack_size = scStackSizeOption;
  scCompilePhase = scPHASE_PREPROCESS;
  scLexer* lexer = scppRun(lines);
  scCompilePhase = scPHASE_COMPILE;
  scCurrentLexer = lexer;

  scTypeDict = scdicNew();
  scSymbolDict = scdicNew();
  scState.export_list = scdicNew();
  scState.temporaries = scdicNew();
  // A compile that failed inside a struct body left the current struct set.
  scThisSymbol.type.main.symbol = nullptr;
  scThisSymbol.data = nullptr;
  scState.data_top = 4;
  scvcpuBegin();
  scBuf_Init(&scState.imports, kCodeCapacity);
  scBuf_Init(&scState.initTable, kTableCapacity);
  scBuf_Init(&scConstArea, kTableCapacity);
  std::memset(scvalRegisters, 0, sizeof scvalRegisters);
  sclexSetPos(lexer, 0, 0);

  EmitPlain(scOp::ENTER);
  scvcpuAlign();
  return lexer;
}

scScript* sciFinishCompile() {
  CloseInitCode();
  for (scSymbolEntry* type = scTypeDict->head; type; type = type->next) {
    if ((type->type.flags & typTYPE) == typSTRUCT) sciCheckDefined(type->name, type->type.main.symbol);
  }
  if (scState.stack_size < 0 || scState.stack_size > kMaxTypeSize)
    scFail(kErrorDeclaration, "Stack of %d bytes, at most %lld", scState.stack_size,
           static_cast<long long>(kMaxTypeSize));

  scBuffer image;
  scBuf_Init(&image, kCodeCapacity);
  scBuf_Append(&image, kImageHeaderSize, std::string(kImageHeaderSize, '\0').data());
  AppendChunk(&image, "TITL", scppTitle);
  AppendChunk(&image, "AUTH", scppAuthor);
  sciCheckDefined(nullptr, scSymbolDict->head);
  const std::vector<ExportEntry> exports = ResolveExports();
  AppendSizeChunk(&image, exports);
  scBuf_Append(&image, 4, "END!");

  scScript header{};
  header.exitEntry = static_cast<uint32_t>(WriteExitCode());
  const int64_t dataSize = DataSize();
  if (dataSize > kMaxTypeSize)
    scFail(kErrorDeclaration, "Global data of %lld bytes, at most %lld",
           static_cast<long long>(dataSize), static_cast<long long>(kMaxTypeSize));
  header.dataSize = static_cast<uint32_t>(dataSize);
  header.stackSize = static_cast<uint32_t>(scState.stack_size);
  AppendAreas(&image, &header, exports);
  std::memcpy(image.data, &header, sizeof header);

  const uint32_t address =
      scSpace_Init() ? scSpace_Alloc(static_cast<uint32_t>(image.length)) : 0;
  if (address == 0) scFail(kErrorInternal, "No room in the script space for the image");
  std::memcpy(scSpace_Host(address), image.data, static_cast<size_t>(image.length));
  scMem_FreeAll();
  scCurrentLexer = nullptr;
  scCompilePhase = scPHASE_IDLE;
  return reinterpret_cast<scScript*>(scSpace_Host(address));
}

scScript* scCompile_Lines(scLexer* lines) {
  sciBeginCompile(lines);
  sciReadBlock(nullptr);
  return sciFinishCompile();
}

void sciReadBlock(void* inside) {
  for (;;) {
    if (!sciTryNext()) {
      if (!inside) return;
      scFail(kErrorParse, "Parse error at %s", " end of file");
    }
    sciBack();
    if (sciIs("}")) {
      sciNext();  // so the error names the line of the "}"
      if (!inside) scFail(kErrorParse, "`}' without `{'");
      return;
    }
    sciReadStatement(inside);
  }
}

void sciCheckDefined(const char* structName, scSymbolEntry* first) {
  for (scSymbolEntry* symbol = first; symbol; symbol = symbol->next) {
    if (!sctypIsFunction(&symbol->type) || symbol->adr.address >= 0 ||
        (symbol->adr.flags & adrIMPORT))
      continue;
    if (structName)
      scFail(kErrorDeclaration, "Function `%s.%s' declared and not defined!", structName,
             symbol->name);
    scFail(kErrorDeclaration, "Function `%s' declared and not defined!", symbol->name);
  }
}

void sciInitChain(int mode) {
  scvcpuAlign();
  if (mode == 0) {
    if (scCode_Pos != scState.init_resume) {
      scState.init_link = scCode_Pos;
      scValue target;
      scvalMakeInt(&target, 0);
      scEmit(static_cast<uint32_t>(scOp::JMP), &target, nullptr);
    }
  } else if (scState.init_link != 0) {
    scState.init_resume = scCode_Pos;
    scValue target;
    scvalMakeInt(&target, scState.init_resume);
    sciEmitAt(scState.init_link, static_cast<uint32_t>(scOp::JMP), &target, nullptr);
    scCode_Pos = scCode.length = scState.init_resume;
  }
  scvcpuAlign();
}

void sciEmitAt(int32_t at, uint32_t opcode, scValue* a, scValue* b) {
  const int32_t end = scCode_Pos;
  const int32_t length = scCode.length;
  scCode_Pos = at;
  scEmit(opcode, a, b);
  scCode_Pos = end;
  scCode.length = length;
}
