// Entry of the korvel program. The application shell grows here.
#include "core/Log.h"

int main() {
  core::OpenLog(".");
  return 0;
}
