// One engine-wide object as main holds it: built in place, in main's order, and
// destroyed with a log line when main's scope ends, so the reverse order of destruction
// can be read in log.out. Objects whose destruction does nothing are held plainly.
#pragma once

#include <optional>
#include <utility>

#include "core/Log.h"

namespace core {

template <class T>
class EngineObject {
 public:
  template <class... Args>
  explicit EngineObject(const char* name, Args&&... args) : name(name) {
    object.emplace(std::forward<Args>(args)...);
  }
  EngineObject(const EngineObject&) = delete;
  EngineObject& operator=(const EngineObject&) = delete;

  ~EngineObject() {
    object.reset();
    WriteLogParams("%s destroyed.", name);
  }

  T& operator*() { return *object; }
  T* operator->() { return &*object; }

 private:
  const char* name;  // a literal
  std::optional<T> object;
};

}  // namespace core
