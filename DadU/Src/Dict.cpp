// Symbol dictionaries over the compile-time allocator.
#include "DadU/Src/Dict.h"

#include <cstdlib>
#include <cstring>

#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Memory.h"

// Keeps symbol records in singly linked chains that hold the records themselves, so one record can
// sit in only one chain at a time. Pushing makes a record the head, and searches start there, so a
// newer record hides an older one of the same name. A scope ends by popping back to a head saved
// earlier. Nothing here sets the head of a new dictionary, so the allocator must return zeroed
// memory.
scDictionary* scdicNew() { return static_cast<scDictionary*>(scMem_Alloc(sizeof(scDictionary))); }

void scdicPushSymbol(scDictionary* dictionary, scSymbolEntry* record) {
  record->next = dictionary->head;
  dictionary->head = record;
}

// Leaves the head of a non-empty chain alone, so popping to a head saved earlier does not reach
// the new record. Definition.cpp relies on this for static locals.
void scdicAppendSymbol(scDictionary* dictionary, scSymbolEntry* record) {
  record->next = nullptr;
  if (!dictionary->head) {
    dictionary->head = record;
    return;
  }
  scSymbolEntry* last = dictionary->head;
  while (last->next) last = last->next;
  last->next = record;
}

scSymbolEntry* scdicAddSymbol(scDictionary* dictionary, const char* name, int32_t address,
                              uint32_t typeFlags, void* data) {
  auto* record = static_cast<scSymbolEntry*>(scMem_Alloc(sizeof(scSymbolEntry)));
  record->adr.address = address;
  record->type.flags = typeFlags;
  record->data = data;
  record->name = scMem_Strdup(name);
  scdicPushSymbol(dictionary, record);
  return record;
}

// Unlinks just the newest match; an older record of the same name becomes visible again.
void scdicRemoveSymbol(scDictionary* dictionary, const char* name) {
  for (scSymbolEntry** link = &dictionary->head; *link; link = &(*link)->next) {
    if (std::strcmp((*link)->name, name) == 0) {
      *link = (*link)->next;
      return;
    }
  }
}

scSymbolEntry* scdicFind(scSymbolEntry* first, const char* name) {
  for (scSymbolEntry* record = first; record; record = record->next)
    if (record->name && std::strcmp(record->name, name) == 0) return record;
  return nullptr;
}

scSymbolEntry* scdicTop(const scDictionary* dictionary) { return dictionary->head; }

void scdicPopTo(scDictionary* dictionary, scSymbolEntry* base,
                void (*release)(scSymbolEntry* record)) {
  while (dictionary->head && dictionary->head != base) {
    // Read before the release, which may free the record.
    scSymbolEntry* next = dictionary->head->next;
    if (release) release(dictionary->head);
    dictionary->head = next;
  }
}

void* scdicReadHexAddress(const char** text) {
  char* end = nullptr;
  const unsigned long long bits = std::strtoull(*text, &end, 16);
  if (end == *text) scFail(kErrorInternal, "Internal compiler error at function params!");
  *text = end;
  return reinterpret_cast<void*>(static_cast<uintptr_t>(bits));
}

// Does not unlink the record, so the caller must do that first, as EnterFunction does.
void scdicFreeSymbol(scSymbolEntry* record) {
  scMem_Free(record->name);
  record->name = nullptr;
  if (const char* params = record->type.params) {
    // With "(1a0=2b0,...)[2]" the record at 1a0 is freed recursively, along with its own
    // declarator, then the value at 2b0; "..." owns nothing, and the scan runs on through "[2]"
    // for further lists.
    for (const char* at = params; *at;) {
      if (*at++ != '(') continue;
      if (*at == ')') {
        ++at;
        continue;
      }
      for (;;) {
        if (std::strncmp(at, "...", 3) == 0) {
          at += 3;
        } else {
          scdicFreeSymbol(static_cast<scSymbolEntry*>(scdicReadHexAddress(&at)));
          if (*at == '=') {
            ++at;
            scMem_Free(scdicReadHexAddress(&at));
          }
        }
        if (*at == ',') { ++at; continue; }
        if (*at == ')') { ++at; break; }
        scFail(kErrorInternal, "Internal compiler error at function params!");
      }
    }
    scMem_Free(record->type.params);
    record->type.params = nullptr;
  }
  scMem_Free(record);
}

void scdicFree(scDictionary* dictionary) {
  if (!dictionary) return;
  scSymbolEntry* record = dictionary->head;
  while (record) {
    scSymbolEntry* next = record->next;
    scMem_Free(record->name);
    scMem_Free(record);
    record = next;
  }
  scMem_Free(dictionary);
}
