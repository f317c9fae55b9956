// Stand-ins for engine-wide objects whose subsystem is not built yet. Each logs what
// it was asked and does nothing else. When a subsystem lands, main builds the real
// object in the stand-in's place and the stand-in goes from this file.
#pragma once

namespace game {

// An object that only needs to exist in its place of the start and stop order.
class PlaceholderObject {
 public:
  PlaceholderObject() = default;
};

}  // namespace game
