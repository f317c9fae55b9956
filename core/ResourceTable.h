// Named resources shared by many scene nodes (meshes, animation clips, splines, fonts,
// compiled scripts): each kind lives in its own ResourceTable, a growable array of
// records found by the lower-cased base name of their file, with a reference count and
// a keep level per record. Users hold slot indices, never pointers across a load: a
// free slot is destroyed and built anew in place when another file needs it.
//
// Records are C++ objects owned through pointers, so growing the table moves no record
// and never copies one's bytes. Names are kept whole, however long: two long names that
// agree in their first 31 characters are two resources.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/Cp1251.h"

namespace core {

// Records with a keep level of this or more are never reused for another file.
constexpr int32_t kKeepLevelNeverReuse = 1000;
constexpr int32_t kResourceGrowthStep = 5;

// The header of every record of a table.
struct ResourceBase {
  ResourceBase() : ownSlotIndex(0), referenceCount(0), keepLevel(0) {}
  virtual ~ResourceBase() = default;

  void Reset() {
    name.clear();
    ownSlotIndex = 0;
    referenceCount = 0;
    keepLevel = 0;
  }

  std::string name;        // lower-cased base name; empty until a load succeeds
  int32_t ownSlotIndex;    // index in the table once taken; 0 in a never-taken slot (and slot 0)
  int32_t referenceCount;  // users of the record
  int32_t keepLevel;       // >= kKeepLevelNeverReuse: never reused while in the table
};

// "Data\Meshes\Door.Meat3" -> "door": lower case, folders and the last extension cut
// off. Either slash separates folders.
inline std::string ResourceBaseName(std::string_view path) {
  std::string name = LowerCp1251(path);
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

template <class Record>
class ResourceTable {
  static_assert(std::is_base_of_v<ResourceBase, Record>, "table records start with ResourceBase");

 public:
  ResourceTable() = default;
  ResourceTable(const ResourceTable&) = delete;
  ResourceTable& operator=(const ResourceTable&) = delete;

  // The record of path's base name with its reference count raised by one, or a slot
  // loaded anew: load(record, lowerCasePath) -> bool reads the file into the fresh
  // record. Returns the slot index, or -1 when the load fails (the slot then stays
  // unnamed and unreferenced, so the next load takes it again). Loads a file at most
  // once per name while the record lives; a linear scan of the names otherwise.
  template <class Loader>
  int GetOrLoad(std::string_view path, int32_t keepLevel, Loader&& load) {
    const std::string baseName = ResourceBaseName(path);
    const int found = Find(baseName);
    if (found >= 0) {
      ++slots[found]->referenceCount;
      return found;
    }
    int index = FreeSlot();
    if (index < 0) {
      index = Count();
      Grow(Count() + kResourceGrowthStep);
    }
    Record& record = *slots[index];
    record.ownSlotIndex = index;
    if (!load(record, LowerCp1251(path))) return -1;
    record.name = baseName;
    record.keepLevel = keepLevel;
    record.referenceCount = 1;
    return index;
  }

  // The record, or null when the index is outside the table.
  Record* GetSlot(int index) const { return index >= 0 && index < Count() ? slots[index].get() : nullptr; }

  // The first slot whose name equals baseName; -1 when none does. An empty name finds
  // nothing: unnamed slots are free or failed, not resources.
  int Find(std::string_view baseName) const {
    if (baseName.empty()) return -1;
    for (int i = 0; i < Count(); ++i) {
      if (slots[i]->name == baseName) return i;
    }
    return -1;
  }

  // A slot for a new file, emptied and built anew, or -1. Slot 0 and the last slot are
  // never offered: the first taken slot of 1 .. count - 2 that is unreferenced and below
  // the never-reuse keep level, else the highest never-taken slot of that range.
  int FreeSlot() {
    if (Count() <= 2) return -1;
    int candidate = -1;
    for (int i = 1; i <= Count() - 2; ++i) {
      const Record& record = *slots[i];
      if (record.ownSlotIndex == 0) {
        candidate = i;
      } else if (record.keepLevel < kKeepLevelNeverReuse && record.referenceCount == 0) {
        candidate = i;
        break;
      }
    }
    if (candidate >= 0) slots[candidate] = std::make_unique<Record>();
    return candidate;
  }

  // Adds fresh records up to newCount; false when newCount is not larger than the count.
  bool Grow(int newCount) {
    if (newCount <= Count()) return false;
    slots.reserve(newCount);
    while (Count() < newCount) slots.push_back(std::make_unique<Record>());
    return true;
  }

  // A user stops using the record; the count never drops below 0.
  void Release(int index) {
    if (Record* record = GetSlot(index); record && record->referenceCount > 0) --record->referenceCount;
  }

  // Builds every unreferenced record of slots 1 .. count - 2 anew, whatever its keep
  // level; slot 0 and the last slot stay. Run when a level is freed.
  void PurgeUnused() {
    for (int i = 1; i <= Count() - 2; ++i) {
      if (slots[i]->referenceCount == 0) slots[i] = std::make_unique<Record>();
    }
  }

  // Destroys every record; the table is empty afterwards.
  void Clear() { slots.clear(); }

  int Count() const { return static_cast<int>(slots.size()); }

 private:
  std::vector<std::unique_ptr<Record>> slots;
};

}  // namespace core
