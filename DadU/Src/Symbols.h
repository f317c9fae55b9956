// The records the DadU compiler shares between its passes: the address part, the type
// record, the symbol record, the value record and the dictionary cell, with their flag
// and kind constants.
//
// Everything here lives in compile-time memory (Memory.h) and dies with the compile,
// except what the host registers before a compile (header texts, host symbols). The
// operations over these records are in Dict.h (dictionaries), Types.h (type queries) and
// Vars.h (values, registers and conversions).
#pragma once

#include <cstdint>

struct scSymbolEntry;

// Where a symbol or a value lives. A symbol's address part is copied whole into a value.
struct scAdr {
  int32_t address;  // register, area offset, code offset, host address; -1 not placed
  uint32_t flags;   // adr* bits below
  // The constant of a value: an int, a 16.16 fixed or a float in the first word, a
  // double in both. In a symbol the first word holds an import's dispatcher (0..15).
  union {
    int32_t i;
    float f;
    double d;
    uint32_t words[2];
  } val;
};

// Address flags. The memory area is in the low three bits; the rest are single bits.
constexpr uint32_t adrAREA = 0x07;       // 0 none, 1 constants, 2 data, 3 frame,
constexpr uint32_t adrPOINTER = adrAREA; //   4 through register `address`, 5 code
constexpr uint32_t adrCONSTANT = 0x08;   // known while compiling
constexpr uint32_t adrIMMEDIATE = adrCONSTANT;
constexpr uint32_t adrREGISTER = 0x10;   // `address` is a register number
constexpr uint32_t adrIMPORT = 0x20;     // the slot holds a host address
constexpr uint32_t adrIMPORTED = adrIMPORT;
constexpr uint32_t adrTYPE = 0x40;       // the symbol names a struct, class or script type
constexpr uint32_t adrTYPENAME = adrTYPE;
constexpr uint32_t adrSCRIPT = 0x80;     // a slot of a script declaration
constexpr uint32_t adrADDRESS = 0x100;   // the value stands for its location's address

// Memory areas (adr.flags & adrAREA).
constexpr uint32_t areaNONE = 0;
constexpr uint32_t areaCONST = 1;
constexpr uint32_t areaDATA = 2;
constexpr uint32_t areaFRAME = 3;
constexpr uint32_t areaREGISTER = 4;  // the object lies at the address held in a register
constexpr uint32_t areaCODE = 5;

// A type: a kind with flags, a declarator string and a link to its base.
//
// The declarator string (`params`) is read left to right, outermost first:
//   "*" pointer to, "&" reference to, "[]" array of unknown length (a pointer),
//   "[N]" array of N, "(list)" function returning. The list holds the parameters
//   separated by ",": the symbol record's address in lower-case hex, optionally
//   "=" and the hex address of its default value record, or "..." for varargs.
// null and "" both mean the unmodified type.
struct scTypeDesc {
  uint32_t flags;      // kind in typTYPE, modifier bits above
  char* params;        // declarator string, or null
  // typPREDEFINED: index into scBaseTypes; typUSERDEFINED: the symbol of the type name;
  // typSTRUCT, typSCRIPT: the first member (members follow through `next`).
  union {
    intptr_t index;
    scSymbolEntry* symbol;
  } main;
};
using scType = scTypeDesc;

constexpr uint32_t typTYPE = 0x0F;
constexpr uint32_t typPREDEFINED = 0;
constexpr uint32_t typUSERDEFINED = 1;
constexpr uint32_t typSTRUCT = 2;
constexpr uint32_t typSCRIPT = 8;
constexpr uint32_t typCONST = 0x10;
constexpr uint32_t typUNSIGNED = 0x20;
constexpr uint32_t typSTATIC = 0x40;
constexpr uint32_t typREGISTER = 0x80;

// Value kinds: the index of a base type is its kind; three kinds follow the table.
enum : int {
  valINT = 0,
  valLONG = 1,
  valCHAR = 2,
  valFIXED = 3,
  valFLOAT = 4,
  valDOUBLE = 5,
  valSHORT = 6,
  valREGISTER = 7,
  valVOID = 8,
  valPOINTER = 9,
  valSTRUCT = 10,
  valSCRIPT = 11,
};

// Everything the compiler knows by name, the preprocessor's macros and the host's
// registrations.
//
// Macro records keep the length of their parameter-list text in adr.address, the
// with-parameters flag (1) in type.flags and the stored text in `data`. A registered
// header keeps its text in `data`.
struct scSymbolEntry {
  scAdr adr;
  char* name;           // owned; null for a nameless struct declaration
  char* import_name;    // host name of an import, or null
  int32_t param_size;   // bytes of a function's parameter block (with `this`)
  scTypeDesc type;
  scSymbolEntry* next;  // next record of the dictionary or member list
  scSymbolEntry* owner; // struct, class or script holding a data member, or null
  void* data;           // macro text, header text, the struct being read for `this`
};
using scSymbol = scSymbolEntry;

// One operand or intermediate result of an expression.
//
// By adr.flags:
//  - area 0, adrCONSTANT: a constant in adr.val (address -1);
//  - area 0, adrREGISTER: the value is in register adr.address (a pair for 8 bytes);
//  - area 1..3, 5, adrCONSTANT: the object at offset adr.address of that area;
//  - area 4, adrREGISTER: the object at the address held in register adr.address;
//  - adrADDRESS: the record stands for its location's address (string constants).
struct scValue {
  scAdr adr;
  scTypeDesc type;
  scSymbolEntry* sym;  // the symbol the value was read from, or null
};

// A dictionary: one cell holding the newest record; records follow through `next`.
struct scDictionary {
  scSymbolEntry* head;
};
