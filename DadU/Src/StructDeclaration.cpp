// Struct and class declarations: the name, the member list in declaration order, the
// byte offsets of data members, and member functions declared, defined in place or
// imported from the host, overloaded, with constructors, destructors and operators.
// `class` and `struct` differ in nothing; access labels are read and ignored.
//
// A top-level struct enters the type names as soon as its name is read, so a typedef
// of it or a declaration that names no variable leaves it known; a nested one is a
// member of the struct around it.
//
// A script declaration describes another compiled script: every member is a 4-byte
// slot of a script object from offset 12 on, and nothing is defined here. Member
// functions of a struct nested in a script get slots of the script too, under names
// qualified with the structs around them (B.K.f).
#include <cstring>
#include <string>

#include "DadU/Src/Call.h"
#include "DadU/Src/Compiler.h"
#include "DadU/Src/Declare.h"
#include "DadU/Src/Definition.h"
#include "DadU/Src/Dict.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Lexer.h"
#include "DadU/Src/Types.h"

namespace {

void PeekNext() {
  sciNext();
  sciBack();
}

[[noreturn]] void ParseErrorAt() { scFail(kErrorParse, "Parse error at %s", sciLexeme()); }

scSymbolEntry* CurrentStruct() { return scThisSymbol.data ? scThisSymbol.type.main.symbol : nullptr; }

bool IsStructOrScript(const scTypeDesc* type) {
  const int kind = sctypGetValType(type);
  return kind == valSTRUCT || kind == valSCRIPT;
}

// The members of one struct as they are read: the list's tail and the running offset.
struct MemberList {
  scSymbolEntry* structure;
  scSymbolEntry* tail;
  int64_t offset;
};

// Every member names its struct as owner, so the struct is found from its own type,
// whose main is the first member.
void Append(MemberList* list, scSymbolEntry* member) {
  member->next = nullptr;
  member->owner = list->structure;
  if (list->tail)
    list->tail->next = member;
  else
    list->structure->type.main.symbol = member;
  list->tail = member;
}

// The script whose body is being read, with its slot counter, while a struct nested
// in it gives its member functions slots; null outside script bodies.
struct ScriptBody {
  MemberList* list;
  int32_t nextSlot;
};
ScriptBody* scriptBeingRead = nullptr;

bool IsInScript(const scSymbolEntry* current) {
  return current && ((current->type.flags & typTYPE) == typSCRIPT || (current->adr.flags & adrSCRIPT));
}

// A member function of a struct inside a script: a copy under the qualified name takes
// the script's next slot, and the member takes the same slot.
void GiveScriptSlot(const MemberList& list, scSymbolEntry* member) {
  if (!scriptBeingRead || !(list.structure->adr.flags & adrSCRIPT) || !sctypIsFunction(&member->type)) return;
  std::string prefix;
  for (const scSymbolEntry* outer = list.structure; outer && outer != scriptBeingRead->list->structure;
       outer = outer->owner)
    prefix = std::string(outer->name ? outer->name : "") + "." + prefix;
  auto* copy = static_cast<scSymbolEntry*>(scMem_Alloc(sizeof(scSymbolEntry)));
  *copy = *member;
  copy->name = scMem_Strdup((prefix + member->name).c_str());
  copy->adr.address = scriptBeingRead->nextSlot;
  member->adr.address = scriptBeingRead->nextSlot;
  scriptBeingRead->nextSlot += 4;
  Append(scriptBeingRead->list, copy);
  copy->owner = scriptBeingRead->list->structure;
}

// Step 5 of a member line, for every declarator of it: a member of the struct's own
// type, or of a struct that has no members yet, cannot be laid out.
void CheckComplete(const MemberList& list, const scSymbolEntry* member) {
  const scTypeDesc& type = member->type;
  if (type.flags != typUSERDEFINED || (type.params && type.params[0]) || !type.main.symbol) return;
  if (!IsStructOrScript(&type)) return;
  const scSymbolEntry* named = type.main.symbol;
  while (named && !(named->adr.flags & adrTYPE) && (named->type.flags & typTYPE) == typUSERDEFINED)
    named = named->type.main.symbol;
  if (named == list.structure)
    scFail(kErrorDeclaration, (list.structure->type.flags & typTYPE) == typSCRIPT
                                  ? "recursive declaration (script '%s' inside itself)"
                                  : "recursive declaration (struct '%s' inside itself)",
           list.structure->name);
  if (named && !named->type.main.symbol)
    scFail(kErrorDeclaration, "struct '%s' not fully specified", named->name ? named->name : "");
}

// Steps 6 and 7: the name, and no clash with an earlier member of that name.
void CheckName(const MemberList& list, const scSymbolEntry* member) {
  const std::string destructor = std::string("~") + list.structure->name;
  if (!sclexIsIdentifier(member->name) && destructor != member->name)
    scFail(kErrorDeclaration, "Invalid identifier `%s' in declaration", member->name);
  const bool isFunction = sctypIsFunction(&member->type);
  for (const scSymbolEntry* earlier = list.structure->type.main.symbol; earlier; earlier = earlier->next) {
    if (!earlier->name || std::strcmp(earlier->name, member->name) != 0) continue;
    if (!isFunction || !sctypIsFunction(&earlier->type) || scsSameSignature(&earlier->type, &member->type))
      scFail(kErrorDeclaration, "member `%s' already in structure", member->name);
  }
}

// Step 8: a data member takes the next offset its alignment allows.
void PlaceMember(MemberList* list, scSymbolEntry* member, bool isImported) {
  if (sctypIsFunction(&member->type)) {
    member->adr.address = -1;
    member->adr.flags = 0;
    return;
  }
  if (isImported) scFail(kErrorDeclaration, "A member variable (%s) cannot be imported", member->name);
  const int alignment = sctypInsistsAlignment(&member->type);
  if (alignment > 0) list->offset = (list->offset + alignment - 1) / alignment * alignment;
  member->adr.address = static_cast<int32_t>(list->offset);
  member->adr.flags = 0;
  list->offset += sctypSizeOf(&member->type);
  if (list->offset > kMaxTypeSize)
    scFail(kErrorDeclaration, "Struct `%s' above %lld bytes", list->structure->name,
           static_cast<long long>(kMaxTypeSize));
  member->owner = list->structure;
}

void AddMember(MemberList* list, scSymbolEntry* member, bool isImported) {
  CheckComplete(*list, member);
  CheckName(*list, member);
  PlaceMember(list, member, isImported);
  Append(list, member);
  GiveScriptSlot(*list, member);
}

// A nameless member line: a nested struct or script becomes a member itself. In a
// script, the nested struct has appended the copies of its member functions already.
void AddNested(MemberList* list, scSymbolEntry* member) {
  if (!IsStructOrScript(&member->type))
    scFail(kErrorDeclaration, "member name not specified in struct declaration");
  SC_CHECK((member->type.flags & typTYPE) == typUSERDEFINED, "scsGetStruct:userdefined");
  scSymbolEntry* nested = member->type.main.symbol;
  nested->owner = list->structure;
  Append(list, nested);
  sciNext();
  if (!sciIs(";")) ParseErrorAt();
}

// A member function's body right in the struct: compiled as a member of the struct,
// never inside another function's body.
void DefineInPlace(MemberList* list, scSymbolEntry* member, bool isImported) {
  if (isImported)
    scFail(kErrorDeclaration, "What? You want to define function `%s'? It's already imported!", member->name);
  if (scState.current_function)
    scFail(kErrorDeclaration, "Function '%s'in function definition", member->name);
  const scSymbolEntry savedThis = scThisSymbol;
  sciBack();
  sciReadDefinition(nullptr, member, list->structure);
  scThisSymbol = savedThis;
}

// member-line = access-label* "import" import-suffix* ( "~" name | declaration )
//               ( "," declarator )* ( ";" | body )
void ReadMemberLine(MemberList* list) {
  PeekNext();
  while (sciIs("public") || sciIs("private") || sciIs("protected")) {
    sciNext();
    sciNext();
    if (!sciIs(":")) ParseErrorAt();
    PeekNext();
  }
  bool isImported = false;
  int dispatcher = 0;
  char* importName = nullptr;
  if (sciIs("import")) {
    dispatcher = scvalReadImport(&importName);
    isImported = true;
    PeekNext();
  }
  const bool isDestructor = sciIs("~");
  if (isDestructor) sciNext();
  scSymbolEntry* member = scsReadDeclaration();
  if (!member) {
    sciNext();
    scFail(kErrorDeclaration, "not a type in type definition");
  }
  if (isDestructor && member->name) {
    const std::string name = std::string("~") + member->name;
    scMem_Free(member->name);
    member->name = scMem_Strdup(name.c_str());
  }
  if (!member->name) {
    AddNested(list, member);
    return;
  }
  member->import_name = importName;
  AddMember(list, member, isImported);
  sciNext();
  const bool isFunction = sctypIsFunction(&member->type);
  if (sciIs(",") && isFunction) scFail(kErrorDeclaration, "function can be declared one at a time!");
  const scTypeDesc base = member->type;
  while (sciIs(",")) {
    PeekNext();
    scSymbolEntry* further = scsReadDeclaratorOfType(&base);
    if (!further->name) scFail(kErrorDeclaration, "type name not specified in type definition");
    if (sctypIsFunction(&further->type)) scFail(kErrorDeclaration, "function can be declared one at a time!");
    AddMember(list, further, isImported);
    sciNext();
  }
  if (sciIs("{") && isFunction) {
    DefineInPlace(list, member, isImported);
  } else if (!sciIs(";")) {
    ParseErrorAt();
  }
  if (isImported) {
    if (!isFunction) scFail(kErrorDeclaration, "Member variables cannot be imported.");
    member->adr.flags = adrIMPORT | areaREGISTER;
    member->adr.val.i = dispatcher;
    sciPlaceParameters(member, list->structure, 0);
    member->adr.address = -1;
  }
}

// The struct of that name: found where it was declared before, or new.
scSymbolEntry* FindOrMakeStruct(const char* name) {
  scSymbolEntry* current = CurrentStruct();
  scSymbolEntry* found = current ? scdicFind(current->type.main.symbol, name) : scdicFind(scTypeDict->head, name);
  if (found) {
    if (sctypGetValType(&found->type) != valSTRUCT || !(found->adr.flags & adrTYPE))
      scFail(kErrorDeclaration, "`%s' already defined as non-structure", name);
    return found;
  }
  auto* structure = static_cast<scSymbolEntry*>(scMem_Alloc(sizeof(scSymbolEntry)));
  structure->name = scMem_Strdup(name);
  structure->adr.address = -1;
  structure->adr.flags = adrTYPE | (IsInScript(current) ? adrSCRIPT : 0);
  structure->type.flags = typSTRUCT;
  structure->owner = current;
  if (!current) scdicPushSymbol(scTypeDict, structure);
  return structure;
}

void SetUserDefined(scSymbolEntry* record, scSymbolEntry* structure) {
  record->type.flags = typUSERDEFINED;
  record->type.params = nullptr;
  record->type.main.symbol = structure;
}

// After the name: ";" leaves a forward declaration (false, the record names the type),
// "{" opens the body of a type that has none yet (true).
bool OpensBody(scSymbolEntry* record, scSymbolEntry* type) {
  sciNext();
  if (sciIs(";")) {
    sciBack();
    SetUserDefined(record, type);
    return false;
  }
  if (!sciIs("{")) ParseErrorAt();
  if (type->type.main.symbol) scFail(kErrorDeclaration, "duplicate definition of `%s'", type->name);
  return true;
}

// The member lines up to "}" with the type as the current struct, then the record
// names the type.
template <typename ReadLine>
void ReadBody(scSymbolEntry* record, MemberList* list, ReadLine readLine) {
  const scSymbolEntry savedThis = scThisSymbol;
  scThisSymbol.data = list->structure;
  scThisSymbol.type.main.symbol = list->structure;
  for (PeekNext(); !sciIs("}"); PeekNext()) readLine(list);
  sciNext();
  scThisSymbol = savedThis;
  SetUserDefined(record, list->structure);
}

}  // namespace

