// The installed object context, or an empty one.
#include "objects/ObjectContext.h"

namespace objects {

namespace {
ObjectContext emptyContext;
ObjectContext* installedContext = &emptyContext;
}  // namespace

void InstallObjectContext(ObjectContext* context) {
  emptyContext = ObjectContext{};
  installedContext = context ? context : &emptyContext;
}

ObjectContext& Objects() { return *installedContext; }

}  // namespace objects
