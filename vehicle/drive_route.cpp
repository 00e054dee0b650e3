/*
 * Picks the route to drive now: the first live, enabled one that has been given a line.
 */
#include "vehicle/drive_route.h"

#include "engine/core/runtime.h"

namespace vorn {

DriveRoute* DriveRoute::shown(Runtime& rt) {
  for (Component* c : rt.componentsOf<DriveRoute>()) {
    auto* r = static_cast<DriveRoute*>(c);
    if (r && !r->destroyed() && r->isActiveAndEnabled() && r->hasLine()) return r;
  }
  return nullptr;
}

}  // namespace vorn
