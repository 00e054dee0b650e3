#pragma once
// The game's icon: a car leaping off a ramp at sunset. One list of shapes is drawn both as
// pixels (window icon, PNG icons) and as SVG, so the two never drift apart.
#include <string>

#include "engine/render/picture.h"

namespace vornstunt {

/// The icon at `size` x `size` pixels, antialiased, transparent outside its rounded square.
vorn::Picture drawGameIcon(int size);
/// The same icon as an SVG document on a 256-unit canvas.
std::string gameIconSvg();

}  // namespace vornstunt