bool sciIsStructDeclaration(const scSymbolEntry* record) {
  return (record->type.flags & typTYPE) == typUSERDEFINED && !(record->type.params && record->type.params[0]) &&
         record->type.main.symbol && IsStructOrScript(&record->type);
}

// struct = ( "struct" | "class" ) name ( ";" | "{" member-line* "}" )
scSymbolEntry* scsReadStruct(scSymbolEntry* record) {
  SC_CHECK((record->type.flags & typTYPE) == 0, "scsGetStruct:type");
  sciNext();
  if (sciIs("{")) scFail(kErrorDeclaration, "Identifier required in struct declaration");
  if (!sclexIsIdentifier(sciLexeme()))
    scFail(kErrorDeclaration, "Invalid identifier `%s' in struct declaration", sciLexeme());
  scSymbolEntry* structure = FindOrMakeStruct(sciLexeme());
  if (!OpensBody(record, structure)) return record;
  structure->adr.address = -1;
  structure->type.flags = typSTRUCT;
  structure->type.params = nullptr;
  structure->param_size = 0;
  MemberList list{structure, nullptr, 0};
  ReadBody(record, &list, ReadMemberLine);
  return record;
}

namespace {

// script-member = declaration ( "," declarator )* ";"
void ReadScriptMemberLine(MemberList* list) {
  scSymbolEntry* member = scsReadDeclaration();
  if (!member) {
    sciNext();
    scFail(kErrorDeclaration, "not a type in type definition");
  }
  if (!member->name) {
    AddNested(list, member);
    return;
  }
  const scTypeDesc base = member->type;
  const bool isFunction = sctypIsFunction(&member->type);
  for (bool isFirst = true;; isFirst = false) {
    if (!isFirst) {
      PeekNext();
      member = scsReadDeclaratorOfType(&base);
      if (!member->name) scFail(kErrorDeclaration, "type name not specified in type definition");
      if (sctypIsFunction(&member->type)) scFail(kErrorDeclaration, "function can be declared one at a time!");
    }
    CheckComplete(*list, member);
    if (!sclexIsIdentifier(member->name))
      scFail(kErrorDeclaration, "Invalid identifier `%s' in declaration", member->name);
    if (scdicFind(list->structure->type.main.symbol, member->name))
      scFail(kErrorDeclaration, "member `%s' already in script", member->name);
    member->adr.address = scriptBeingRead->nextSlot;
    member->adr.flags = adrSCRIPT;
    scriptBeingRead->nextSlot += 4;
    Append(list, member);
    sciNext();
    if (sciIs(",") && isFunction) scFail(kErrorDeclaration, "function can be declared one at a time!");
    if (!sciIs(",")) break;
  }
  if (sciIs("{") && isFunction)
    scFail(kErrorDeclaration, "What? You want to define function `%s'? It'll come in the script!", member->name);
  if (!sciIs(";")) ParseErrorAt();
}

}  // namespace

