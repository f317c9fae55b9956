// Calling a hook of the scene's that may be empty: an empty hook does nothing, and one
// that answers gives the fallback. Shared by the scene's own files only.
#pragma once

#include <utility>

namespace scene {

template <typename Hook, typename... Args>
void CallHook(const Hook& hook, Args&&... args) {
  if (hook) hook(std::forward<Args>(args)...);
}

template <typename Result, typename Hook, typename... Args>
Result AskHook(const Hook& hook, Result fallback, Args&&... args) {
  return hook ? static_cast<Result>(hook(std::forward<Args>(args)...)) : fallback;
}

}  // namespace scene