// script = "script" name ( ";" | "{" script-member* "}" )
scSymbolEntry* scsReadScript(scSymbolEntry* record) {
  SC_CHECK((record->type.flags & typTYPE) == 0, "scsGetScript:type");
  scSymbolEntry* const current = CurrentStruct();
  if (IsInScript(current)) scFail(kErrorDeclaration, "script cannot be a member of script");
  sciNext();
  if (sciIs("{")) scFail(kErrorDeclaration, "Identifier required in script declaration");
  if (!sclexIsIdentifier(sciLexeme()))
    scFail(kErrorDeclaration, "Invalid identifier `%s' in script declaration", sciLexeme());
  scSymbolEntry* script = scdicFind(scTypeDict->head, sciLexeme());
  if (script && (sctypGetValType(&script->type) != valSCRIPT || !(script->adr.flags & adrTYPE)))
    scFail(kErrorDeclaration, "`%s' already defined as non-script", sciLexeme());
  if (!script) {
    script = static_cast<scSymbolEntry*>(scMem_Alloc(sizeof(scSymbolEntry)));
    script->name = scMem_Strdup(sciLexeme());
    script->adr.address = -1;
    script->adr.flags = adrTYPE;
    script->type.flags = typSCRIPT;
    script->owner = current;
    scdicPushSymbol(scTypeDict, script);
  }
  if (!OpensBody(record, script)) return record;
  MemberList list{script, nullptr, 0};
  ScriptBody body{&list, 12};
  // Set back also when a compile error unwinds through the body.
  struct Restore {
    ScriptBody* outer = scriptBeingRead;
    ~Restore() { scriptBeingRead = outer; }
  } restore;
  scriptBeingRead = &body;
  ReadBody(record, &list, ReadScriptMemberLine);
  return record;
}
